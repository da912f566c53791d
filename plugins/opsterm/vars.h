// The crew variables the dispatch terminal binds, in its binding order, and the host tokens it
// refreshes, in its refresh order.
#pragma once

#include "frame/services.h"

namespace opsterm {

extern frame::CrewVar mode, timeremain, takeoffpower, v1, transalt, vr, cruisealt, nai, topacks,
    toflap, tgtpitch, tothrust, translevel, flttime, startstate, flightfuel, autostart, tdze, v2,
    fohdgsel, region, pushbackcall, intercom, faproblem, radio, acarsmsg, assumedtemp, fapa,
    callsign, selca, tp, rwy, rwypos, padest, lightson, apustart, bird, epr;

constexpr int kCrewCount = 38;
extern frame::CrewVar *const kCrew[kCrewCount];

extern frame::Token dial;       // 615: the command dial; the start waits for it at 0
extern frame::Token on_ground;  // 60
extern frame::Token chance;     // 5: a whole number 0 to 59 that changes on its own
extern frame::Token call_switch;  // 881

constexpr int kTokenCount = 4;
extern frame::Token *const kTokens[kTokenCount];

// The panel windows this plug-in opens.
namespace window {
constexpr int32_t kOwn = 22000;
constexpr int32_t kCabin = 46000;
constexpr int32_t kRampAgent = 48000;
constexpr int32_t kCompanyRadio = 51000;
constexpr int32_t kClearance = 26000;
constexpr int32_t kFuelLog = 28000;
constexpr int32_t kLoadsheet = 29000;
constexpr int32_t kPrintedMessage = 50000;
}  // namespace window

}  // namespace opsterm
