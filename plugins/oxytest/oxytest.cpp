// The crew oxygen mask stowage box: hold the reset/test lever or the mask and the flow
// indicator shows its yellow cross while a flow sound loops. Touching the mask records that the
// masks have been tested.
#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 25000;

struct State {
  int32_t test_held;
  int32_t mask_held;
};
State S;

frame::CrewVar oxygentested = frame::crew_var(crew::oxygentested);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar *const kCrew[] = {&oxygentested, &lightson};

constexpr const char *kLeverSound = "sound\\tarvox\\747\\misc\\oxy1.wav";
constexpr const char *kMaskSound = "sound\\tarvox\\747\\misc\\oxy2.wav";

void update() {
  if (S.mask_held == 1)
    frame::sound::play_loop(kMaskSound, "oxy2");
  else
    frame::sound::stop("oxy2");
  if (S.test_held == 1)
    frame::sound::play_loop(kLeverSound, "oxy1");
  else
    frame::sound::stop("oxy1");
}

void reset() { S = State{}; }

// Flow indicator: dark or yellow cross, with the lit pair while the panel lights are on.
double GAUGE_CALL flow_indicator(ElementHeader *e) {
  bool held = S.test_held == 1 || S.mask_held == 1;
  int32_t lights = lightson;
  if (lights == 0) {
    frame::set_lit(e, false);
    return held ? 1 : 0;
  }
  if (lights == 1) {
    frame::set_lit(e, true);
    return held ? 3 : 2;
  }
  frame::set_lit(e, false);
  return frame::value_of(e);
}

// Press and release are told apart by the exact event value, not by mask.
int32_t GAUGE_CALL lever(gauge::Point *, uint32_t event) {
  if (event == gauge::kLeftPress) S.test_held = 1;
  if (event == gauge::kLeftRelease) S.test_held = 0;
  return 0;
}

int32_t GAUGE_CALL mask(gauge::Point *, uint32_t event) {
  if (event == gauge::kLeftPress) {
    S.mask_held = 1;
    oxygentested = 1;
  }
  if (event == gauge::kLeftRelease) {
    S.mask_held = 0;
    oxygentested = 1;
  }
  return 0;
}


const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1400),
    frame::icon(0x1500, 290, 0, flow_indicator, 4),
};

constexpr uint32_t kPressAndRelease = gauge::kLeftPress | gauge::kLeftRelease;
const frame::SpotSpec kSpots[] = {
    {72, 140, 36, 38, kPressAndRelease, lever},
    {173, 223, 66, 72, kPressAndRelease, mask},
    {369, 0, 41, 43, gauge::kLeftPress, frame::close_window<kWindow>},
};

const frame::Plugin kPlugin = {
    "oxytest", kChain, frame::count(kChain), kSpots, frame::count(kSpots),
    kCrew,     frame::count(kCrew), nullptr, 0, &lightson,
    nullptr,   update, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
