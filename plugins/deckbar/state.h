// Every state cell of the control bar in one struct: zero at load, and set to zero once more by
// a single assignment at the first pre-draw. Each flow keeps its own cells in its own struct,
// declared in its header under flows/.
#pragma once

#include <stdint.h>

#include "frame/schedule.h"
#include "flows/duties.h"
#include "flows/engine_start.h"
#include "flows/landing.h"
#include "flows/readback.h"
#include "flows/shutdown.h"
#include "flows/takeoff.h"
#include "flows/trim_setter.h"

namespace deckbar {

// The ten phases the bar's buttons start, in the order of their per-phase cells.
enum Phase : int {
  kPF,   // preflight
  kBS,   // before start
  kBTX,  // before taxi
  kBTO,  // before takeoff
  kTAT,  // takeoff and after takeoff
  kES,   // engine start
  kDS,   // descent
  kAPP,  // approach
  kLDG,  // landing
  kSH,   // shutdown
  kPhaseCount
};

// The value each phase writes to `checklist`.
constexpr int32_t kPhaseValue[kPhaseCount] = {1000, 2000,  3000,  4000,  5000,
                                              6000, 10000, 11000, 12000, 15000};

struct State {
  // The command the captain has dialled: the dial truncated toward zero; 0 while no phase
  // runs or while the dial is being wound back.
  int32_t command;
  // 1 while the bar must wind the dial back to 0.
  int32_t dial_reset;
  int32_t wind_down_latched;
  int32_t wind_down_active;
  int32_t wind_down_counter;  // ticks since the last step down
  int32_t wind_up_sent;
  int32_t active[kPhaseCount];  // 1 while that phase's lamp is lit
  int32_t step[kPhaseCount];    // where that phase's flow stands
  int32_t trim;                 // the trim setting times 1000, truncated toward zero

  int32_t taxi_out;   // set by BTX and after landing, cleared by T/AT
  int32_t flaps_out;  // the flaps were already out when LDG started its phase

  frame::Timed cabin_followup;  // the cabin call after the before-taxi checklist

  ShutdownState shutdown;
  LandingState landing;
  TrimSetterState trim_setter;
  TakeoffState takeoff;
  ReadbackState readback;
  EngineStartState engine_start;
  DutiesState duties;
};

extern State S;

}  // namespace deckbar
