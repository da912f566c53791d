// The first officer's calls and settings by altitude: the climb through 10000 ft, the
// transition altitude and 1000 ft to go; in the descent the cabin crew prepared at FL200, the
// transition level, the radio panel through 10000 ft, the cabin before landing and the
// approach aids coming alive.
#include "flow.h"
#include "flows/aircraft_keys.h"
#include "flows/counter_rows.h"
#include "flows/timed_flow.h"
#include "flows/duties.h"
#include "frame/crew_names.h"
#include "frame/remote.h"
#include "frame/sound.h"

namespace deckbar {
namespace {

using frame::Button;
using frame::RelPoint;

DutiesState &D() { return S.duties; }
bool sound_idle() { return frame::sound::busy() == 0; }
bool between(double value, double low, double high) { return low < value && value < high; }

// Plays once: the flag is set with the call.
bool once(int32_t &done, bool condition, const char *voice) {
  if (done != 0 || !condition) return false;
  done = 1;
  if (voice) frame::sound::play(voice);
  return true;
}

constexpr int32_t kRadio = 31500;
constexpr RelPoint kRadioSwitch = {216, 782, 529, 760};
void radio_click(Button b) { frame::remote_click("Tarvox Radio Panel", kRadioSwitch, b); }

// Passing FL200 down: the radio panel, then the cabin crew told to prepare for arrival.
void open_radio() { frame::open_panel_window(kRadio); }
void radio_right() { radio_click(Button::Right); }
void radio_left() { radio_click(Button::Left); }
void close_radio() { frame::close_panel_window(kRadio); }
void fa_prepare() {
  frame::sound::play(DECKBAR_VOICE "misc\\faprep.wav");
  D().fl200.end();
}
constexpr int32_t *kFl200State = &S.duties.fl200.state;
constexpr CounterRow kFl200[] = {
    {60, kFl200State, 0, nullptr, open_radio, 1},
    {80, kFl200State, 1, nullptr, radio_right, 2},
    {100, kFl200State, 2, nullptr, close_radio, 3},
    {160, kFl200State, 3, sound_idle, fa_prepare, 0},
};

// Passing 10000 ft down: the radio panel is open and its counter runs only while no one speaks.
void ten_thousand() { frame::sound::play(DECKBAR_VOICE "misc\\10000fo.wav"); }
void lights_on() { frame::key_event(key::kLightsOn); }
void gps_updating() {
  frame::sound::play(DECKBAR_VOICE "misc\\gpsupdating.wav");
  D().fl100.end();
}
constexpr frame::Step kFl100[] = {
    {0, 20, ten_thousand, 1}, {1, 40, lights_on, 2},    {2, 60, radio_left, 3},
    {3, 70, radio_left, 4},   {4, 80, radio_right, 5},  {5, 90, radio_right, 6},
    {6, 110, close_radio, 7}, {7, 150, gps_updating, frame::kEnd},
};

// The standard altimeter on the first officer's EFIS panel.
constexpr frame::Click kEfisClick[] = {{40, {270, 320, 62, 236}, Button::Left}};
constexpr frame::WindowWork kEfis = {47000, "Tarvox FO EFIS", 20, kEfisClick, 1, 60};

// The cabin told to secure for landing. The action stays in its last state for good.
void cabin_open() {
  intercom = 4;
  frame::open_panel_window(46000);
}
void cabin_secure() { frame::sound::play(DECKBAR_VOICE "fo\\cabinsecure2.wav"); }
void cabin_close() {
  frame::close_panel_window(46000);
  intercom = 0;
}
constexpr frame::Step kCabinCall[] = {
    {0, 20, cabin_open, 1},
    {1, 40, cabin_secure, 2},
    {2, 80, cabin_close, 3},
};

}  // namespace

void start_efis() { D().efis.start(); }
void start_cabin_call() { D().cabin_call.start(); }

void climb_duties() {
  if (mode != crew::stage::kClimb) return;
  DutiesState &d = D();
  const double alt = tok74.value();
  if (once(d.climb10000_done, alt > 10000, nullptr)) frame::key_event(key::kLandingLightsOff);
  if (once(d.transition_altitude_done, alt > transalt, nullptr)) {
    frame::sound::play(region == 0 ? DECKBAR_VOICE "fo\\ta2992.wav"
                                   : DECKBAR_VOICE "fo\\ta1013.wav");
    start_efis();
  }
  once(d.togo1000_done, alt > cruisealt * 100 - 1000, DECKBAR_VOICE "fo\\1000togo.wav");
}

namespace {
// Every call tests the descent stage first and every sequence waits on its counter; only the
// go-around's reset of the approach aids' calls does not. Out of the descent, with both
// sequences at rest and no go-around held, none of them acts.
bool descent_awake() { return mode == crew::stage::kDescent || checklist == 77; }
enum Action { kFl200Action, kFl100Action };
constexpr TimedFlow<2> kTimed{descent_awake,
                              {
                                  {kFl200Action, S.duties.fl200, kFl200},
                                  {kFl100Action, S.duties.fl100, kFl100},
                              }};

// The descent calls start in the descent stage only; a sequence once started runs to its end.
// Out of line, so that a tick at rest costs only the test.
__attribute__((noinline)) void descent_calls() {
  DutiesState &d = D();
  const double alt = tok74.value();
  const bool descent = mode == crew::stage::kDescent;
  if (once(d.fl200_done, descent && between(alt, 19500, 20000) && sound_idle(), nullptr))
    d.fl200.start();
  kTimed.tick(kFl200Action);
  if (once(d.transition_level_done,
           descent && between(alt, translevel - 1500, translevel) && sound_idle(),
           DECKBAR_VOICE "misc\\transition.wav"))
    start_efis();
  if (once(d.field_done, descent && between(alt, tdze + 7500, tdze + 8000) && sound_idle(),
           nullptr))
    start_cabin_call();
  if (once(d.fl100_done, descent && between(alt, 9500, 10000), nullptr)) {
    frame::open_panel_window(kRadio);
    frame::key_event(frame::event::kCallAnswered);
    d.fl100.start();
  }
  if (sound_idle()) kTimed.tick(kFl100Action);
  const bool aids = descent && tok60.value() == 0 && sound_idle() && apptype != 3;
  const double gs = tok41.value(), loc = tok40.value();
  once(d.glide_slope_alive_done, aids && between(gs, -110, 110) && gs != 0,
       DECKBAR_VOICE "misc\\gsactive.wav");
  once(d.localiser_alive_done, aids && between(loc, -127, 127) && loc != 0,
       DECKBAR_VOICE "misc\\locactive.wav");
  // A go-around brings the approach aids back: each call is made again once its needle has
  // been at rest.
  if (checklist == 77) {
    if (loc == 0) d.localiser_alive_done = 0;
    if (gs == 0) d.glide_slope_alive_done = 0;
  }
}
}  // namespace

void descent_duties() {
  if (!kTimed.at_rest()) descent_calls();
}

void efis_duty() { frame::tick(D().efis, kEfis); }
void cabin_call_duty() { frame::tick(D().cabin_call, kCabinCall); }

void arrival_announcement() {
  DutiesState &d = D();
  once(d.arrival_done,
       mode == crew::stage::kDescent && between(tok74.value(), 17000, 18000) && sound_idle() &&
           fapa == 1,
       DECKBAR_VOICE "facabin\\arrival.wav");
}

}  // namespace deckbar
