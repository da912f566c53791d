// The first officer's own duties in climb, descent and on the taxiways: altitude calls, the
// altimeter and radio settings, the cabin calls, the taxi speed warning, and the sound status
// watchdog.
#pragma once

#include <stdint.h>

#include "frame/schedule.h"

namespace deckbar {

struct DutiesState {
  // Taxi-out.
  int32_t taxi_cabin_started;
  frame::Timed taxi_cabin;
  // Climb.
  int32_t climb10000_done, transition_altitude_done, togo1000_done;
  // Descent.
  int32_t fl200_done;
  frame::Timed fl200;
  int32_t transition_level_done, field_done;
  int32_t fl100_done;
  frame::Timed fl100;
  int32_t glide_slope_alive_done, localiser_alive_done;
  int32_t arrival_done;
  // Every tick.
  int32_t watchdog_flag, watchdog_counter;
  int32_t taxi_warned, taxi_warn_counter;
  // Started by the calls above.
  frame::Timed efis;
  frame::Timed cabin_call;
};

void duties_rules();

// The pieces duties_rules() runs in their order within the tick.
void taxi_out_cabin_duty();
void climb_duties();
void descent_duties();
void sound_watchdog();
void taxi_speed_warning();
void efis_duty();          // the altimeter set on the first officer's EFIS panel
void cabin_call_duty();    // the cabin secured before landing
void arrival_announcement();

// Started by the transition calls, and by the descent through the field's 8000 ft.
void start_efis();
void start_cabin_call();

}  // namespace deckbar
