// From touchdown to the gate: two calls on the landing roll, then, slowed to taxi speed, the
// first officer's own after-landing flow, which ends the landing phase with `mode` 10000.
#include "flow.h"
#include "flows/aircraft_keys.h"
#include "flows/counter_rows.h"
#include "flows/timed_flow.h"
#include "flows/landing.h"
#include "frame/crew_names.h"
#include "frame/remote.h"
#include "frame/services.h"
#include "frame/sound.h"

namespace deckbar {
namespace {

using frame::Button;
using frame::RelPoint;

frame::Timed &flow() { return S.landing.after_landing; }

// A window is clicked by its title but opened and closed by its number, so each title here must
// belong to the same window as its number in kCrewOverheadIdent and the others. The flow opens a
// window 20 counts before it clicks there, as with 190 and 210 for the radio panel.
constexpr const char *kOverhead = "Overhead";
constexpr const char *kCrewOverhead = "Tarvox Overhead";
constexpr const char *kRadioPanel = "Tarvox Radio Panel";
constexpr int32_t kOverheadIdent = 24, kCrewOverheadIdent = 23500, kRadioIdent = 31500;

void open_crew_overhead() { frame::open_panel_window(kCrewOverheadIdent); }
void crew_overhead_switch() {
  frame::remote_click(kCrewOverhead, RelPoint{1268, 1600, 1135, 1200}, Button::Left);
}
void landing_lights() { frame::key_event(key::kLandingLightsOff); }
// Both flap actions also close the crew overhead window that the first step opened, so whichever
// is chosen, the window does not stay open.
void flaps_fully_up() {
  frame::close_panel_window(kCrewOverheadIdent);
  frame::key_event(key::kFlapsUp);
}
// On a contaminated runway the flaps stay at 20.
void flaps_to_20() {
  frame::close_panel_window(kCrewOverheadIdent);
  // A landing flap value of 0 stands for flaps 30 and takes two steps up; 1 stands for 25 and
  // takes one.
  const int steps = landingflap == 0 ? 2 : 1;
  for (int i = 0; i < steps; ++i) frame::key_event(key::kFlapsRetract);
}
// These three conditions exclude one another, so at most one flap row acts in state 4, and the
// flow stays there until one holds.
bool clean_runway() { return contam == 0; }
bool contaminated_from_30() { return contam == 1 && landingflap == 0; }
bool contaminated_from_25() { return contam == 1 && landingflap == 1; }
// Only raises the request; no trim key is sent from here.
void request_trim() { S.trim_setter.request = 1; }
void open_radio() { frame::open_panel_window(kRadioIdent); }
void radio_switches() {
  for (int i = 0; i < 3; ++i)
    frame::remote_click(kRadioPanel, RelPoint{568, 782, 327, 760}, Button::Left);
}
void radio_keys() { frame::send_shift_ctrl('F'); }
void close_radio() { frame::close_panel_window(kRadioIdent); }
void open_overhead() { frame::open_panel_window(kOverheadIdent); }
void overhead_switches() {
  for (int i = 0; i < 2; ++i)
    frame::remote_click(kOverhead, RelPoint{368, 1600, 486, 1200}, Button::Right);
}
void close_overhead() { frame::close_panel_window(kOverheadIdent); }
void after_landing_keys() { frame::send_tab_ctrl('N'); }
// The row using this has no state to move on from, so the done flag alone stops it repeating. With
// the row's 400 the limit of 500 forms a window; if fapa is not 1 within it, the announcement is
// dropped.
bool taxi_announcement_due() {
  return flow().counter < 500 && S.landing.taxi_announcement_done == 0 && fapa == 1;
}
void taxi_announcement() {
  frame::sound::play(DECKBAR_VOICE "facabin\\taxigate.wav");
  S.landing.taxi_announcement_done = 1;
}

// The flow's last call ends the landing phase whatever phase runs by then.
void end_of_landing() {
  frame::sound::play(DECKBAR_VOICE "aldg\\2.wav");
  flow().end();
  end_phase(kLDG);
  S.step[kLDG] = 0;
  // end_phase leaves the phase number alone, so it is cleared here.
  checklist = 0;
  S.taxi_out = 1;
  mode = crew::stage::kLanded;
}

// The address of a member of the global S is a constant, which lets the table be constexpr.
constexpr int32_t *kState = &S.landing.after_landing.state;
// after, state cell, state, condition, action, next state
constexpr CounterRow kFlow[] = {
    {60, kState, 0, nullptr, open_crew_overhead, 1},
    {80, kState, 1, nullptr, crew_overhead_switch, 2},
    {100, kState, 2, nullptr, nullptr, 3},
    {120, kState, 3, nullptr, landing_lights, 4},
    {150, kState, 4, clean_runway, flaps_fully_up, 5},
    {150, kState, 4, contaminated_from_30, flaps_to_20, 5},
    {150, kState, 4, contaminated_from_25, flaps_to_20, 5},
    {170, kState, 5, nullptr, request_trim, 6},
    {190, kState, 6, nullptr, open_radio, 7},
    {210, kState, 7, nullptr, radio_switches, 8},
    {230, kState, 8, nullptr, radio_keys, 9},
    {250, kState, 9, nullptr, close_radio, 10},
    {270, kState, 10, nullptr, open_overhead, 11},
    {290, kState, 11, nullptr, overhead_switches, 12},
    {310, kState, 12, nullptr, close_overhead, 13},
    {330, kState, 13, nullptr, after_landing_keys, 14},
    {400, nullptr, 0, taxi_announcement_due, taxi_announcement, 0},
    {1300, kState, 14, nullptr, end_of_landing, 0},
};

// Serves as the wake test: outside the landing phase, with the sequence not running, these rules
// have nothing to do.
bool landing_phase() { return checklist == kPhaseValue[kLDG]; }
constexpr TimedFlow<1> kTimed{landing_phase, {{0, S.landing.after_landing, kFlow}}};

}  // namespace

bool after_landing_at_rest() { return kTimed.at_rest(); }

void after_landing_rules() {
  LandingState &l = S.landing;
  if (checklist == kPhaseValue[kLDG] && tok60.value() == 1) {
    const double speed = tok61.value();
    // Both bounds are exclusive: 95 qualifies, 90 and 100 do not.
    if (l.speedbrake_call_done == 0 && 90 < speed && speed < 100 && tok326.value() == 0) {
      frame::sound::play(DECKBAR_VOICE "ldg\\nospeedbrake.wav");
      l.speedbrake_call_done = 1;
    }
    if (l.seventy_call_done == 0 && 60 < speed && speed < 70) {
      frame::sound::play(DECKBAR_VOICE "ldg\\70knots.wav");
      l.seventy_call_done = 1;
    }
    // A speed of 1 or less does not start the flow, so it begins while the aircraft is still
    // rolling, for example at 25.
    if (l.after_landing_done == 0 && 1 < speed && speed < 30 && tok325.value() == 0) {
      frame::sound::play(DECKBAR_VOICE "aldg\\1.wav");
      l.after_landing_done = 1;
      l.after_landing.start();
    }
  }
  // Ticked outside the phase and ground test, so a started flow runs on when either stops holding.
  kTimed.tick(0);
}

}  // namespace deckbar
