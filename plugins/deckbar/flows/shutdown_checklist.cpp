// The shutdown checklist on the captain's dial, 10 to 70. Its first item starts the overhead
// sequence, whose end starts the crew panels and the cabin's call; its last item ends the
// flight with `mode` 50000.
#include "checklists/checklist.h"
#include "flows/counter_rows.h"
#include "flows/timed_flow.h"
#include "flows/shutdown.h"
#include "frame/crew_names.h"
#include "frame/remote.h"
#include "frame/sound.h"

namespace deckbar {
namespace {
using namespace checklists;
using frame::RelPoint;

ShutdownState &sd() { return S.shutdown; }

void start_overhead() { sd().overhead.start(); }
// Picked when command 20 is carried out, not when the table is built, so the recording follows
// token 323 as it stands then: 3.wav for a nonzero value, 3a.wav for 0.
const char *brake_item() {
  return tok323.value() != 0 ? DECKBAR_VOICE "shutdown\\3.wav"
                             : DECKBAR_VOICE "shutdown\\3a.wav";
}
void item4_keys() { frame::send_shift_ctrl('A'); }
void item7_keys() { frame::send_shift('V'); }
// The mode stays nonzero here, so it is the cleared checklist cell that makes checklist_runs()
// false from now on. The overhead states are left alone, while the cabin state goes back to its
// first row.
void end_of_flight() {
  end_phase(kSH);
  sd().cabin.state = 0;
  checklist = 0;
  mode = crew::stage::kShutDown;
  sd().apubus_call_done = 0;
}

// command, step, condition, voice, extra, step after, ending, pick
constexpr Row kFirstItem[] = {
    {10, 0, {}, DECKBAR_VOICE "shutdown\\1.wav", start_overhead, 2},
};
// The steps chain the items, so a command counts only in its turn: at step 2 command 30 matches no
// row, and only 20 moves on to 3. The first item leaves step 2, not 1, which is where this table
// begins.
constexpr Row kOtherItems[] = {
    {20, 2, {}, nullptr, nullptr, 3, kGoesOn, brake_item},
    {30, 3, {}, DECKBAR_VOICE "shutdown\\4.wav", item4_keys, 4},
    {40, 4, {}, DECKBAR_VOICE "shutdown\\5.wav", nullptr, 5},
    {50, 5, {}, DECKBAR_VOICE "shutdown\\6.wav", nullptr, 6},
    {60, 6, {}, DECKBAR_VOICE "shutdown\\7.wav", item7_keys, 7},
    {70, 7, {}, DECKBAR_VOICE "shutdown\\8.wav", end_of_flight, 8},
};

void overhead(float a, float c) { frame::remote_click("Overhead", RelPoint{a, 1600, c, 1200}); }
void open_overhead() { frame::open_panel_window(24); }
void switch1() { overhead(557, 880); }
void switch2() { overhead(557, 931); }
void switch3() { overhead(692, 880); }
void switch4() { overhead(692, 931); }
void side1() { overhead(886, 880); }
void side2() { overhead(886, 931); }
void switch5() { overhead(1022, 880); }
void switch6() { overhead(1022, 931); }
// Stops the count but leaves the state to the row, which sets it to 10. No row waits for 10, so
// the sequence cannot repeat.
void overhead_done() {
  frame::close_panel_window(24);
  sd().overhead.trigger = 0;
  sd().overhead.counter = 0;
  sd().cabin.start();
}

constexpr int32_t *kOverheadState = &S.shutdown.overhead.state;
// The two side switches keep their own cell. The main state stays at 5 from the row at 90 until
// the row at 140, while this cell goes 0, 3, 4 at 100 and 110.
constexpr int32_t *kSideState = &S.shutdown.overhead_side_state;
// after, cell, value, condition, action, next value of the cell
constexpr CounterRow kOverhead[] = {
    {20, kOverheadState, 0, nullptr, open_overhead, 1},
    {40, kOverheadState, 1, nullptr, switch1, 2},
    {50, kOverheadState, 2, nullptr, switch2, 3},
    {80, kOverheadState, 3, nullptr, switch3, 4},
    {90, kOverheadState, 4, nullptr, switch4, 5},
    {100, kSideState, 0, nullptr, side1, 3},
    {110, kSideState, 3, nullptr, side2, 4},
    {140, kOverheadState, 5, nullptr, switch5, 8},
    {150, kOverheadState, 8, nullptr, switch6, 9},
    {160, kOverheadState, 9, nullptr, overhead_done, 10},
};

void crew_overhead(float a, float c) {
  frame::remote_click("Tarvox Overhead", RelPoint{a, 1600, c, 1200});
}
void open_crew_overhead() { frame::open_panel_window(23500); }
void crew_switch1() { crew_overhead(1514, 731); }
void crew_switch2() { crew_overhead(1137, 1137); }
void leave_crew_overhead() {
  frame::send_tab_ctrl('F');
  frame::close_panel_window(23500);
}
void open_radio() { frame::open_panel_window(31500); }
// The same spot is clicked twice within one tick.
void radio_switch() {
  for (int i = 0; i < 2; ++i)
    frame::remote_click("Tarvox Radio Panel", RelPoint{216, 782, 529, 760});
}
void close_radio() { frame::close_panel_window(31500); }
void cabin_chime() {
  frame::sound::play(DECKBAR_VOICE "fa\\chime.wav");
  intercom = 6;
}
// This window stays open when the sequence ends, unlike the two panels opened before it.
void cabin_window() {
  frame::open_panel_window(46000);
  sd().cabin.end();
  frame::send_tab_ctrl('F');
  frame::send_tab_ctrl('F');
}

constexpr int32_t *kCabinState = &S.shutdown.cabin.state;
// Two rows share the count of 80, and the state puts them in order: the crew overhead closes at 3
// before the radio panel opens at 4. The last row returns the state to 0, so this sequence can run
// again.
constexpr CounterRow kCabin[] = {
    {5, kCabinState, 0, nullptr, open_crew_overhead, 1},
    {40, kCabinState, 1, nullptr, crew_switch1, 2},
    {60, kCabinState, 2, nullptr, crew_switch2, 3},
    {80, kCabinState, 3, nullptr, leave_crew_overhead, 4},
    {80, kCabinState, 4, nullptr, open_radio, 5},
    {100, kCabinState, 5, nullptr, radio_switch, 6},
    {120, kCabinState, 6, nullptr, close_radio, 7},
    {150, kCabinState, 7, nullptr, cabin_chime, 8},
    {170, kCabinState, 8, nullptr, cabin_window, 0},
};

// Serves the at-rest test. A sequence already started goes on after the phase has ended, since the
// flow is at rest only when both have finished too.
bool checklist_runs() { return checklist == kPhaseValue[kSH] && mode != 0; }
enum Action { kOverheadAction, kCabinAction };
constexpr TimedFlow<2> kTimed{checklist_runs,
                              {
                                  {kOverheadAction, S.shutdown.overhead, kOverhead},
                                  {kCabinAction, S.shutdown.cabin, kCabin},
                              }};

}  // namespace

bool shutdown_checklist_at_rest() { return kTimed.at_rest(); }

// Kept apart from the other items so that both sequences get their turn between them: the overhead
// started here is ticked later in the same pass.
void shutdown_first_item() { run(checklist_of(kSH, kFirstItem)); }
void shutdown_other_items() { run(checklist_of(kSH, kOtherItems)); }

void shutdown_overhead_rules() {
  kTimed.tick(kOverheadAction);
}

// Runs after the overhead's tick, so a cabin sequence started by overhead_done() gets its first
// turn in that same tick.
void shutdown_cabin_rules() {
  kTimed.tick(kCabinAction);
}

}  // namespace deckbar
