// The ground crew's interphone for the pushback. The captain sets the straight distance, the
// side the tail swings to and the turn angle, then calls the ground crew; from then on the crew
// runs the push by itself: brakes off, the tug, a straight push, a turn to the target heading,
// a short straight push, brakes set and the closing calls, all in the accent of `region`.
#include <stdint.h>
#include <stdio.h>

#include "frame/accent.h"
#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 36000;
constexpr uint32_t kPushback = 0x103B3;  // starts and stops each push
constexpr uint32_t kTailLeft = 0x10002, kTailRight = 0x10003;
constexpr int32_t kEngineStartPhase = crew::phase::kEngineStart;

// Tail setting: which way the tail swings in the turning push.
constexpr int32_t kRight = 0, kStraight = 1, kLeft = 2;

constexpr int32_t kDistanceStep = 18;  // one second of pushing per step; the box shows seconds
constexpr int32_t kAngleStep = 10, kAngleMax = 90;
// The longest distance the DIST stepper gives: the push's end, distance + 252, must stay a
// whole 32-bit number.
constexpr int32_t kDistanceMax = INT32_MAX - 252 - kDistanceStep;

struct State {
  // Settings, given their defaults at the first draw.
  int32_t distance, tail, angle;
  int32_t heading;          // token 81 truncated, stored by the sequencer every tick
  float computed, target;   // headings
  int32_t freeze;           // 1 from the call until the closing call: the target stays put
  int32_t captured;         // token 5 at the call
  int32_t selector;         // segment of the mid-push call, from `captured`
  // Segments, each a flag and a counter.
  int32_t released, released_count, tug_played, push_started;
  int32_t turn_wait, turn_wait_count;
  int32_t turning, turning_count;
  int32_t final_straight, final_count, final_started;
  int32_t complete, complete_count, pb5_played;
  int32_t release_played;   // once per load: so is the whole pushback
  int32_t midpush_triggered, pb3_played;
  int32_t window_armed, window_count, window_open;  // engine-start window
  int32_t pin_armed, pin_count, pin_played;
  int32_t farewell_played;
};
State S;

frame::CrewVar region = frame::crew_var(crew::region);
frame::CrewVar lighton = frame::crew_var(crew::lighton);
frame::CrewVar checklist = frame::crew_var(crew::checklist);
frame::CrewVar groundside = frame::crew_var(crew::groundside);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar *const kCrew[] = {&region, &lighton, &checklist, &groundside, &lightson};

frame::Token heading = frame::token(81);
frame::Token brakes = frame::token(323);
frame::Token chance = frame::token(5);
frame::Token on_ground = frame::token(60);
frame::Token engine_663 = frame::token(663);
frame::Token engine_625 = frame::token(625);
frame::Token dial = frame::token(615);
frame::Token *const kTokens[] = {&heading, &brakes, &chance, &on_ground, &engine_663,
                                 &engine_625, &dial};

// Every call is played once, with no alias, and never stopped.
void say(const char *file) {
  char path[64];
  if (frame::accent::voice(path, sizeof path, region, file)) frame::sound::play(path);
}
void say_plain(const char *file) {
  char path[64];
  snprintf(path, sizeof path, "sound\\tarvox\\747\\startcrew\\%s", file);
  frame::sound::play(path);
}
void toggle_push() { frame::key_event(kPushback); }
bool grounded() { return on_ground.value() == 1.0; }
bool accent_known() { return frame::accent::known(region); }

void first_straight() {
  if (S.released == 1) ++S.released_count;
  if (S.released_count > 70 && S.tug_played == 0) {
    say_plain("tug.wav");
    S.tug_played = 1;
  }
  if (S.released_count > 90 && S.push_started == 0) {
    toggle_push();
    S.push_started = 1;
  }
  if (S.released_count > static_cast<int64_t>(S.distance) + 252) {
    toggle_push();
    S.released = S.released_count = S.tug_played = S.push_started = 0;
    say_plain("pb.wav");
    S.turn_wait = 1;
  }
}

void turn_wait() {
  if (S.turn_wait == 1) ++S.turn_wait_count;
  if (S.turn_wait_count > 15 && grounded()) {
    toggle_push();
    if (S.tail == kRight) frame::key_event(kTailRight);
    if (S.tail == kLeft) frame::key_event(kTailLeft);
    S.turn_wait = S.turn_wait_count = 0;
    S.turning = 1;
    say_plain("pb.wav");
  }
}

void turning() {
  if (S.turning == 1) ++S.turning_count;
  if (S.turning_count > 18 && static_cast<float>(S.heading) == S.target) {
    toggle_push();
    S.turning = S.turning_count = 0;
    S.final_straight = 1;
  }
}

void final_straight() {
  if (S.final_straight == 1) ++S.final_count;
  if (S.final_count > 10 && S.final_started == 0) {
    toggle_push();
    say_plain("pb.wav");
    S.final_started = 1;
  }
  if (S.final_count > 200) {
    toggle_push();
    S.final_straight = S.final_count = S.final_started = 0;
    S.complete = 1;
    say_plain("pb.wav");
  }
}

void brakes_request() {
  if (S.complete == 1) ++S.complete_count;
  if (S.complete_count > 30 && grounded() && S.pb5_played == 0) {
    say("pb5.wav");
    S.pb5_played = 1;
  }
}

void closing_call() {
  if (S.complete != 1 || brakes.value() == 0.0 || !accent_known() || !grounded()) return;
  if (S.window_open == 1 && S.tail != kRight)
    say("pb8left.wav");
  else if (S.window_open == 1)
    say("pb8right.wav");
  else
    say("uncouple.wav");
  S.complete = S.complete_count = S.pb5_played = 0;
  S.freeze = 0;
}

void brake_release() {
  if (brakes.value() == 0.0 && S.freeze == 1 && S.release_played == 0 && accent_known()) {
    say("breleased.wav");
    S.release_played = 1;
    S.released = 1;
  }
}

void pin_call() {
  if (S.pin_armed == 0 && checklist == kEngineStartPhase && dial.value() == 40.0 &&
      groundside == 1)
    S.pin_armed = 1;
  if (S.pin_armed == 1 && S.pin_played == 0) {
    ++S.pin_count;
    if (S.pin_count > 370 && grounded()) {
      say_plain("pin.wav");
      S.pin_played = 1;
    }
  }
}

// The farewell exists in the American accent only.
void american_farewell() {
  if (checklist == kEngineStartPhase && dial.value() == 40.0 && region == 0 && grounded() &&
      S.farewell_played == 0) {
    frame::sound::play(S.tail != kRight ? "sound\\tarvox\\747\\startcrew\\us\\upb8left.wav"
                                        : "sound\\tarvox\\747\\startcrew\\us\\upb8right.wav");
    S.farewell_played = 1;
  }
}

// While the engines come up to speed the crew closes with the start clearance instead of a plain
// uncouple: the window opens 320 ticks after the engine values meet and lasts 80 ticks.
void engine_start_window() {
  double t625 = engine_625.value(), t663 = engine_663.value();
  if (t625 > t663 - 1.0 && t663 > 25.0 && S.window_armed == 1) {
    S.window_armed = 0;
    S.window_count = 1;
  } else if (S.window_count > 0 && S.window_count <= 400) {
    ++S.window_count;
  }
  S.window_open = S.window_count >= 321 && S.window_count <= 400 ? 1 : 0;
  if (t625 < 5.0) S.window_armed = 1;
}

// The pushback sequencer: keeps itself hidden and prints nothing.
double GAUGE_CALL sequencer(ElementHeader *e) {
  frame::hide(e);
  S.heading = heading.whole();
  first_straight();
  turn_wait();
  turning();
  final_straight();
  brakes_request();
  closing_call();
  brake_release();
  pin_call();
  american_farewell();
  engine_start_window();
  return 0;
}

double GAUGE_CALL distance_box(ElementHeader *e) {
  (void)lighton.get();  // read as the panel always has; it shows nothing different
  frame::write_whole(e, S.distance / kDistanceStep);
  frame::set_lit(e, true);
  return 0;
}

// The target heading follows the aircraft until the crew is called; a turn past north wraps
// into 0 to 359.
double GAUGE_CALL tail_box(ElementHeader *e) {
  static const char *const kNames[] = {"RIGHT", "STR", "LEFT"};
  if (S.tail >= kRight && S.tail <= kLeft) frame::write_text(e, "%s", kNames[S.tail]);
  if (S.freeze == 0) {
    if (S.tail == kLeft) {
      S.computed = static_cast<float>(S.heading + S.angle);
      if (S.computed > 359) S.target = S.computed - 360;
      if (S.computed < 360) S.target = S.computed;
    } else if (S.tail == kStraight) {
      S.target = static_cast<float>(S.heading);
    } else if (S.tail == kRight) {
      S.computed = static_cast<float>(S.heading - S.angle);
      if (S.computed < 0) S.target = S.computed + 360;
      if (S.computed > -1) S.target = S.computed;
    }
  }
  groundside = S.tail == kRight ? 1 : 0;
  frame::set_lit(e, true);
  return 0;
}

double GAUGE_CALL angle_box(ElementHeader *e) {
  frame::write_whole(e, S.angle);
  frame::set_lit(e, true);
  return 0;
}

// The ground crew's word in the middle of the push, in the segment picked at the call: below 20
// the turn wait, below 40 the turn, else the final straight.
double GAUGE_CALL midpush_call(ElementHeader *e) {
  frame::hide(e);
  if (((S.turn_wait == 1 && S.selector == 0) || (S.turning == 1 && S.selector == 1) ||
       (S.final_straight == 1 && S.selector == 2)) &&
      S.midpush_triggered == 0)
    S.midpush_triggered = 1;
  S.selector = S.captured < 20 ? 0 : S.captured < 40 ? 1 : 2;
  if (S.midpush_triggered == 1 && S.pb3_played == 0) {
    say("pb3.wav");
    S.pb3_played = 1;
  }
  frame::write_text(e, "%.2f", frame::value_of(e));
  return 0;
}

void reset() {
  S = State{};
  S.distance = 252;
  S.tail = kLeft;
  S.angle = kAngleMax;
}

int32_t GAUGE_CALL contact_ground(gauge::Point *, uint32_t) {
  say("pb2.wav");
  S.captured = chance.whole();
  S.freeze = 1;
  frame::close_panel_window(kWindow);
  return 0;
}

int32_t GAUGE_CALL distance_stepper(gauge::Point *, uint32_t event) {
  if (event == gauge::kRightPress && S.distance <= kDistanceMax) S.distance += kDistanceStep;
  if (event == gauge::kLeftPress && S.distance >= kDistanceStep) S.distance -= kDistanceStep;
  return 0;
}

int32_t GAUGE_CALL tail_stepper(gauge::Point *, uint32_t event) {
  if (event == gauge::kLeftPress && S.tail > kRight) --S.tail;
  if (event == gauge::kRightPress && S.tail < kLeft) ++S.tail;
  return 0;
}

int32_t GAUGE_CALL angle_stepper(gauge::Point *, uint32_t event) {
  if (event == gauge::kLeftPress && S.angle >= kAngleStep) S.angle -= kAngleStep;
  if (event == gauge::kRightPress && S.angle < kAngleMax) S.angle += kAngleStep;
  return 0;
}

const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1200),
    frame::logic(77, 26, 40, sequencer),
    frame::value_box(74, 68, 80, 14, distance_box),
    frame::value_box(74, 96, 80, 14, tail_box),
    frame::value_box(74, 123, 80, 14, angle_box),
    frame::logic(162, 33, 20, midpush_call),
};

constexpr uint32_t kStepper = gauge::kLeftPress | gauge::kRightPress | gauge::kRepeat;
const frame::SpotSpec kSpots[] = {
    {21, 27, 35, 31, gauge::kLeftPress, contact_ground},
    {68, 63, 90, 20, kStepper, distance_stepper},
    {68, 92, 90, 21, kStepper, tail_stepper},
    {68, 121, 89, 20, kStepper, angle_stepper},
    {149, 1, 28, 24, gauge::kLeftPress, frame::close_window<kWindow>},
};

const frame::Plugin kPlugin = {
    "groundops", kChain, frame::count(kChain), kSpots,   frame::count(kSpots),
    kCrew,       frame::count(kCrew), kTokens, frame::count(kTokens), &lightson,
    nullptr,     nullptr, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
