#include "countdown.h"

#include "state.h"
#include "vars.h"

namespace opsterm {
namespace {

using frame::ElementHeader;

// The event scenario picked at the start button from the chance token, walked in order so
// that a later row wins: 2 picks scenario 3.
struct ScenarioRow {
  double chance;
  int32_t scenario;
};
constexpr ScenarioRow kScenarios[] = {{15, 1}, {24, 1}, {37, 1}, {2, 2},  {45, 2},
                                      {51, 2}, {23, 3}, {2, 3},  {49, 3}};

// The button state rules, walked in order; the last that matches wins and none leaves the
// state as it is.
enum Test : int8_t { kAny, kZero, kNotZero, kAboveTwo };
struct ButtonRule {
  int32_t running;
  Test mode;
  Test dial;
  Test remaining;
  int32_t state;
};
constexpr ButtonRule kButtonRules[] = {
    {0, kZero, kNotZero, kAny, kWait},
    {0, kZero, kZero, kAny, kStart},
    {0, kNotZero, kAny, kAny, kContinue},
    {1, kNotZero, kAny, kAboveTwo, kPause},
};

bool passes(Test test, double value) {
  switch (test) {
    case kZero: return value == 0;
    case kNotZero: return value != 0;
    case kAboveTwo: return value > 2;
    default: return true;
  }
}

// The lit copies of the button's images follow the dark ones.
constexpr int32_t kLitImages = 6;

}  // namespace

int32_t GAUGE_CALL start_button(gauge::Point *, uint32_t) {
  S.running = S.running == 0 ? 1 : 0;
  S.requested = 1;
  double roll = chance;
  bird = roll == 13 || roll == 34 ? 1 : 0;
  if (timeremain < 3) S.button = kBlank;
  if (S.accepted == 0) {
    for (const ScenarioRow &r : kScenarios)
      if (roll == r.chance) S.scenario = r.scenario;
  }
  return 0;
}

int32_t GAUGE_CALL minute_down(gauge::Point *, uint32_t) {
  if (mode != 0 && timeremain > 0) timeremain = timeremain - 1;
  return 0;
}

double GAUGE_CALL time_to_blocks_off(ElementHeader *e) {
  frame::set_lit(e, true);
  int32_t minutes = timeremain;
  if (minutes < 1 || minutes > 45) timeremain = 0;
  frame::write_text(e, "+%.0f", static_cast<double>(timeremain.get()));
  return 0;
}

double GAUGE_CALL button_state(ElementHeader *e) {
  frame::hidden_value(e);
  for (const ButtonRule &r : kButtonRules) {
    if (S.running == r.running && passes(r.mode, mode) && passes(r.dial, dial) &&
        passes(r.remaining, timeremain))
      S.button = r.state;
  }
  return 0;
}

double GAUGE_CALL countdown_clock(ElementHeader *e) {
  frame::hidden_value(e);
  if (S.running == 1 && on_ground == 1) {
    ++S.clock_ticks;
    S.seconds = S.clock_ticks / kTicksPerSecond;
    if (S.seconds >= 60 && timeremain != 0) {
      timeremain = timeremain - 1;
      S.clock_ticks = S.seconds = 0;
    }
  }
  if (on_ground == 0) S.running = 0;
  if (S.running == 1 && timeremain == 0) S.running = S.clock_ticks = S.seconds = 0;
  return 0;
}

double GAUGE_CALL button_image(ElementHeader *e) {
  frame::set_lit(e, true);
  int32_t lights = lightson;
  if (lights == 0) return S.button;
  if (lights == 1) return S.button + kLitImages;
  return frame::value_of(e);
}

void blank_late_button() {
  if (timeremain < 3 && mode != 0) S.button = kBlank;
}

}  // namespace opsterm
