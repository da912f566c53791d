// The callbacks the bar's element chain and click spots are built from.
#pragma once

#include "frame/module.h"
#include "state.h"

namespace deckbar {

using frame::ElementHeader;

// Command dial and the small indicators (dial.cpp).
double GAUGE_CALL command_dial(ElementHeader *e);
double GAUGE_CALL wait_indicator(ElementHeader *e);
double GAUGE_CALL go_around_indicator(ElementHeader *e);
double GAUGE_CALL trim_value(ElementHeader *e);
void dial_update();  // the bar's pre-update rule

// Lamps (lamps.cpp).
template <Phase P>
double GAUGE_CALL phase_lamp(ElementHeader *e);
double GAUGE_CALL lights_lamp(ElementHeader *e);
double GAUGE_CALL pin_lamp(ElementHeader *e);

// Buttons and switches (buttons.cpp).
template <Phase P>
int32_t GAUGE_CALL phase_button(gauge::Point *, uint32_t);
template <int32_t Ident>
int32_t GAUGE_CALL window_button(gauge::Point *, uint32_t);
int32_t GAUGE_CALL flight_plan_button(gauge::Point *, uint32_t);
int32_t GAUGE_CALL announcements_button(gauge::Point *, uint32_t);
int32_t GAUGE_CALL pin_switch(gauge::Point *, uint32_t);
int32_t GAUGE_CALL pm_switch(gauge::Point *, uint32_t);
int32_t GAUGE_CALL lights_switch(gauge::Point *, uint32_t);

// The six checklists (checklists/).
void preflight_rules();
void before_start_rules();
void before_taxi_rules();
void before_takeoff_rules();
void descent_rules();
void approach_rules();

}  // namespace deckbar
