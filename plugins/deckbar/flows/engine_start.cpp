// The engine start: on each step of the dial the first officer answers and works the switches
// (engines 4 and 3, then 1 and 2, the anti-ice and APU, the flaps), the ground crew reports in
// the accent of `region`, and a reminder comes when the second pair is slow to follow.
#include "flows/engine_start.h"

#include "flow.h"
#include "flows/acts.h"
#include "flows/counter_rows.h"
#include "flows/timed_flow.h"
#include "frame/accent.h"
#include "frame/remote.h"

namespace deckbar {
namespace {

using namespace acts;
using frame::Button;

constexpr int32_t kPhase = 6000;
constexpr uint32_t kFlapsDown = 0x100DE;  // the flap lever one position down
EngineStartState &E = S.engine_start;

// The flow's timed actions, by their places in its table (at the end, below their rows).
enum Action { kStart43Action, kStart12Action, kAntiIceAction, kFlapsAction, kReminderAction };
const TimedFlow<5> &timed();

constexpr char kStart43[] = DECKBAR_VOICE "eng\\start43.wav";
constexpr char kRecall[] = DECKBAR_VOICE "eng\\recall.wav";
constexpr char kStart12[] = DECKBAR_VOICE "eng\\start12.wav";
constexpr char kGoodStarts[] = DECKBAR_VOICE "eng\\goodstarts.wav";
constexpr char kReady12[] = DECKBAR_VOICE "eng\\ready12.wav";
constexpr char kClearLeft[] = DECKBAR_VOICE "startcrew\\clearleft.wav";
// By `apustart` (column) and `nai` (row).
constexpr const char *kAntiIce[2][2] = {
    {DECKBAR_VOICE "eng\\nacoff.wav", DECKBAR_VOICE "eng\\nacoffa.wav"},
    {DECKBAR_VOICE "eng\\nacon.wav", DECKBAR_VOICE "eng\\nacona.wav"},
};
// By `toflap`: the voice and how many positions the lever goes down.
struct TakeoffFlaps {
  const char *voice;
  int32_t notches;
};
constexpr TakeoffFlaps kTakeoffFlaps[] = {
    {DECKBAR_VOICE "eng\\flap20.wav", 4},
    {DECKBAR_VOICE "eng\\flap10.wav", 3},
};
// The ground crew's farewell by `groundside`: the side their hand signals will be on.
constexpr const char *kFarewell[] = {"upb8left.wav", "upb8right.wav"};

// The packs go off for the start (left button) and on again after it (right button).
constexpr Switch kPack2Off{&kTarvoxOverhead, {1330, 1600, 928, 1200}, Button::Left};
constexpr Switch kPack3Off{&kTarvoxOverhead, {1490, 1600, 928, 1200}, Button::Left};
constexpr Switch kPack2On{&kTarvoxOverhead, {1330, 1600, 928, 1200}, Button::Right};
constexpr Switch kPack3On{&kTarvoxOverhead, {1490, 1600, 928, 1200}, Button::Right};
// Start switches on the aircraft's overhead, fuel control switches on the throttle quadrant.
constexpr Switch kStart1{&kOverhead, {523, 1600, 623, 1200}, Button::Left};
constexpr Switch kStart2{&kOverhead, {619, 1600, 623, 1200}, Button::Left};
constexpr Switch kStart3{&kOverhead, {712, 1600, 623, 1200}, Button::Left};
constexpr Switch kStart4{&kOverhead, {806, 1600, 623, 1200}, Button::Left};
constexpr Switch kFuel1{&kThrottles, {217, 560, 392, 432}, Button::Left};
constexpr Switch kFuel2{&kThrottles, {273, 560, 392, 432}, Button::Left};
constexpr Switch kFuel3{&kThrottles, {334, 560, 392, 432}, Button::Left};
constexpr Switch kFuel4{&kThrottles, {392, 560, 392, 432}, Button::Left};
constexpr Switch kApu{&kOverhead, {365, 1600, 490, 1200}, Button::Left};
constexpr Switch kBleedSelector{&kTarvoxOverhead, {420, 1600, 993, 1200}, Button::Right};
constexpr Switch kNacelle1{&kTarvoxOverhead, {555, 1600, 1032, 1200}, Button::Left};
constexpr Switch kNacelle2{&kTarvoxOverhead, {613, 1600, 1008, 1200}, Button::Left};
constexpr Switch kNacelle3{&kTarvoxOverhead, {664, 1600, 1008, 1200}, Button::Left};
constexpr Switch kNacelle4{&kTarvoxOverhead, {722, 1600, 1032, 1200}, Button::Left};
constexpr Switch kApuBleed{&kTarvoxOverhead, {1515, 1600, 734, 1200}, Button::Left};

bool in_phase() { return checklist == kPhase; }
bool commanded(int32_t command) {
  return checklist == kPhase && S.command == command && mode != 0;
}
bool autostart_off() { return autostart == 0; }
bool autostart_on() { return autostart == 1; }
bool apu_used() { return apustart == 0; }
bool nacelle_off() { return nai == 0; }
bool nacelle_on() { return nai == 1; }
bool quiet() { return frame::sound::busy() == 0; }

void recall() {
  frame::send_tab_ctrl('E');
  frame::sound::play(kRecall);
}

// ---------------------------------------------------------------------------------------
// 1. Engines 4 and 3 (command 10).

// Without autostart the captain works the fuel control switches: the action stops here and,
// with nothing to set its state back, does not run in full again this load.
void close_overhead_then_stop() {
  frame::close_panel_window(kOverhead.ident);
  E.start43.trigger = 0;
  E.start43.counter = 0;
}
void end_start43() {
  frame::close_panel_window(kThrottles.ident);
  E.start43.end();
}

constexpr int32_t *kState43 = &S.engine_start.start43.state;
constexpr int32_t *kWindow43 = &S.engine_start.start43_window;
constexpr CounterRow kStart43Rows[] = {
    {30, kState43, 0, nullptr, open<kTarvoxOverhead>, 1},
    {50, kState43, 1, nullptr, click<kPack2Off>, 2},
    {70, kState43, 2, nullptr, click<kPack3Off>, 3},
    {85, kWindow43, 0, nullptr, close<kTarvoxOverhead>, 1},
    {120, kState43, 3, nullptr, recall, 4},
    {150, kWindow43, 1, nullptr, open<kOverhead>, 2},
    {170, kState43, 4, nullptr, click<kStart4>, 5},
    {190, kState43, 5, nullptr, click<kStart3>, 6},
    {210, kState43, 6, autostart_off, close_overhead_then_stop, 7},
    {210, kState43, 6, autostart_on, close<kOverhead>, 7},
    {230, kState43, 7, nullptr, open<kThrottles>, 8},
    {250, kState43, 8, nullptr, click<kFuel4>, 9},
    {270, kState43, 9, nullptr, click<kFuel3>, 10},
    {290, kState43, 10, nullptr, end_start43, 0},
};

void start_engines_4_and_3() {
  if (commanded(10) && S.step[kES] == 0) {
    frame::sound::play(kStart43);
    S.step[kES] = 1;
    E.start43.start();
    E.reminder.start();
  }
  timed().tick(kStart43Action);
}

// ---------------------------------------------------------------------------------------
// 2. Engines 1 and 2 (command 20).

void good_starts() {
  frame::sound::play(kGoodStarts);
  E.start12.end();
}

constexpr int32_t *kState12 = &S.engine_start.start12.state;
constexpr CounterRow kStart12Rows[] = {
    {50, kState12, 0, nullptr, open<kOverhead>, 1},
    {70, kState12, 1, nullptr, click<kStart1>, 2},
    {90, kState12, 2, nullptr, click<kStart2>, 3},
    {110, kState12, 3, autostart_off, close<kOverhead>, 8},
    {110, kState12, 3, autostart_on, close<kOverhead>, 4},
    {130, kState12, 4, nullptr, open<kThrottles>, 5},
    {150, kState12, 5, nullptr, click<kFuel1>, 6},
    {170, kState12, 6, nullptr, click<kFuel2>, 7},
    {190, kState12, 7, nullptr, close<kThrottles>, 8},
    // The engines' call waits for a quiet tick, however long that takes.
    {1070, kState12, 8, [] { return autostart_on() && quiet(); }, good_starts, 0},
    {1100, kState12, 8, [] { return autostart_off() && quiet(); }, good_starts, 0},
};

void start_engines_1_and_2() {
  if (commanded(20) && S.step[kES] == 1) {
    frame::sound::play(kStart12);
    S.step[kES] = 2;
    E.start12.start();
  }
  timed().tick(kStart12Action);
}

// ---------------------------------------------------------------------------------------
// 3. Nacelle anti-ice and APU (command 30).

// From the aircraft's overhead to the Tarvox one, wherever the APU work stands.
void change_window() {
  frame::close_panel_window(kOverhead.ident);
  frame::open_panel_window(kTarvoxOverhead.ident);
  E.anti_ice.state = 2;
}
// Without engine anti-ice its four clicks are skipped by moving the counter past them.
void skip_nacelles() { E.anti_ice.counter = 180; }
void cancel_and_end() {
  frame::send_tab_ctrl('F');
  E.anti_ice.end();
  E.anti_ice_sub = 0;
  E.anti_ice_window = 0;
}

constexpr int32_t *kStateAi = &S.engine_start.anti_ice.state;
constexpr int32_t *kSubAi = &S.engine_start.anti_ice_sub;
constexpr int32_t *kWindowAi = &S.engine_start.anti_ice_window;
constexpr CounterRow kAntiIceRows[] = {
    {50, kStateAi, 0, apu_used, open<kOverhead>, 1},
    {65, kStateAi, 1, apu_used, click<kApu>, 2},
    {75, kWindowAi, 0, nullptr, change_window, 1},
    {90, kStateAi, 2, nullptr, click<kBleedSelector>, 3},
    {100, kStateAi, 3, nullptr, click<kBleedSelector>, 4},
    {120, kSubAi, 0, nacelle_off, skip_nacelles, 1},
    {120, kSubAi, 0, nacelle_on, click<kNacelle1>, 1},
    {140, kSubAi, 1, nacelle_on, click<kNacelle2>, 2},
    {160, kSubAi, 2, nacelle_on, click<kNacelle3>, 3},
    {180, kSubAi, 3, nacelle_on, click<kNacelle4>, 4},
    {200, kStateAi, 4, nullptr, click<kApuBleed>, 5},
    {220, kStateAi, 5, nullptr, click<kPack2On>, 6},
    {240, kStateAi, 6, nullptr, click<kPack3On>, 7},
    {260, kStateAi, 7, nullptr, close<kTarvoxOverhead>, 8},
    {280, kStateAi, 8, nullptr, recall, 9},
    {300, kStateAi, 9, nullptr, cancel_and_end, 0},
};

void anti_ice_and_apu() {
  if (commanded(30) && S.step[kES] == 2) {
    const int32_t a = apustart, n = nai;
    // Only the four pairs have a voice; the flow goes on in silence for any other.
    if (a >= 0 && a <= 1 && n >= 0 && n <= 1) frame::sound::play(kAntiIce[n][a]);
    S.step[kES] = 3;
    E.anti_ice.start();
  }
  timed().tick(kAntiIceAction);
}

// ---------------------------------------------------------------------------------------
// 4. The ground crew (command 40), at any step of the flow.

void ground_crew() {
  if (!commanded(40) || E.ground_crew_done != 0) return;
  const int32_t side = groundside;
  if (side < 0 || side > 1) return;
  char path[64];
  if (!frame::accent::voice(path, sizeof path, region, kFarewell[side])) return;
  frame::sound::play(path);
  E.ground_crew_done = 1;
}

// ---------------------------------------------------------------------------------------
// 5. Flaps for takeoff (command 50), then the end of the flow.

const TakeoffFlaps *takeoff_flaps() {
  const int32_t f = toflap;
  return f >= 0 && f <= 1 ? &kTakeoffFlaps[f] : nullptr;
}

void set_takeoff_flaps() {
  if (const TakeoffFlaps *f = takeoff_flaps())
    for (int32_t i = 0; i < f->notches; ++i) frame::key_event(kFlapsDown);
}

void end_of_flow() {
  E.flaps.end();
  end_phase(kES);
  S.step[kES] = 0;
  E.anti_ice_sub = 0;
  checklist = 0;
  E.anti_ice.state = 0;
  frame::key_event(frame::event::kCallAnswered);
  E.clear_left_done = 0;
  frame::send_tab_ctrl('F');
}

constexpr int32_t *kStateFlaps = &S.engine_start.flaps.state;
constexpr CounterRow kFlapsRows[] = {
    {50, kStateFlaps, 0, nullptr, set_takeoff_flaps, 1},
    {90, kStateFlaps, 1, nullptr, nullptr, 2},
    {520, kStateFlaps, 2, nullptr, end_of_flow, 0},
};

void flaps_for_takeoff() {
  if (commanded(50) && S.step[kES] == 3) {
    if (const TakeoffFlaps *f = takeoff_flaps()) frame::sound::play(f->voice);
    S.step[kES] = 4;
    E.flaps.start();
  }
  timed().tick(kFlapsAction);
}

// ---------------------------------------------------------------------------------------
// 6. The captain's call switch asks the ground crew whether the left side is clear.

void clear_left() {
  if (checklist == kPhase && mode != 0 && tok881.value() == 1 && E.clear_left_done == 0) {
    frame::sound::play(kClearLeft);
    E.clear_left_done = 1;
  }
}

// ---------------------------------------------------------------------------------------
// 7. The reminder to start the second pair: its counter runs only while the captain has not
// yet commanded it, in this phase.

void remind() {
  frame::sound::play(kReady12);
  E.reminder.end();
}
constexpr CounterRow kReminderRows[] = {{990, nullptr, 0, nullptr, remind, 0}};

void second_pair_reminder() {
  if (S.command >= 20 || checklist != kPhase) return;
  timed().tick(kReminderAction);
}

}  // namespace

namespace {
// On a tick that starts with the phase not running and every timed action that outlives it at
// rest, every rule tests the phase first or finds its action at rest, and as none acts,
// nothing can start the phase before the last of them has run.
constexpr TimedFlow<5> kTimed{in_phase,
                              {
                                  {kStart43Action, S.engine_start.start43, kStart43Rows},
                                  {kStart12Action, S.engine_start.start12, kStart12Rows},
                                  {kAntiIceAction, S.engine_start.anti_ice, kAntiIceRows},
                                  {kFlapsAction, S.engine_start.flaps, kFlapsRows},
                                  // The reminder counts only while the phase runs.
                                  {kReminderAction, S.engine_start.reminder, kReminderRows,
                                   Lasts::kInPhaseOnly},
                              }};
const TimedFlow<5> &timed() { return kTimed; }

// Out of line, so that a tick at rest costs only the test.
__attribute__((noinline)) void all_rules() {
  start_engines_4_and_3();
  start_engines_1_and_2();
  anti_ice_and_apu();
  ground_crew();
  flaps_for_takeoff();
  clear_left();
  second_pair_reminder();
}
}  // namespace

void engine_start_rules() {
  if (!kTimed.at_rest()) all_rules();
}

}  // namespace deckbar
