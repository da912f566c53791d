// The start crew's go-ahead: GO AHEAD answers the ground crew at the gate and sets the first
// officer to work before pushback: the overhead switches by clicks, two key combinations, the
// doors, and the controller's reply with our call sign. STANDBY asks the ground crew to wait.
#include <stdio.h>

#include "frame/accent.h"
#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/schedule.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 31000;
constexpr int32_t kOverhead = 23500;
constexpr const char *kOverheadTitle = "Tarvox Overhead";
constexpr const char *kGroup = "push";
constexpr int32_t kCallsigns = 26;  // the controller's call sign files atc\0 to atc\25
// The controller's reply waits until the first officer has had time to ask for pushback.
constexpr int32_t kControllerAfter = 580;

struct State {
  int32_t go_ahead;
  int32_t started;          // the sequence runs once per load
  frame::Timed sequence;    // run flag, tick counter, step 0 to 9
  int32_t callsign_request;
  int32_t callsign_added;
  int32_t group_played;
};
State S;

frame::CrewVar callsign = frame::crew_var(crew::callsign);
frame::CrewVar region = frame::crew_var(crew::region);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar pushbackcall = frame::crew_var(crew::pushbackcall);
frame::CrewVar *const kCrew[] = {&callsign, &region, &lightson, &pushbackcall};

void open_overhead() { frame::open_panel_window(kOverhead); }
void close_overhead() { frame::close_panel_window(kOverhead); }
template <int A, int C>
void overhead_click() {
  frame::remote_click(kOverheadTitle, {A, 1600, C, 1200}, frame::Button::Left);
}
void tab_ctrl_a() { frame::send_tab_ctrl('A'); }
void tab_ctrl_b() { frame::send_tab_ctrl('B'); }
void doors() { frame::sound::play("sound\\tarvox\\747\\fo\\doorsauto.wav"); }

// The first officer's work before pushback, one step after the other.
constexpr frame::Step kSequence[] = {
    {0, 400, open_overhead, 1},
    {1, 430, overhead_click<420, 993>, 2},
    {2, 445, overhead_click<111, 1000>, 3},
    {3, 460, overhead_click<215, 1000>, 4},
    {4, 475, overhead_click<320, 1000>, 5},
    {5, 495, tab_ctrl_a, 6},
    {6, 520, doors, 7},
    {7, 550, tab_ctrl_b, 8},
    {8, 850, overhead_click<1138, 1139>, 9},
    {9, 870, close_overhead, frame::kEnd},
};

void update() {
  if (S.go_ahead == 1 && S.started == 0) {
    S.started = 1;
    S.sequence.start();
  }
  frame::tick(S.sequence, kSequence);
  // The controller answers whenever the first officer's call for pushback is wanted, at any
  // step after the doors; the step that closes the overhead has already stopped the counter.
  if (S.sequence.running() && S.sequence.counter > kControllerAfter && pushbackcall == 0 &&
      S.group_played == 0) {
    frame::sound::play_group(kGroup);
    S.group_played = 1;
  }
}

void reset() { S = State{}; }

int32_t GAUGE_CALL go_ahead(gauge::Point *, uint32_t) {
  char path[64];
  if (frame::accent::voice(path, sizeof path, region, "pressure.wav")) frame::sound::play(path);
  frame::close_panel_window(kWindow);
  S.go_ahead = 1;
  S.callsign_request = 1;
  return 0;
}

int32_t GAUGE_CALL standby(gauge::Point *, uint32_t) {
  frame::sound::play("sound\\tarvox\\747\\fa\\standby.wav");
  return 0;
}

// Keeps itself hidden; adds our call sign to the controller's reply once it is asked for. A call
// sign without a file is tried again on every tick.
double GAUGE_CALL add_callsign(ElementHeader *e) {
  frame::hide(e);
  if (S.callsign_request == 1 && S.callsign_added == 0) {
    int32_t n = callsign;
    if (n >= 0 && n < kCallsigns) {
      char path[48];
      snprintf(path, sizeof path, "sound\\tarvox\\747\\atc\\%d.wav", static_cast<int>(n));
      frame::sound::add_to_group(path, kGroup);
      S.callsign_added = 1;
    }
  }
  frame::write_text(e, "%.2f", frame::value_of(e));
  return 0;
}

const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1200),
    frame::logic(169, 47, 40, add_callsign),
};

const frame::SpotSpec kSpots[] = {
    {59, 35, 34, 33, gauge::kLeftPress, go_ahead},
    {126, 36, 36, 32, gauge::kLeftPress, standby},
};

const frame::Plugin kPlugin = {
    "gatecall", kChain, frame::count(kChain), kSpots, frame::count(kSpots),
    kCrew,      frame::count(kCrew), nullptr, 0, &lightson,
    nullptr,    update, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
