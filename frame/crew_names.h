// The one catalogue of shared crew variable names. Data only: the plug-ins bind these names
// and the host creates a cell for every one of them before the first plug-in loads.
#pragma once

namespace crew {

#define TARVOX_CREW_VARIABLES(X)                                                          \
  X(v1) X(vr) X(v2) X(epr) X(takeoffpower) X(tp) X(toflap) X(topacks) X(tothrust)         \
  X(assumedtemp) X(total_weight) X(visib) X(rwy) X(rwypos) X(transalt) X(translevel)      \
  X(cruisealt) X(tdze) X(padest) X(callsign) X(flttime) X(timeremain) X(startstate)       \
  X(autostart) X(apustart) X(fohdgsel) X(pushbackcall) X(fapa) X(fotakeoff) X(region)     \
  X(nai) X(apptype) X(da) X(dhradar) X(landingflap) X(contam) X(autob) X(selca)           \
  X(checklist) X(mode) X(lightson) X(pinned) X(pinvc) X(showpm) X(oxygentested)          \
  X(naiflight) X(waiflight) X(groundside) X(sick) X(sglass) X(intercom) X(radio)          \
  X(faproblem) X(acarsmsg) X(bird) X(pfa) X(desnum) X(xfclosed) X(flightfuel) X(tgtpitch) \
  X(lighton)

#define TARVOX_CREW_NAME(n) constexpr const char *n = #n;
TARVOX_CREW_VARIABLES(TARVOX_CREW_NAME)
#undef TARVOX_CREW_NAME

#define TARVOX_CREW_ENTRY(n) #n,
constexpr const char *kAll[] = {TARVOX_CREW_VARIABLES(TARVOX_CREW_ENTRY)};
#undef TARVOX_CREW_ENTRY
constexpr int kCount = sizeof(kAll) / sizeof(kAll[0]);

// Values of `checklist`.
namespace phase {
constexpr int kNone = 0, kPreflight = 1000, kBeforeStart = 2000, kBeforeTaxi = 3000,
              kBeforeTakeoff = 4000, kTakeoff = 5000, kEngineStart = 6000, kDescent = 10000,
              kApproach = 11000, kLanding = 12000, kShutdown = 15000, kFoTakeoff = 60000,
              kGoAroundHold = 77, kMissedApproach = 87;
}

// Values of `mode`.
namespace stage {
constexpr int kIdle = 0, kClimb = 1000, kCruise = 4000, kDescent = 5000, kLanded = 10000,
              kShutDown = 50000;
}

}  // namespace crew
