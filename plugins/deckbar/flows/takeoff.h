// The takeoff and climb-out callouts, the first officer's takeoff and the missed-approach climb-out.
#pragma once

#include <stdint.h>

#include "frame/schedule.h"

namespace deckbar {

// The first officer flies the takeoff, the captain monitors.
struct FoTakeoffState {
  int32_t call_step;  // the captain's calls, 0 to 6
  int32_t ref_alt;    // whole feet, latched at the hand-over
  int32_t call_done[6];  // heading, autopilot, flaps 10, 5, 1, up
  int32_t rotation_started, rotation_active;
  int32_t rotation_done[7];
  int32_t pitch;          // token 78 as a whole number, every tick
  frame::Timed thrust;    // the thrust flag and its counter
};

// The flap commands of the climb-out, in this order; flaps 10 and 5 are shared with the missed
// approach.
enum FlapCommand { kFlaps10, kFlaps5, kFlaps1, kFlapsUp, kFlapCommandCount };

struct TakeoffState {
  // The preparation sequence: its state is the T/AT phase step.
  frame::Timed prep;
  int32_t readback_start;  // read by the readback, never cleared
  int32_t ref_alt;         // whole feet, latched by the preparation sequence
  int32_t clearance_done;
  frame::Timed clearance_followup;
  int32_t power_set_done, eighty_done, v1_done, rotate_done;
  int32_t posclimb_done;
  frame::Timed gear_up;
  int32_t flap_done[kFlapCommandCount];
  frame::Timed flap_followup[kFlapCommandCount];
  int32_t cleanup_started;
  frame::Timed cleanup;  // its state is unused: the gear lever's is shared
  int32_t clean_done;
  int32_t gear_lever;    // 0 to 2, shared by the clean-up and the missed approach
  int32_t autopilot_done;
  frame::Timed autopilot;
  int32_t hdgsel_done;
  frame::Timed hdgsel;
  int32_t packs_started;
  frame::Timed packs;
  int32_t flapspeed_warning, flapspeed_counter;
  int32_t flap_detent;  // token 328 truncated
  int32_t missat_done;
  float epr_target, epr_base;

  // The missed approach.
  int32_t hold_released, climb;
  frame::Timed ma_climb, ma_gear_up;
  frame::Timed ma_gear_lever;  // its state is unused: the gear lever's is shared

  FoTakeoffState fo;
};

void takeoff_rules();
void missed_approach_rules();

// The pieces of the takeoff element that live in files of their own, in the order they run.
void fo_takeoff_rules();  // after the captain-flown takeoff's rules 1 to 9
// What the missed approach shares with the takeoff's flap commands.
void command_flaps(FlapCommand f, const char *voice);

}  // namespace deckbar
