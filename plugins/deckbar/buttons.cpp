// The bar's click spots: ten phase buttons, the window buttons that open the crew panels, and
// the pin, PM and lights switches.
#include "elements.h"
#include "flow.h"
#include "frame/sound.h"
#include "vars.h"

namespace deckbar {
namespace {

// What a phase button does besides switching its phase, on every press.
void preflight_extra() { frame::close_panel_window(39000); }
void before_start_extra() {
  frame::close_panel_window(33000);
  frame::close_panel_window(34000);
  frame::close_panel_window(35000);
}
void before_taxi_extra() { S.taxi_out = 1; }
void takeoff_extra() { S.taxi_out = 0; }
void descent_extra() {
  frame::close_panel_window(42000);
  frame::sound::delete_group("ft");  // the takeoff data readback's group
}
void approach_extra() { frame::close_panel_window(43000); }
void landing_extra() { S.flaps_out = tok328.value() > 5000 ? 1 : 0; }

struct PhaseButton {
  // BS and LDG keep their step and leave the dial alone when they start their phase.
  bool keeps_step_on_start;
  void (*extra)();
};

constexpr PhaseButton kPhaseButtons[kPhaseCount] = {
    /* PF   */ {false, preflight_extra},
    /* BS   */ {true, before_start_extra},
    /* BTX  */ {false, before_taxi_extra},
    /* BTO  */ {false, nullptr},
    /* T/AT */ {false, takeoff_extra},
    /* ES   */ {false, nullptr},
    /* DS   */ {false, descent_extra},
    /* APP  */ {false, approach_extra},
    /* LDG  */ {true, landing_extra},
    /* SH   */ {false, nullptr},
};

// A press starts the phase, or ends it when it runs already; nothing starts while the crew is
// inactive. Every other phase's lamp goes out.
void press_phase(Phase p) {
  const PhaseButton &b = kPhaseButtons[p];
  S.command = 0;
  S.active[p] = S.active[p] == 0 && mode != 0 ? 1 : 0;
  checklist = S.active[p] == 1 ? kPhaseValue[p] : 0;
  if (S.active[p] == 0 || !b.keeps_step_on_start) {
    S.step[p] = 0;
    S.dial_reset = 1;
  }
  if (b.extra) b.extra();
  for (int i = 0; i < kPhaseCount; ++i)
    if (i != p) S.active[i] = 0;
}

constexpr const char *kOffAtc = DECKBAR_VOICE "misc\\offatc.wav";
constexpr const char *kClick = DECKBAR_VOICE "misc\\click.wav";

}  // namespace

template <Phase P>
int32_t GAUGE_CALL phase_button(gauge::Point *, uint32_t) {
  press_phase(P);
  return 0;
}

template int32_t GAUGE_CALL phase_button<kPF>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kBS>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kBTX>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kBTO>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kTAT>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kES>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kDS>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kAPP>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kLDG>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL phase_button<kSH>(gauge::Point *, uint32_t);

// The crew panels open only while the crew is active.
template <int32_t Ident>
int32_t GAUGE_CALL window_button(gauge::Point *, uint32_t) {
  if (mode != 0) frame::open_panel_window(Ident);
  return 0;
}

template int32_t GAUGE_CALL window_button<25000>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL window_button<36000>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL window_button<38000>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL window_button<40000>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL window_button<41000>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL window_button<45000>(gauge::Point *, uint32_t);
template int32_t GAUGE_CALL window_button<53000>(gauge::Point *, uint32_t);

// The dispatch terminal is where the crew is started, so it opens at any time; before the
// start it also winds back a dial the captain may have moved.
int32_t GAUGE_CALL flight_plan_button(gauge::Point *, uint32_t) {
  frame::open_panel_window(22000);
  if (mode == 0) S.dial_reset = 1;
  return 0;
}

// Opening the announcements page takes the captain off the controller's frequency.
int32_t GAUGE_CALL announcements_button(gauge::Point *, uint32_t) {
  if (mode != 0) {
    frame::open_panel_window(44000);
    frame::sound::play(kOffAtc);
  }
  return 0;
}

int32_t GAUGE_CALL pin_switch(gauge::Point *, uint32_t) {
  pinned.toggle();
  pinvc.toggle();
  return 0;
}

int32_t GAUGE_CALL pm_switch(gauge::Point *, uint32_t) {
  showpm.toggle();
  return 0;
}

int32_t GAUGE_CALL lights_switch(gauge::Point *, uint32_t) {
  lightson.toggle();
  frame::sound::play(kClick);
  return 0;
}

}  // namespace deckbar
