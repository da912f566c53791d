// Key events the landing, after-landing, shutdown and duty flows send to the aircraft.
#pragma once

#include <stdint.h>

namespace deckbar::key {

constexpr uint32_t kLandingLightsOff = 0x10026;  // climbing through 10000 ft and after landing
constexpr uint32_t kFlapsUp = 0x1003B;        // the lever fully up
constexpr uint32_t kTrimDown = 0x10047;
constexpr uint32_t kTrimUp = 0x1004F;
constexpr uint32_t kLightsOn = 0x100D7;         // descending through 10000 ft
constexpr uint32_t kFlapsDown = 0x100DE;      // one position down
constexpr uint32_t kFlapsRetract = 0x100DF;   // one position up
constexpr uint32_t kGearDown = 0x10220;

}  // namespace deckbar::key
