// The planning panel's fields and the click spots that change them. Every field shows one crew
// variable at every tick; steppers and toggles write the variable and nothing else.
#pragma once

#include <stdint.h>

#include "frame/module.h"

namespace opsterm {

// The fields drawn from the field table, in the table's order.
enum Field : int {
  kV1Field, kVrField, kTaField, kFlightLevelField, kReducedThrustField, kTlField,
  kFlightTimeField, kAutostartField, kArrivalElevationField, kV2Field, kHeadingSelectField,
  kApuField, kPushCallField, kAssumedTempField, kAnnouncementsField, kCallsignField,
  kFreighterField, kRunwayField, kRunwaySideField, kDestinationField, kPowerLabelField,
  kFieldCount
};

void show_field(int field, frame::ElementHeader *e);
// T/O POWER, whose two parts read `takeoffpower` and `tp` by `epr`.
double GAUGE_CALL power_first_part(frame::ElementHeader *e);
double GAUGE_CALL power_second_part(frame::ElementHeader *e);
// SKIP PRE DEP EVTS: the answer until the start button is first clicked.
double GAUGE_CALL skip_events_field(frame::ElementHeader *e);

template <int F>
double GAUGE_CALL field(frame::ElementHeader *e) {
  show_field(F, e);
  return 0;
}

// Steppers: left press lowers, right press raises; spot numbers as on the panel (1 to 27).
void step(int spot, uint32_t event);
template <int Spot>
int32_t GAUGE_CALL stepper(gauge::Point *, uint32_t event) {
  step(Spot, event);
  return 0;
}

template <frame::CrewVar &V>
int32_t GAUGE_CALL toggle(gauge::Point *, uint32_t) {
  V.toggle();
  return 0;
}

int32_t GAUGE_CALL open_company_radio(gauge::Point *, uint32_t);

}  // namespace opsterm
