// A gauge of the tests' own: its click spots make the remote clicks and keystrokes that the
// crew plug-ins make, with the window, the point, the button and the letter taken from crew
// variables that the test sets.
#include "frame/module.h"
#include "frame/remote.h"

namespace {

// The panel windows the crew clicks into, and one that never exists.
const char *const kTitles[] = {"Overhead",         "Tarvox Overhead",   "Tarvox Radio Panel",
                               "Tarvox Gear Panel", "Tarvox Throttles", "Tarvox FO EFIS",
                               "Tarvox Nowhere"};

frame::CrewVar target = frame::crew_var("target");
frame::CrewVar a = frame::crew_var("a");
frame::CrewVar b = frame::crew_var("b");
frame::CrewVar c = frame::crew_var("c");
frame::CrewVar d = frame::crew_var("d");
frame::CrewVar button = frame::crew_var("button");
frame::CrewVar letter = frame::crew_var("letter");
frame::CrewVar *const kCrew[] = {&target, &a, &b, &c, &d, &button, &letter};

int32_t GAUGE_CALL click_window(gauge::Point *, uint32_t) {
  int32_t t = target;
  if (t < 0 || t >= frame::count(kTitles)) return 0;
  frame::RelPoint at{static_cast<float>(a.get()), static_cast<float>(b.get()),
                     static_cast<float>(c.get()), static_cast<float>(d.get())};
  frame::remote_click(kTitles[t], at, button == 1 ? frame::Button::Right : frame::Button::Left);
  return 0;
}

int32_t GAUGE_CALL tab_ctrl(gauge::Point *, uint32_t) {
  frame::send_tab_ctrl(static_cast<char>(letter.get()));
  return 0;
}

int32_t GAUGE_CALL shift_ctrl(gauge::Point *, uint32_t) {
  frame::send_shift_ctrl(static_cast<char>(letter.get()));
  return 0;
}

int32_t GAUGE_CALL shift(gauge::Point *, uint32_t) {
  frame::send_shift(static_cast<char>(letter.get()));
  return 0;
}

const frame::ElementSpec kChain[] = {frame::background(0x1100)};

const frame::SpotSpec kSpots[] = {
    {0, 0, 10, 10, gauge::kLeftPress, click_window},
    {10, 0, 10, 10, gauge::kLeftPress, tab_ctrl},
    {20, 0, 10, 10, gauge::kLeftPress, shift_ctrl},
    {30, 0, 10, 10, gauge::kLeftPress, shift},
};

const frame::Plugin kPlugin = {
    "clicker", kChain, frame::count(kChain), kSpots, frame::count(kSpots),
    kCrew,     frame::count(kCrew), nullptr, 0, nullptr,
    nullptr,   nullptr, nullptr,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
