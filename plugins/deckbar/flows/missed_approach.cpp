// The missed approach: the go-around held by the landing logic (77) is released once the dial
// is back at 0 (87); positive climb and the gear, flaps 10 and 5 on commands 10 and 20, and on
// command 30 the climb-out ends with the gear lever to off.
#include "flow.h"
#include "flows/acts.h"
#include "flows/counter_rows.h"
#include "flows/timed_flow.h"
#include "flows/takeoff.h"
#include "frame/sound.h"
#include "frame/remote.h"

namespace deckbar {
namespace {

using namespace acts;

constexpr int32_t kHold = 77;
constexpr int32_t kMissed = 87;
constexpr uint32_t kGearUp = 0x1021F;
TakeoffState &T = S.takeoff;

constexpr char kPositiveClimb[] = DECKBAR_VOICE "to\\posclimbfo.wav";
constexpr char kFlaps10Call[] = DECKBAR_VOICE "to\\flap10ca.wav";
constexpr char kFlaps5Call[] = DECKBAR_VOICE "to\\flap5ca.wav";
constexpr char kClimbOut[] = DECKBAR_VOICE "map\\flap5map.wav";

constexpr Switch kGearLever{&kGearPanel, {14, 57, 65, 115}, frame::Button::Left};

bool commanded(int32_t command) {
  return checklist == kMissed && S.command == command && mode != 0;
}

// The positive-climb call waits past its 50 ticks for the aircraft to climb.
bool climbing() { return tok556.value() > 2; }
void positive_climb() {
  frame::sound::play(kPositiveClimb);
  T.ma_climb.end();
  T.ma_gear_up.start();
}
constexpr CounterRow kClimbRows[] = {{50, nullptr, 0, climbing, positive_climb, 0}};

void gear_up() {
  frame::key_event(kGearUp);
  T.ma_gear_up.end();
}
constexpr CounterRow kGearUpRows[] = {{60, nullptr, 0, nullptr, gear_up, 0}};

void gear_lever_done() {
  frame::close_panel_window(kGearPanel.ident);
  T.ma_gear_lever.end();
}
constexpr int32_t *kGearLeverState = &S.takeoff.gear_lever;
constexpr CounterRow kGearLeverRows[] = {
    {40, kGearLeverState, 0, nullptr, open<kGearPanel>, 1},
    {60, kGearLeverState, 1, nullptr, click<kGearLever>, 2},
    {80, kGearLeverState, 2, nullptr, gear_lever_done, 0},
};

}  // namespace

namespace {
// On a tick that starts with neither the hold nor the missed approach running and every timed
// action at rest, no rule can act, and as none does, neither can start before the last rule
// has run.
bool held_or_missed() {
  const int32_t phase = checklist;
  return phase == kHold || phase == kMissed;
}
enum Action { kClimbAction, kGearUpAction, kGearLeverAction };
constexpr TimedFlow<3> kTimed{held_or_missed,
                              {
                                  {kClimbAction, S.takeoff.ma_climb, kClimbRows},
                                  {kGearUpAction, S.takeoff.ma_gear_up, kGearUpRows},
                                  {kGearLeverAction, S.takeoff.ma_gear_lever, kGearLeverRows},
                              }};

// Out of line, so that a tick at rest costs only the test.
__attribute__((noinline)) void all_rules() {
  if (checklist == kHold && tok615.value() == 0 && T.hold_released == 0) {
    checklist = kMissed;
    T.hold_released = 1;
  }
  if (checklist == kMissed && T.climb == 0) {
    T.ma_climb.start();
    T.climb = 1;
  }
  kTimed.tick(kClimbAction);
  kTimed.tick(kGearUpAction);
  // The flap calls share their done flags and lever follow-ups with the takeoff's.
  if (commanded(10) && T.flap_done[kFlaps10] == 0) command_flaps(kFlaps10, kFlaps10Call);
  if (commanded(20) && T.flap_done[kFlaps5] == 0) command_flaps(kFlaps5, kFlaps5Call);
  kTimed.tick(kGearLeverAction);
  if (commanded(30)) {
    frame::sound::play(kClimbOut);
    S.command = 0;
    T.hold_released = 0;
    T.climb = 0;
    checklist = 0;
    S.dial_reset = 1;
    T.ma_gear_lever.start();
  }
}
}  // namespace

void missed_approach_rules() {
  if (!kTimed.at_rest()) all_rules();
}

}  // namespace deckbar
