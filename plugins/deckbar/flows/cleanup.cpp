// The clean-up at the gate: once the aircraft has landed (`mode` 10000) and the parking brake
// is set, the first officer works both overhead panels, clears the anti-ice he was ordered to
// switch on in flight, and invites the captain to the shutdown checklist.
#include "flow.h"
#include "flows/counter_rows.h"
#include "flows/timed_flow.h"
#include "flows/shutdown.h"
#include "frame/crew_names.h"
#include "frame/remote.h"
#include "frame/sound.h"

namespace deckbar {
namespace {

using frame::RelPoint;

// Every row condition and action below takes no arguments, so the flow's progress lives in this
// shared state and not in parameters.
ShutdownState &sd() { return S.shutdown; }

constexpr const char *kOverhead = "Overhead";
constexpr const char *kCrewOverhead = "Tarvox Overhead";

// Clicks on the first overhead panel, whose window is 24; crew_overhead() does the same for window
// 23500. Each window has to be open before its clicks, which the row order in kCleanup sees to.
void overhead(float a, float c) { frame::remote_click(kOverhead, RelPoint{a, 1600, c, 1200}); }
void crew_overhead(float a, float c) {
  frame::remote_click(kCrewOverhead, RelPoint{a, 1600, c, 1200});
}

void open_overhead() { frame::open_panel_window(24); }
void overhead_first() { overhead(127, 576); }
void overhead_second() { overhead(310, 576); }
void to_crew_overhead() {
  frame::close_panel_window(24);
  frame::open_panel_window(23500);
}
void crew_switch1() { crew_overhead(112, 994); }
void crew_switch2() { crew_overhead(217, 994); }
void crew_switch3() { crew_overhead(318, 994); }
void crew_switch4() { crew_overhead(417, 994); }
// With no anti-ice to clear the counter jumps past the anti-ice rows; with some, to just
// before them.
bool no_anti_ice() { return naiflight == 0 && waiflight == 0; }
// Split from wing_anti_ice() so that one of the two matches whenever the wing flag is 1 or only
// the engine flag is. With both flags at 1 the wing row takes the jump, and the engine rows still
// run afterwards because they test `naiflight` alone.
bool engine_anti_ice_only() { return naiflight == 1 && waiflight == 0; }
bool wing_anti_ice() { return waiflight == 1; }
// At 600 the walk stops before the wing row in the same tick; the next rows to fire are the keys
// at 621 and the window's closing at 641.
void skip_anti_ice() { sd().cleanup.counter = 600; }
// At 500 the first engine click comes at 521 and the wing click at 601. With wing anti-ice alone
// the engine rows fail their condition and the counter just runs on to 601.
void to_anti_ice() { sd().cleanup.counter = 500; }
bool engine_anti_ice_on() { return naiflight == 1; }
void engine_anti_ice1() { crew_overhead(556, 1032); }
void engine_anti_ice2() { crew_overhead(613, 1011); }
void engine_anti_ice3() { crew_overhead(666, 1011); }
void engine_anti_ice4() { crew_overhead(772, 1032); }
void wing_anti_ice_off() { crew_overhead(641, 1059); }
void keys() { frame::send_tab_ctrl('B'); }
void close_crew_overhead() { frame::close_panel_window(23500); }
void ready_for_shutdown() {
  frame::sound::play(DECKBAR_VOICE "shutdown\\readyshutdown.wav");
  ShutdownState &s = sd();
  s.cleanup.end();
  // These cells sit outside the timed flow's own state, so they are cleared separately; left set,
  // their rows would not fire on another run.
  s.engine_anti_ice_state = s.wing_anti_ice_done = s.second_click_done = 0;
}

constexpr int32_t *kState = &S.shutdown.cleanup.state;
constexpr int32_t *kSecondClick = &S.shutdown.second_click_done;
constexpr int32_t *kEngineAntiIce = &S.shutdown.engine_anti_ice_state;
constexpr int32_t *kWingAntiIce = &S.shutdown.wing_anti_ice_done;
constexpr int32_t *kKeys = &S.shutdown.keys_done;

// after, cell, value, condition, action, next value of the cell
constexpr CounterRow kCleanup[] = {
    {50, kState, 0, nullptr, open_overhead, 1},
    {70, kState, 1, nullptr, overhead_first, 2},
    {85, kSecondClick, 0, nullptr, overhead_second, 1},
    {95, kState, 2, nullptr, to_crew_overhead, 3},
    {110, kState, 3, nullptr, crew_switch1, 4},
    {130, kState, 4, nullptr, crew_switch2, 5},
    {150, kState, 5, nullptr, crew_switch3, 6},
    {170, kState, 6, nullptr, crew_switch4, 7},
    {170, kState, 7, no_anti_ice, skip_anti_ice, 8},
    {170, kState, 7, engine_anti_ice_only, to_anti_ice, 8},
    {170, kState, 7, wing_anti_ice, to_anti_ice, 8},
    {520, kEngineAntiIce, 0, engine_anti_ice_on, engine_anti_ice1, 1},
    {540, kEngineAntiIce, 1, engine_anti_ice_on, engine_anti_ice2, 2},
    {560, kEngineAntiIce, 2, engine_anti_ice_on, engine_anti_ice3, 3},
    {580, kEngineAntiIce, 3, engine_anti_ice_on, engine_anti_ice4, 4},
    {600, kWingAntiIce, 0, wing_anti_ice, wing_anti_ice_off, 1},
    {620, kKeys, 0, nullptr, keys, 1},
    {640, kState, 8, nullptr, close_crew_overhead, 9},
    {660, kState, 9, nullptr, ready_for_shutdown, 0},
};

}  // namespace

namespace {
bool cleanup_due() {
  // `apubus_call_done` makes this true for one tick only: cleanup_rules() sets it as it starts the
  // flow.
  return mode == crew::stage::kLanded && tok323.value() != 0 && sd().apubus_call_done == 0;
}

constexpr TimedFlow<1> kTimed{cleanup_due, {{0, S.shutdown.cleanup, kCleanup}}};
}  // namespace

bool cleanup_at_rest() { return kTimed.at_rest(); }

void cleanup_rules() {
  ShutdownState &s = sd();
  if (cleanup_due()) {
    frame::sound::play(DECKBAR_VOICE "shutdown\\apubus.wav");
    s.apubus_call_done = 1;
    s.cleanup.start();
  }
  // Ticked outside the test, since cleanup_due() is false again once the flow has started;
  // releasing the parking brake midway does not stop it.
  kTimed.tick(0);
}

}  // namespace deckbar
