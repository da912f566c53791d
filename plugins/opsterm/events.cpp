#include "events.h"

#include <stdint.h>
#include <stdio.h>

#include "frame/crew_names.h"
#include "frame/remote.h"
#include "frame/schedule.h"
#include "frame/sound.h"
#include "state.h"
#include "vars.h"

namespace opsterm {
namespace {

using frame::ElementHeader;

// ---------------------------------------------------------------------------------------
// Calls that play one voice and then open one window.

struct CallRow {
  const char *voice;
  int32_t voice_after;
  Played played;  // its voice-played flag
  int32_t window;
  int32_t window_after;
  int32_t intercom;  // written as the window opens; 0 writes nothing
};

constexpr CallRow kCalls[kCallCount] = {
    {"sound\\tarvox\\747\\misc\\fachime.wav", 20, kCabinChime12, window::kCabin, 45, 1},
    {"sound\\tarvox\\747\\misc\\fachime.wav", 20, kCabinChime12, window::kCabin, 45, 2},
    {"sound\\tarvox\\747\\fa\\chime.wav", 20, kCabinChime3, window::kCabin, 45, 3},
    {"sound\\tarvox\\747\\misc\\pdc.wav", 20, kClearanceVoice, window::kClearance, 320, 0},
    {"sound\\tarvox\\747\\misc\\fuellog.wav", 20, kFuelLogVoice, window::kFuelLog, 45, 0},
    {"sound\\tarvox\\747\\fo\\loadsheet.wav", 20, kLoadsheetVoice, window::kLoadsheet, 190, 0},
};

// The voice step repeats on every tick past its threshold and plays only while its flag is
// clear: a cabin call that finds the shared chime flag set by the other waits for it to clear.
template <int C>
void call_voice() {
  const CallRow &c = kCalls[C];
  if (S.played[c.played] != 0) return;
  frame::sound::play(c.voice);
  S.played[c.played] = 1;
}

template <int C>
void call_window() {
  const CallRow &c = kCalls[C];
  frame::open_panel_window(c.window);
  if (c.intercom != 0) intercom = c.intercom;
  S.played[c.played] = 0;
}

template <int C>
constexpr frame::Step kCallSteps[] = {
    {0, kCalls[C].voice_after, call_voice<C>, 0},
    {0, kCalls[C].window_after, call_window<C>, frame::kEnd},
};

template <int C>
void tick_call() {
  frame::tick(S.calls[C], kCallSteps<C>);
}

// ---------------------------------------------------------------------------------------
// The ramp agent's call: the group "ramp1" is built once per load and played by every call.

constexpr const char *kRampGroup = "ramp1";

void ramp_callsign() {
  if (S.ramp_callsign_added != 0) return;
  S.ramp_callsign_added = 1;
  int32_t cs = callsign;
  if (cs < 0 || cs > 10) return;
  char path[64];
  snprintf(path, sizeof path, "sound\\tarvox\\747\\ramp\\a%d.wav", static_cast<int>(cs));
  frame::sound::add_to_group(path, kRampGroup);
}

void ramp_window() {
  if (S.window_opened != 0) return;
  frame::open_panel_window(window::kRampAgent);
  S.window_opened = 1;
}

void ramp_closing() {
  if (S.ramp_closing_added != 0) return;
  S.ramp_closing_added = 1;
  frame::sound::add_to_group("sound\\tarvox\\747\\ramp\\ramp1.wav", kRampGroup);
}

void ramp_call() {
  frame::sound::play_group(kRampGroup);
  S.window_opened = 0;
}

constexpr frame::Step kRampSteps[] = {
    {0, 40, ramp_callsign, 0},
    {0, 50, ramp_window, 0},
    {0, 60, ramp_closing, 0},
    {0, 70, ramp_call, frame::kEnd},
};

// ---------------------------------------------------------------------------------------
// A printed company message: the printer window, then the message read out.

void printed_window() {
  if (S.window_opened != 0) return;
  frame::open_panel_window(window::kPrintedMessage);
  S.window_opened = 1;
}

void printed_voice() {
  // The window step above runs first in the same tick, so the flag is always set here.
  int32_t message = acarsmsg;
  if (message == 1) frame::sound::play("sound\\tarvox\\747\\acars\\a1.wav");
  if (message == 2) frame::sound::play("sound\\tarvox\\747\\acars\\a2.wav");
  S.window_opened = 0;
}

constexpr frame::Step kPrintedSteps[] = {
    {0, 200, printed_window, 0},
    {0, 220, printed_voice, frame::kEnd},
};

// ---------------------------------------------------------------------------------------
// Event actions.

void play(const char *path) { frame::sound::play(path); }

void cabin_call_1() { S.calls[kCabinCall1].start(); }
void walkaround() { play("sound\\tarvox\\747\\fo\\walkaround.wav"); }
void walkaround_complete() { play("sound\\tarvox\\747\\fo\\walkcomplete.wav"); }
void keys_shift_b() { frame::send_shift_ctrl('B'); }
void keys_tab_o() { frame::send_tab_ctrl('O'); }
void keys_shift_d() { frame::send_shift_ctrl('D'); }
void maintenance_log() { play("sound\\tarvox\\747\\fo\\maintlog.wav"); }
void keys_shift_e() { frame::send_shift_ctrl('E'); }
void keys_shift_f() { frame::send_shift_ctrl('F'); }
void oxygen_test() { play("sound\\tarvox\\747\\fo\\fooxygentest.wav"); }
void start_selcal_check() {}  // the SELCAL element runs the check once this event is done
void preflight_done() { play("sound\\tarvox\\747\\fo\\fopf.wav"); }
void clearance() { S.calls[kClearance].start(); }
void fuel_log() { S.calls[kFuelLog].start(); }
void loadsheet() { S.calls[kLoadsheet].start(); }
void cabin_call_3() {
  S.button = kBlank;
  S.calls[kCabinCall3].start();
}
void cabin_call_2() { S.calls[kCabinCall2].start(); }

// The cabin problem: the scenario's own, or else one by chance; none when neither matches.
struct ChanceProblem {
  double chance;
  int32_t problem;
};
constexpr ChanceProblem kChanceProblems[] = {{31, 4}, {39, 5}, {2, 6}, {49, 7}, {59, 8}};

void cabin_problem() {
  int32_t problem = 0;
  if (S.scenario >= 1 && S.scenario <= 3) {
    problem = S.scenario;
  } else {
    for (const ChanceProblem &c : kChanceProblems) {
      if (chance == c.chance) {
        problem = c.problem;
        break;
      }
    }
  }
  if (problem == 0) return;
  faproblem = problem;
  play("sound\\tarvox\\747\\fa\\chime.wav");
  frame::open_panel_window(window::kCabin);
}

void ramp_loadsheet() {
  radio = 1;
  S.ramp.start();
}
void ramp_heart_patient() {
  radio = 3;
  S.ramp.start();
}
void printed_message(int32_t message) {
  acarsmsg = message;
  radio = 3;
  play("sound\\tarvox\\747\\misc\\printersound.wav");
  S.printed.start();
}
void printed_message_1() { printed_message(1); }
void printed_message_2() { printed_message(2); }
void ramp_passengers() {
  radio = 2;
  S.ramp.start();
}

// The further ramp call waits until the ramp agent has answered the previous call, so it never
// overwrites a call the captain has not heard, and until the previous ramp call has ended, so
// it gets a window and a voice of its own instead of joining one already past them.
bool ramp_line_free() { return radio == 0 && !S.ramp.running(); }

// ---------------------------------------------------------------------------------------
// The event table. `below` N means `timeremain` < N; condition A is `mode` 1000 with time left,
// condition B a silent tick.

constexpr uint8_t kScenario0 = 1, kScenario1 = 2, kScenario2 = 4, kScenario3 = 8;
constexpr uint8_t kAnyScenario = 0x0F;

struct Event {
  int number;
  int32_t from;   // `timeremain` at least this
  int32_t below;  // and below this
  bool a, b;
  int after;  // an event that must have happened first; 0 for none
  uint8_t scenarios;
  void (*act)();
  bool (*also)();  // a further condition, or null
};

constexpr int32_t kAll = INT32_MIN;

const Event kEvents[] = {
    {1, kAll, 41, true, false, 0, kAnyScenario, cabin_call_1, nullptr},
    {2, kAll, 38, true, true, 0, kAnyScenario, walkaround, nullptr},
    {3, kAll, 28, true, true, 2, kAnyScenario, walkaround_complete, nullptr},
    {4, kAll, 35, true, false, 0, kAnyScenario, keys_shift_b, nullptr},
    {5, kAll, 34, true, false, 4, kAnyScenario, keys_tab_o, nullptr},
    {6, kAll, 33, true, false, 5, kAnyScenario, keys_shift_d, nullptr},
    {7, kAll, 26, true, true, 0, kAnyScenario, maintenance_log, nullptr},
    {8, kAll, 21, true, false, 0, kAnyScenario, keys_shift_e, nullptr},
    {9, kAll, 20, true, false, 0, kAnyScenario, keys_shift_f, nullptr},
    {10, kAll, 19, true, false, 0, kAnyScenario, oxygen_test, nullptr},
    {11, kAll, 17, true, true, 10, kAnyScenario, start_selcal_check, nullptr},
    {12, kAll, 16, true, true, 11, kAnyScenario, preflight_done, nullptr},
    {13, kAll, 13, true, true, 0, kAnyScenario, clearance, nullptr},
    {14, kAll, 9, true, true, 0, kAnyScenario, fuel_log, nullptr},
    {15, kAll, 4, true, true, 0, kAnyScenario, loadsheet, nullptr},
    {16, kAll, 3, true, true, 0, kAnyScenario, cabin_call_3, nullptr},
    {17, kAll, 14, true, true, 0, kAnyScenario, cabin_call_2, nullptr},
    {18, 1, 24, false, false, 0, kAnyScenario, cabin_problem, nullptr},
    {19, kAll, 8, true, false, 0, kScenario3, ramp_loadsheet, nullptr},
    {20, kAll, 22, true, true, 0, kScenario1 | kScenario3, ramp_heart_patient, nullptr},
    {21, kAll, 43, true, false, 0, kScenario2 | kScenario3, printed_message_1, nullptr},
    {22, kAll, 6, true, true, 0, kScenario1 | kScenario3, printed_message_2, nullptr},
    {23, kAll, 5, true, true, 0, kScenario2 | kScenario3, ramp_passengers, ramp_line_free},
};
static_assert(sizeof kEvents / sizeof kEvents[0] == kEventCount);

// Condition A: the crew started and time left.
bool condition_a(int32_t remaining) { return mode == crew::stage::kClimb && remaining != 0; }

// Every test only reads, so the one that fails on most ticks comes first: the crew idle or the
// clock at 0 holds back nearly the whole table.
bool due(const Event &ev, int32_t remaining, bool a) {
  if (ev.a && !a) return false;
  if (S.done[ev.number] != 0) return false;
  if (remaining < ev.from || remaining >= ev.below) return false;
  if (ev.b && frame::sound::busy() != 0) return false;
  if (ev.after != 0 && S.done[ev.after] == 0) return false;
  if (S.scenario < 0 || S.scenario > 3 || (ev.scenarios & (1u << S.scenario)) == 0) return false;
  if (ev.also && !ev.also()) return false;
  return true;
}

// The crew is started at the first tick the command dial stands at 0 after the start button.
void accept_start() {
  if (S.requested != 1 || S.accepted != 0 || dial != 0) return;
  mode = crew::stage::kClimb;
  S.accepted = 1;
  play("sound\\tarvox\\747\\misc\\start.wav");
  int32_t skip = startstate;
  if (skip == 0) frame::send_shift_ctrl('A');
  if (skip == 1) {
    timeremain = 0;
    S.running = 0;
    S.clock_ticks = 0;
  }
}

}  // namespace

double GAUGE_CALL pre_departure_events(ElementHeader *e) {
  frame::hidden_value(e);
  accept_start();
  // The clock and the crew's stage are read once, and again after each action (one may move
  // either).
  int32_t remaining = timeremain;
  bool a = condition_a(remaining);
  for (const Event &ev : kEvents) {
    if (!due(ev, remaining, a)) continue;
    ev.act();
    S.done[ev.number] = 1;
    remaining = timeremain;
    a = condition_a(remaining);
  }
  tick_call<kCabinCall1>();
  tick_call<kCabinCall2>();
  tick_call<kCabinCall3>();
  tick_call<kClearance>();
  tick_call<kFuelLog>();
  tick_call<kLoadsheet>();
  frame::tick(S.ramp, kRampSteps);
  frame::tick(S.printed, kPrintedSteps);
  return 0;
}

}  // namespace opsterm
