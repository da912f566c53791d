// The ramp agent's radio: GO AHEAD answers the pending ramp call held in `radio`. After the
// heart patient call, maintenance follows up half a minute later with our call sign and its
// own panel window.
#include <stdio.h>

#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/schedule.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 48000;
constexpr int32_t kMaintenanceWindow = 49000;
constexpr const char *kGroup = "main";
constexpr int32_t kCallsigns = 26;  // maintenance voice files a0 to a25

struct State {
  frame::Timed follow_up;  // run flag, tick counter, step
};
State S;

frame::CrewVar radio = frame::crew_var(crew::radio);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar callsign = frame::crew_var(crew::callsign);
frame::CrewVar *const kCrew[] = {&radio, &lightson, &callsign};

// Pending ramp calls by `radio` value, and whether answering starts the maintenance call.
struct RampCall {
  int32_t radio;
  const char *file;
  bool follow_up;
};
constexpr RampCall kCalls[] = {
    {1, "sound\\tarvox\\747\\ramp\\loadsheet.wav", false},
    {2, "sound\\tarvox\\747\\ramp\\pax.wav", false},
    {3, "sound\\tarvox\\747\\ramp\\heartpax.wav", true},
};

bool callsign_known() {
  int32_t n = callsign;
  return n >= 0 && n < kCallsigns;
}

void add_callsign() {
  char path[64];
  snprintf(path, sizeof path, "sound\\tarvox\\747\\maint\\a%d.wav", static_cast<int>(callsign.get()));
  frame::sound::add_to_group(path, kGroup);
}
void play_call() { frame::sound::play_group(kGroup); }
void open_maintenance() { frame::open_panel_window(kMaintenanceWindow); }

constexpr frame::Step kFollowUp[] = {
    {0, 500, add_callsign, 1},
    {1, 520, play_call, 2},
    {2, 540, open_maintenance, frame::kEnd},
};

// An unknown call sign holds the follow-up before its first step; the counter keeps running.
void update() {
  frame::Timed &t = S.follow_up;
  if (t.state == 0 && !callsign_known()) {
    if (t.running()) ++t.counter;
    return;
  }
  frame::tick(t, kFollowUp);
}

void reset() { S = State{}; }

int32_t GAUGE_CALL go_ahead(gauge::Point *, uint32_t) {
  int32_t pending = radio;
  for (const RampCall &c : kCalls) {
    if (c.radio != pending) continue;
    frame::sound::play(c.file);
    frame::close_panel_window(kWindow);
    radio = 0;
    if (c.follow_up) S.follow_up.start();
  }
  return 0;
}

// Keeps itself hidden and shows the pending call number.
double GAUGE_CALL pending_call(ElementHeader *e) {
  frame::hide(e);
  frame::write_text(e, "%.2f", static_cast<double>(radio.get()));
  return 0;
}

const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1200),
    frame::logic(32, 43, 60, pending_call),
};

const frame::SpotSpec kSpots[] = {
    {90, 35, 38, 33, gauge::kLeftPress, go_ahead},
};

const frame::Plugin kPlugin = {
    "rampagent", kChain, frame::count(kChain), kSpots, frame::count(kSpots),
    kCrew,       frame::count(kCrew), nullptr, 0, &lightson,
    nullptr,     update, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
