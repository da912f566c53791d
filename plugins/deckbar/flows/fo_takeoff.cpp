// The first officer's takeoff, after the captain's clearance handed it over: the captain's
// monitoring calls on the dial, the first officer's own calls as the aircraft climbs, the
// rotation that follows token 78 step by step from the captain's rotate call, and the thrust.
// The rotation and the thrust run on their own flags, whatever the phase.
#include "flow.h"
#include "flows/counter_rows.h"
#include "flows/takeoff.h"
#include "frame/sound.h"

namespace deckbar {
namespace {

constexpr int32_t kPhase = 60000;
constexpr uint32_t kThrustUp = 0x10040;
constexpr uint32_t kElevator = 0x100E2;
constexpr uint32_t kElevatorAxis = 0x1009E;
TakeoffState &T = S.takeoff;
FoTakeoffState &F = S.takeoff.fo;

bool in_phase() { return checklist == kPhase && mode != 0; }

// ---------------------------------------------------------------------------------------
// Thrust: the levers go up from 120 ticks after the hand-over until token 128 reaches 7300;
// past 300 ticks, once it is above 7000, the thrust reference is engaged.

bool below_takeoff_thrust() { return tok128.value() < 7300; }
bool near_takeoff_thrust() { return tok128.value() > 7000; }
void thrust_up() { frame::key_event(kThrustUp); }
void thrust_set() {
  F.thrust.end();
  frame::send_tab_ctrl('I');
}
constexpr CounterRow kThrustRows[] = {
    {120, nullptr, 0, below_takeoff_thrust, thrust_up, 0},
    {300, nullptr, 0, near_takeoff_thrust, thrust_set, 0},
};

void thrust() {
  count(F.thrust);
  walk(F.thrust.counter, kThrustRows);
}

// ---------------------------------------------------------------------------------------
// The captain's calls, one a command in this order; the last ends the takeoff.

constexpr int32_t kRotateStep = 4;
struct CaptainCall {
  int32_t command;
  const char *voice;  // the call's step is its row
};
constexpr CaptainCall kCaptainCalls[] = {
    {30, DECKBAR_VOICE "foto\\powerset.wav"}, {40, DECKBAR_VOICE "foto\\80.wav"},
    {50, DECKBAR_VOICE "foto\\v1.wav"},       {60, DECKBAR_VOICE "foto\\vr.wav"},
    {70, DECKBAR_VOICE "foto\\posrate.wav"},  {80, DECKBAR_VOICE "foto\\clean.wav"},
    {90, DECKBAR_VOICE "foto\\complete.wav"},
};
constexpr int32_t kCallCount = frame::count(kCaptainCalls);

void end_of_takeoff() {
  S.command = 0;
  S.step[kTAT] = 0;
  T.clearance_done = 0;
  F.call_step = 0;
  F.ref_alt = 0;
  for (int32_t &done : F.call_done) done = 0;
  S.active[kTAT] = 0;
  checklist = 0;
  S.dial_reset = 1;
  for (int32_t &done : T.flap_done) done = 0;
}

void captain_calls() {
  // Out of the phase no call fires, and only a call that fires can change the phase.
  if (!in_phase()) return;
  for (int32_t i = 0; i < kCallCount; ++i) {
    const CaptainCall &c = kCaptainCalls[i];
    if (!in_phase() || S.command != c.command || F.call_step != i) continue;
    frame::sound::play(c.voice);
    if (i + 1 == kCallCount) {
      end_of_takeoff();
    } else {
      F.call_step = i + 1;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The first officer's calls as the aircraft climbs, each once: feet above the altitude
// latched at the hand-over, knots above V2.

struct FoCall {
  int32_t above_ft;
  int32_t above_v2;  // kNoSpeed: the call needs no speed
  enum Needs : int32_t { kNothing, kHeadingSelectWanted, kFlaps20Takeoff } needs;
  const char *voice;
};
constexpr int32_t kNoSpeed = -1;
constexpr FoCall kFoCalls[] = {
    {400, kNoSpeed, FoCall::kHeadingSelectWanted, DECKBAR_VOICE "foto\\hdg.wav"},
    {1000, kNoSpeed, FoCall::kNothing, DECKBAR_VOICE "foto\\autopilot.wav"},
    {1500, 24, FoCall::kFlaps20Takeoff, DECKBAR_VOICE "foto\\f10.wav"},
    {1700, 44, FoCall::kNothing, DECKBAR_VOICE "foto\\f5.wav"},
    {1800, 64, FoCall::kNothing, DECKBAR_VOICE "foto\\f1.wav"},
    {1900, 84, FoCall::kNothing, DECKBAR_VOICE "foto\\fup.wav"},
};
static_assert(frame::count(kFoCalls) == sizeof(FoTakeoffState::call_done) / sizeof(int32_t));

bool needs_met(FoCall::Needs n) {
  switch (n) {
    case FoCall::kHeadingSelectWanted: return fohdgsel == 1;
    case FoCall::kFlaps20Takeoff: return toflap == 0;
    case FoCall::kNothing: break;
  }
  return true;
}

void first_officer_calls() {
  if (!in_phase()) return;
  for (int i = 0; i < frame::count(kFoCalls); ++i) {
    const FoCall &c = kFoCalls[i];
    if (F.call_done[i] != 0 || !(tok74.value() > F.ref_alt + c.above_ft) || !needs_met(c.needs))
      continue;
    if (c.above_v2 != kNoSpeed && !(tok61.value() > v2 + c.above_v2)) continue;
    frame::sound::play(c.voice);
    F.call_done[i] = 1;
  }
}

// ---------------------------------------------------------------------------------------
// The rotation: full back pressure at the rotate call, then the elevator eased as token 78
// passes each step. Once a load: nothing clears these flags but the first drawing.

struct PitchStep {
  int32_t below;
  int32_t elevator;
};
constexpr PitchStep kPitchSteps[] = {
    {-21, 6000}, {-20, 4000}, {-19, 0}, {-18, -2000}, {-14, -4000}, {-14, -4000}, {-13, -6000},
};
static_assert(frame::count(kPitchSteps) ==
              sizeof(FoTakeoffState::rotation_done) / sizeof(int32_t));

void rotation() {
  F.pitch = tok78.whole();
  if (F.call_step == kRotateStep && F.rotation_started == 0) {
    frame::key_event(kElevator, -10000);
    F.rotation_started = 1;
    F.rotation_active = 1;
  }
  if (F.rotation_active != 1) return;
  for (int i = 0; i < frame::count(kPitchSteps); ++i) {
    if (F.rotation_done[i] == 0 && F.pitch < kPitchSteps[i].below) {
      frame::key_event(kElevatorAxis, kPitchSteps[i].elevator);
      F.rotation_done[i] = 1;
    }
  }
}

}  // namespace

void fo_takeoff_rules() {
  thrust();
  captain_calls();
  first_officer_calls();
  rotation();
}

}  // namespace deckbar
