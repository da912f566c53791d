// The first officer's calls on the approach that need no command: minimums, deviations, five
// hundred feet and the approach mode on the captain's call switch; and the go-around.
#include "flow.h"
#include "flows/aircraft_keys.h"
#include "flows/timed_flow.h"
#include "flows/landing.h"
#include "frame/services.h"
#include "frame/sound.h"

namespace deckbar {
namespace {

LandingState &L() { return S.landing; }
bool landing_phase() { return checklist == kPhaseValue[kLDG]; }
bool airborne() { return tok60.value() == 0; }
bool call_switch() { return tok881.value() == 1; }
bool sound_idle() { return frame::sound::busy() == 0; }

// Minimums: the barometric ones on the altitude against `da`, the radio-height ones (approach
// type 1) on the height against `dhradar`.
struct Minimum {
  int32_t margin;
  int32_t LandingState::*done;
  bool needs_no_go_around;  // the decide call is not made again after a go-around
  const char *voice;
};
constexpr Minimum kMinimums[] = {
    {300, &LandingState::above300_done, false, DECKBAR_VOICE "ldg\\300above.wav"},
    {100, &LandingState::above100_done, false, DECKBAR_VOICE "ldg\\100above.wav"},
    {0, &LandingState::decide_done, true, DECKBAR_VOICE "ldg\\decidefolanding.wav"},
};

bool below_minimum(int32_t margin) {
  if (apptype != 1) return tok74.value() < da + margin;
  return dhradar != 0 && L().height_ft < dhradar + margin;
}

// The visual call says how fast the aircraft comes down, in hundreds of feet a minute.
constexpr const char *kVisual[] = {
    DECKBAR_VOICE "misc\\visual0.wav",  DECKBAR_VOICE "misc\\visual1.wav",
    DECKBAR_VOICE "misc\\visual2.wav",  DECKBAR_VOICE "misc\\visual3.wav",
    DECKBAR_VOICE "misc\\visual4.wav",  DECKBAR_VOICE "misc\\visual5.wav",
    DECKBAR_VOICE "misc\\visual6.wav",  DECKBAR_VOICE "misc\\visual7.wav",
    DECKBAR_VOICE "misc\\visual8.wav",  DECKBAR_VOICE "misc\\visual9.wav",
    DECKBAR_VOICE "misc\\visual10.wav", DECKBAR_VOICE "misc\\visual11.wav",
    DECKBAR_VOICE "misc\\visual12.wav", DECKBAR_VOICE "misc\\visual13.wav",
    DECKBAR_VOICE "misc\\visual14.wav", DECKBAR_VOICE "misc\\visual15.wav",
};
constexpr int32_t kVisualCount = frame::count(kVisual);
constexpr const char *kVisualPlus = DECKBAR_VOICE "misc\\visualplus.wav";

// The go-around: 40 ticks after it the flaps come back two positions from 30 or one from 25.
void retract_after_go_around() {
  if (landingflap == 0) {
    frame::key_event(key::kFlapsRetract);
    frame::key_event(key::kFlapsRetract);
  } else if (landingflap == 1) {
    frame::key_event(key::kFlapsRetract);
  }
  L().go_around_flaps.trigger = 0;
  L().go_around_flaps.counter = 0;
}
constexpr CounterRow kGoAroundFlapsRows[] = {
    {40, nullptr, 0, nullptr, retract_after_go_around, 0}};

// Every call but the go-around's flaps tests the phase first or waits on the deviation flag.
bool calls_awake() { return landing_phase() || L().deviation_armed == 1; }
constexpr TimedFlow<1> kTimed{calls_awake, {{0, S.landing.go_around_flaps, kGoAroundFlapsRows}}};

}  // namespace

void minimums_rules() {
  LandingState &l = L();
  if (!landing_phase() || !airborne() || l.visual_mode == 1 || apptype == 3) return;
  for (const Minimum &m : kMinimums) {
    if (l.*m.done != 0 || (m.needs_no_go_around && l.go_around_latch != 0)) continue;
    if (!below_minimum(m.margin)) continue;
    frame::sound::play(m.voice);
    l.*m.done = 1;
  }
}

// The captain's call switch below 500 ft above the touchdown zone: the first officer calls the
// go-around, the phase hands over to the missed approach, and the flaps come back to 20 a
// little later. Once per load.
void go_around_rule() {
  LandingState &l = L();
  if (!landing_phase() || l.go_around_done != 0 || !(tok74.value() < tdze + 500) || !airborne() ||
      !call_switch())
    return;
  l.go_around_latch = 1;
  l.go_around_done = 1;
  frame::sound::play(DECKBAR_VOICE "map\\goaround.wav");
  S.command = 0;
  S.step[kLDG] = 0;
  S.dial_reset = 1;
  l.flap_key.state = 0;
  l.above300_done = l.above100_done = 0;
  l.autoland_call_done = l.visual_call_done = l.visual_mode = 0;
  l.agl500_done = 0;
  checklist = 77;
  S.active[kLDG] = 0;
  frame::key_event(frame::event::kCallAnswered);
  l.go_around_flaps.start();
}

// Deviation calls between 400 and 1400 ft above the touchdown zone, each made once and made
// again about every 150 ticks while the deviation lasts.
void deviation_rules() {
  LandingState &l = L();
  const double alt = tok74.value();
  if (landing_phase() && mode != 0 && tdze + 400 < alt && alt < tdze + 1400 && sound_idle()) {
    const double gs = tok41.value(), course = tok40.value();
    const bool off_course = course > 90 || course < -70;
    if (l.glide_path_done == 0 && (gs > 50 || gs < -47) && apptype == 0) {
      frame::sound::play(DECKBAR_VOICE "ldg\\gs.wav");
      l.glide_path_done = 1;
      l.deviation_armed = 1;
    }
    if (l.course_done == 0 && off_course && apptype == 0) {
      frame::sound::play(DECKBAR_VOICE "ldg\\loc.wav");
      l.course_done = 1;
      l.deviation_armed = 1;
    }
    if (l.course_done == 0 && off_course && apptype == 5) {
      frame::sound::play(DECKBAR_VOICE "ldg\\track.wav");
      l.course_done = 1;
      l.deviation_armed = 1;
    }
    if (l.descent_done == 0 && tok556.value() < -20) {
      frame::sound::play(DECKBAR_VOICE "ldg\\descentrate.wav");
      l.descent_done = 1;
      l.deviation_armed = 1;
    }
  }
  if (l.deviation_armed == 1) {
    ++l.deviation_counter;
    if (l.deviation_counter > 150) {
      l.glide_path_done = l.course_done = l.descent_done = 0;
      l.deviation_armed = l.deviation_counter = 0;
    }
  }
}

// Five hundred feet on the radio height, for approaches without minimums calls and visual ones.
void agl500_rule() {
  LandingState &l = L();
  if (landing_phase() && l.agl500_done == 0 && 475 < l.height_ft && l.height_ft <= 499 &&
      airborne() && sound_idle() && (apptype == 3 || l.visual_mode == 1)) {
    frame::sound::play(DECKBAR_VOICE "misc\\500agl.wav");
    l.agl500_done = 1;
  }
}

// The captain's call switch above 500 ft: the approach mode. An autoland gets "LAND 3".
void autoland_call_rule() {
  LandingState &l = L();
  if (landing_phase() && l.autoland_call_done == 0 && tok74.value() > tdze + 500 && airborne() &&
      call_switch() && apptype == 1) {
    l.autoland_call_done = 1;
    frame::sound::play(DECKBAR_VOICE "misc\\land3.wav");
    frame::key_event(frame::event::kCallAnswered);
  }
}

// The flaps go from 30 or 25 back to 20 after the go-around.
void go_around_flaps_rule() { kTimed.tick(0); }

bool approach_calls_at_rest() { return kTimed.at_rest(); }

// Any other approach: the runway in sight, with the rate of descent; from then on the approach
// is flown visually (no minimums calls, the 500 ft call instead).
void visual_call_rule() {
  LandingState &l = L();
  if (!landing_phase() || l.visual_call_done != 0 || !(tok74.value() > tdze + 500) ||
      !airborne() || !call_switch() || apptype == 1)
    return;
  l.visual_mode = 1;
  l.visual_call_done = 1;
  const int32_t i = l.visual_index;
  frame::sound::play(i >= 0 && i < kVisualCount ? kVisual[i] : kVisualPlus);
  frame::key_event(frame::event::kCallAnswered);
}

}  // namespace deckbar
