// The approach and landing: flaps and gear on command, the landing checklist, minimums and
// deviation calls, the go-around, the landing roll and the after-landing flow.
#pragma once

#include <stdint.h>

#include "frame/schedule.h"

namespace deckbar {

struct LandingState {
  frame::Timed flap_key;  // the lever movements that follow each flap command
  int32_t above300_done, above100_done, decide_done;
  int32_t go_around_done, go_around_latch;  // both stay set until the bar is reset
  frame::Timed go_around_flaps;
  int32_t deviation_armed, deviation_counter;
  int32_t glide_path_done, course_done, descent_done;
  int32_t agl500_done;
  int32_t autoland_call_done, visual_call_done, visual_mode;
  int32_t height_ft;     // token 614 in feet, as of the previous tick for the rules before it
  int32_t visual_index;  // hundreds of feet a minute down, for the visual call

  // Landing roll and after landing.
  int32_t speedbrake_call_done, seventy_call_done;
  int32_t after_landing_done;
  frame::Timed after_landing;
  int32_t taxi_announcement_done;
};

void landing_rules();

// The pieces landing_rules() runs in their order within the tick.
void landing_command_rules();  // flaps, gear and the landing checklist on the dial
void minimums_rules();
void go_around_rule();
void after_landing_rules();    // the landing roll calls and the after-landing flow
void deviation_rules();
void agl500_rule();
void autoland_call_rule();
void go_around_flaps_rule();
void visual_call_rule();

// Whether a piece does nothing at all this tick, on the cells as they stand: its phase is not
// running and its timed flows are at rest.
bool landing_commands_at_rest();
bool approach_calls_at_rest();  // minimums, deviations, the go-around and the calls after it
bool after_landing_at_rest();

}  // namespace deckbar
