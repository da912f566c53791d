// The takeoff and climb-out callouts, the first officer's takeoff and the missed-approach climb-out.
#pragma once

#include <stdint.h>

namespace deckbar {

struct TakeoffState {};

void takeoff_rules();
void missed_approach_rules();

}  // namespace deckbar
