// The command dial and the small indicators that go with it.
#include "elements.h"
#include "frame/services.h"
#include "vars.h"

namespace deckbar {

// Moving the dial while no phase runs asks for it to be wound back.
void dial_update() {
  if (tok615.value() != 0 && checklist == 0) {
    S.command = 0;
    S.dial_reset = 1;
  }
}

// Winds the dial back to 0 after a phase change (one step down every 4 ticks, or a single step
// up when it stands below 0), and otherwise turns it into the command number.
double GAUGE_CALL command_dial(ElementHeader *e) {
  frame::hide(e);
  const double dial = tok615.value();
  if (S.dial_reset == 1 && dial > 0 && S.wind_down_latched == 0) {
    S.wind_down_active = 1;
    S.wind_down_latched = 1;
  }
  if (S.wind_down_active == 1) ++S.wind_down_counter;
  if (S.wind_down_counter > 3 && dial > 0) {
    frame::key_event(frame::event::kDialDown);
    S.wind_down_counter = 0;
  }
  if (S.dial_reset == 1) {
    if (dial < 0 && S.wind_up_sent == 0) {
      frame::key_event(frame::event::kDialUp);
      S.wind_up_sent = 1;
    }
    if (dial == 0) {
      S.dial_reset = 0;
      S.wind_down_latched = 0;
      S.wind_down_active = 0;
      S.wind_down_counter = 0;
      S.wind_up_sent = 0;
    }
  }
  if (checklist != 0 && S.dial_reset != 1) S.command = tok615.whole();
  frame::write_whole(e, frame::value_of(e));
  return 0;
}

// "WAIT" while the captain has moved the dial with no phase running.
double GAUGE_CALL wait_indicator(ElementHeader *e) {
  if (mode == 0 || checklist != 0 || tok615.value() == 0) {
    frame::hide(e);
  } else {
    frame::show(e);
    frame::write_text(e, "WAIT");
  }
  return 0;
}

// "W" while a go-around is held, "M" during the missed approach.
double GAUGE_CALL go_around_indicator(ElementHeader *e) {
  const int32_t phase = checklist;
  if (phase == 77) {
    frame::show(e);
    frame::write_text(e, "W");
  } else if (phase == 87) {
    frame::show(e);
    frame::write_text(e, "M");
  } else {
    frame::hide(e);
  }
  return 0;
}

// The stabiliser trim setting, read through this element's own token, kept as a whole number
// of thousandths. The product is taken in single precision, as the setting is.
double GAUGE_CALL trim_value(ElementHeader *e) {
  const float setting = static_cast<float>(frame::value_of(e));
  volatile float thousandths = setting * 1000.0f;
  S.trim = static_cast<int32_t>(thousandths);
  frame::hide(e);
  frame::write_whole(e, static_cast<double>(setting));
  return 0;
}

}  // namespace deckbar
