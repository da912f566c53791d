// The captain's briefing of the flight attendants: flight time, ground and en-route delays and
// turbulence are set on the panel, and PLAY BRIEF composes the briefing and plays it, once per
// load of the panel.
#include <stdio.h>

#include "frame/announce.h"
#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 23000;
constexpr const char *kGroup = "fabr";

#define FABRIEF "sound\\tarvox\\747\\fabrief\\"

struct State {
  int32_t ground_delay;  // 0 none, 1 weather, 2 ATC
  int32_t flight_delay;  // 0 none, 1 weather, 2 ATC
  int32_t turbulence;    // 0 none, 1 departure, 2 en route
  int32_t request;
  int32_t stage;
  int32_t started;       // the group has been played
  uint32_t code;         // flight time in hundredths of an hour
};
State S;
// The flight time box shows the flight time read at its previous evaluation.
int32_t shown_flttime;

frame::CrewVar flttime = frame::crew_var(crew::flttime);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar *const kCrew[] = {&flttime, &lightson};

// Flight time steps of a quarter hour, from one hour to twelve; compared as unsigned numbers.
constexpr uint32_t kFlightTimeStep = 15;
constexpr uint32_t kFlightTimeLowest = 70;    // lowered only while above this
constexpr uint32_t kFlightTimeHighest = 720;  // raised only while below this

// Flight time codes with a phrase: 100, 125 ... 1200.
constexpr uint32_t kCodeFirst = 100, kCodeLast = 1200, kCodeStep = 25;
constexpr uint32_t kCodeSharingFile = 175;  // 1 h 45 min is spoken by the "170" phrase
constexpr uint32_t kCodeSharedFile = 170;

constexpr int32_t kSelectorMax = 2;
constexpr const char *kDelayTexts[] = {"NONE", "WX", "ATC"};
constexpr const char *kTurbulenceTexts[] = {"NONE", "DEPARTURE", "ENROUTE"};
constexpr const char *kGroundFiles[] = {FABRIEF "grndnone.wav", FABRIEF "grndwx.wav",
                                        FABRIEF "grndatc.wav"};
constexpr const char *kFlightFiles[] = {FABRIEF "flightnone.wav", FABRIEF "flightwx.wav",
                                        FABRIEF "flightatc.wav"};
constexpr const char *kTurbulenceFiles[] = {FABRIEF "turbnone.wav", FABRIEF "turbdep.wav",
                                            FABRIEF "turbenroute.wav"};

template <int N>
const char *entry(const char *const (&list)[N], int32_t index) {
  return index >= 0 && index < N ? list[index] : nullptr;
}

void reset() { S = State{}; }

uint32_t flight_time_code() { return static_cast<uint32_t>(flttime.get()) * 100u / 60u; }

// Briefing stages.
const char *flight_time() {
  static char path[48];
  uint32_t c = S.code;
  if (c < kCodeFirst || c > kCodeLast || (c - kCodeFirst) % kCodeStep != 0) return nullptr;
  snprintf(path, sizeof path, FABRIEF "%u.wav", c == kCodeSharingFile ? kCodeSharedFile : c);
  return path;
}
const char *ground() { return entry(kGroundFiles, S.ground_delay); }
const char *en_route() { return entry(kFlightFiles, S.flight_delay); }
const char *turbulence() { return entry(kTurbulenceFiles, S.turbulence); }
const char *taxi() { return FABRIEF "taxi.wav"; }

constexpr frame::sound::Pick kBriefing[] = {flight_time, ground, en_route, turbulence, taxi};
constexpr auto kComposer = frame::sound::announcement(kGroup, kBriefing);

// The group is played once per load, whatever stage the briefing reached: a flight time
// without a phrase leaves the group empty and the briefing silent.
double GAUGE_CALL composer(ElementHeader *e) {
  frame::hide(e);
  frame::write_text(e, "%.2f", frame::value_of(e));
  S.code = flight_time_code();
  if (S.request == 1) {
    frame::sound::add_files(S.stage, kComposer);
    if (S.started == 0) {
      frame::sound::play_group(kGroup);
      S.started = 1;
    }
  }
  return 0;
}

double GAUGE_CALL flight_time_box(ElementHeader *e) {
  frame::write_text(e, "%.2f", shown_flttime / 60.0);
  shown_flttime = flttime;
  frame::set_lit(e, true);
  return 0;
}

template <int N>
void show_choice(ElementHeader *e, const char *const (&texts)[N], int32_t index) {
  const char *t = entry(texts, index);
  frame::write_text(e, "%s", t ? t : "");
  frame::set_lit(e, true);
}

double GAUGE_CALL ground_box(ElementHeader *e) {
  show_choice(e, kDelayTexts, S.ground_delay);
  return 0;
}
double GAUGE_CALL flight_box(ElementHeader *e) {
  show_choice(e, kDelayTexts, S.flight_delay);
  return 0;
}
double GAUGE_CALL turbulence_box(ElementHeader *e) {
  show_choice(e, kTurbulenceTexts, S.turbulence);
  return 0;
}

// Left press lowers, right press raises.
int32_t GAUGE_CALL flight_time_step(gauge::Point *, uint32_t event) {
  uint32_t minutes = static_cast<uint32_t>(flttime.get());
  if (event == gauge::kLeftPress && minutes > kFlightTimeLowest)
    flttime = static_cast<int32_t>(minutes - kFlightTimeStep);
  if (event == gauge::kRightPress && minutes < kFlightTimeHighest)
    flttime = static_cast<int32_t>(minutes + kFlightTimeStep);
  return 0;
}

template <int32_t State::*Selector>
int32_t GAUGE_CALL selector_step(gauge::Point *, uint32_t event) {
  int32_t &v = S.*Selector;
  if (event == gauge::kLeftPress && v > 0) --v;
  if (event == gauge::kRightPress && v < kSelectorMax) ++v;
  return 0;
}

int32_t GAUGE_CALL play_brief(gauge::Point *, uint32_t) {
  S.request = 1;
  frame::close_panel_window(kWindow);
  return 0;
}

const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1200),
    frame::value_box(80, 42, 85, 14, flight_time_box),
    frame::value_box(80, 70, 85, 14, ground_box),
    frame::value_box(80, 99, 85, 14, flight_box),
    frame::value_box(80, 129, 85, 14, turbulence_box),
    frame::logic(20, 200, 40, composer),
};

constexpr uint32_t kStepper = gauge::kLeftPress | gauge::kRightPress | gauge::kRepeat;
const frame::SpotSpec kSpots[] = {
    {71, 38, 98, 20, kStepper, flight_time_step},
    {70, 67, 100, 21, kStepper, selector_step<&State::ground_delay>},
    {69, 95, 101, 22, kStepper, selector_step<&State::flight_delay>},
    {69, 124, 100, 21, kStepper, selector_step<&State::turbulence>},
    {71, 158, 96, 23, gauge::kLeftPress, play_brief},
};

const frame::Plugin kPlugin = {
    "cabinbrief", kChain,  frame::count(kChain), kSpots,  frame::count(kSpots),
    kCrew,        frame::count(kCrew), nullptr, 0, &lightson,
    nullptr,      nullptr, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
