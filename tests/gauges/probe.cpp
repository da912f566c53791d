// A test gauge of the suite's own: it runs frame mechanics on command, so tests can watch
// what they do in the journal. Commands arrive in the crew variable `probecmd` and are
// cleared once done; parameters come in `probea` .. `probed`, `probebtn` and `probewin`.
#include <cstdio>

#include "frame/module.h"
#include "frame/remote.h"
#include "frame/schedule.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

struct State {
  frame::Timed gear;
  int32_t updates;
};
State S;

frame::CrewVar cmd = frame::crew_var("probecmd");
frame::CrewVar pa = frame::crew_var("probea");
frame::CrewVar pb = frame::crew_var("probeb");
frame::CrewVar pc = frame::crew_var("probec");
frame::CrewVar pd = frame::crew_var("probed");
frame::CrewVar button = frame::crew_var("probebtn");
frame::CrewVar win = frame::crew_var("probewin");
frame::CrewVar resets = frame::crew_var("proberesets");
frame::CrewVar busy = frame::crew_var("probebusy");
frame::CrewVar lightson = frame::crew_var("lightson");
frame::CrewVar *const kCrew[] = {&cmd, &pa, &pb, &pc, &pd, &button, &win, &resets, &busy, &lightson};

frame::Token dial = frame::token(615);
frame::Token *const kTokens[] = {&dial};

const char *const kTitles[] = {"Overhead", "Tarvox Overhead", "Tarvox Radio Panel",
                               "Tarvox Gear Panel", "Tarvox Throttles", "Tarvox FO EFIS"};

const frame::Click kGearClick[] = {{60, {14, 57, 65, 115}, frame::Button::Left}};
const frame::WindowWork kGear = {32000, "Tarvox Gear Panel", 40, kGearClick, 1, 80};

const char *const kGroup[] = {"sound\\tarvox\\747\\misc\\a.wav", "sound\\tarvox\\747\\misc\\b.wav"};

void update() {
  busy = frame::sound::busy();
  ++S.updates;
  switch (cmd.get()) {
    case 1: {
      int32_t w = win.get();
      const char *title = w >= 0 && w < 6 ? kTitles[w] : "No Such Window";
      frame::remote_click(title,
                          {static_cast<float>(pa.get()), static_cast<float>(pb.get()),
                           static_cast<float>(pc.get()), static_cast<float>(pd.get())},
                          button.get() == 1 ? frame::Button::Right : frame::Button::Left);
      break;
    }
    case 2: frame::send_tab_ctrl('A'); break;
    case 3: frame::send_shift('V'); break;
    case 4: S.gear.start(); break;
    case 5: frame::sound::play("sound\\tarvox\\747\\misc\\a.wav"); break;
    case 6: frame::sound::compose("grp", kGroup, 2); break;
    case 7: frame::sound::set_status_zero(); break;
    case 8: frame::key_event(0x1009E, -2000); break;
    default: break;
  }
  cmd = 0;
  frame::tick(S.gear, kGear);
}

void reset() {
  S = State{};
  resets = resets.get() + 1;
}

double GAUGE_CALL hidden_logic(ElementHeader *e) {
  frame::hidden_value(e);
  return 0;
}

// Shows itself only while the dial is above zero, to prove hidden elements still run.
double GAUGE_CALL dial_shown(ElementHeader *e) {
  frame::set_hidden(e, dial.value() <= 0);
  frame::write_text(e, "DIAL %d", dial.whole());
  return 0;
}

// Writes `probed` into its box the way `probec` says, so a test can change the way between
// cycles: 0 "%.0f", 1 "FL%.0f", 2 a fixed text, 3 "%s" of the number's own words, 4 the
// element's whole value.
double GAUGE_CALL writer(ElementHeader *e) {
  static char words[16];
  double v = pd.get();
  switch (pc.get()) {
    case 0: frame::write_text(e, "%.0f", v); break;
    case 1: frame::write_text(e, "FL%.0f", v); break;
    case 2: frame::write_text(e, "<---"); break;
    case 3:
      std::snprintf(words, sizeof words, "n%d", pd.get());
      frame::write_text(e, "%s", words);
      break;
    default: frame::write_whole(e, v); break;
  }
  return 0;
}

int32_t last_event;
int32_t GAUGE_CALL spot(gauge::Point *, uint32_t event) {
  last_event = static_cast<int32_t>(event);
  pa = static_cast<int32_t>(event >> 16);
  return 0;
}

const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1400),
    frame::logic(0, 0, 100, hidden_logic, 615),
    frame::text(0, 20, 100, 10, dial_shown),
    frame::text(0, 40, 100, 10, writer),
};

const frame::SpotSpec kSpots[] = {
    {0, 0, 10, 10, gauge::kLeftPress | gauge::kLeftRelease, spot},
    {0, 0, 20, 20, 0xA0200000u, spot},
    {50, 50, 10, 10, 0x20200000u, spot},
};

const frame::Plugin kPlugin = {"probe", kChain, frame::count(kChain), kSpots, frame::count(kSpots),
                               kCrew, frame::count(kCrew), kTokens, frame::count(kTokens),
                               &lightson, nullptr, update, reset};

}  // namespace

TARVOX_PLUGIN(kPlugin)
