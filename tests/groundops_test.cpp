// The ground crew's pushback through the real groundops.gau and the host's aircraft model: the
// steppers at their bounds, the whole pushback in each accent with turns across north, the
// closing calls by the engine-start window, the pin call and the American farewell, mode 0 and a
// restart without unloading.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/aircraft.h"
#include "tests/support/harness.h"
#include "tests/support/transcript.h"

namespace {

using host::Kind;
using Lines = std::vector<std::string>;

constexpr const char *kGround = "groundops";
constexpr int kWindow = 36000;
enum Spot { kContact, kDist, kTail, kAngle, kClose, kSpotCount };
enum Element { kSequencer = 2, kDistBox, kTailBox, kAngleBox, kMidPush };
constexpr const char *kAccents[] = {"us", "es", "uk", "fr", "de"};

class GroundOps : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};
  std::unique_ptr<host::Aircraft> plane;

  void SetUp() override {
    plane = std::make_unique<host::Aircraft>(h);
    plane->run_clock(false);  // token 5 is the test's
    h.set_token(81, 270);
    h.load(kGround);
    h.key_event(0x103CB, kWindow);
    h.run(2);
    h.journal().clear();
  }
  void left(int spot) {
    ASSERT_TRUE(h.press_spot(kGround, spot));
    h.release_spot(kGround, spot);
  }
  void right(int spot) {
    ASSERT_TRUE(h.right_press_spot(kGround, spot));
    h.right_release(kGround);
  }
  int64_t contact() {
    EXPECT_TRUE(h.press_spot(kGround, kContact));
    int64_t t = h.tick();
    h.release_spot(kGround, kContact);
    return t;
  }
  std::string text(int e) { return h.gauge(kGround).text(e); }
  Lines said(int64_t from) { return testing_support::transcript(h.journal(), kGround, from); }
  // Ticks of the crew's pushback toggles.
  std::vector<int64_t> toggles() {
    std::vector<int64_t> out;
    for (const auto &e : h.journal().of(Kind::KeyEvent))
      if (e.actor == kGround && e.a == 0x103B3) out.push_back(e.tick);
    return out;
  }
};

TEST_F(GroundOps, RecordsAreThoseOfThePushbackPanel) {
  auto &g = h.gauge(kGround);
  ASSERT_EQ(g.elements().size(), 7u);
  EXPECT_EQ(g.element(1)->kind, 3) << "the lit overlay";
  const int at[][2] = {{77, 26}, {74, 68}, {74, 96}, {74, 123}, {162, 33}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.element(kSequencer + i)->kind, 2);
    EXPECT_EQ(g.element(kSequencer + i)->x, at[i][0]);
    EXPECT_EQ(g.element(kSequencer + i)->y, at[i][1]);
  }
  const int boxes[kSpotCount][4] = {
      {21, 27, 35, 31}, {68, 63, 90, 20}, {68, 92, 90, 21}, {68, 121, 89, 20}, {149, 1, 28, 24}};
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), static_cast<size_t>(kSpotCount));
  for (int i = 0; i < kSpotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spots[i]->x, boxes[i][0]);
    EXPECT_EQ(spots[i]->y, boxes[i][1]);
    EXPECT_EQ(spots[i]->w, boxes[i][2]);
    EXPECT_EQ(spots[i]->h, boxes[i][3]);
    bool stepper = i == kDist || i == kTail || i == kAngle;
    EXPECT_EQ(spots[i]->mask, stepper ? 0xA0200000u : 0x20000000u);
    EXPECT_EQ(spots[i]->cursor, 5);
  }
  // Defaults from the first draw: 252 ticks (14 s), tail left, 90 degrees.
  EXPECT_EQ(text(kDistBox), "14");
  EXPECT_EQ(text(kTailBox), "LEFT");
  EXPECT_EQ(text(kAngleBox), "90");
  EXPECT_EQ(text(kMidPush), "0.00");
  EXPECT_EQ(text(kSequencer), "");
  EXPECT_TRUE(g.hidden(kSequencer));
  EXPECT_TRUE(g.hidden(kMidPush));
  for (int lights : {1, 0, 2}) {
    h.set_crew("lightson", lights);
    h.set_crew("lighton", lights);
    h.run(1);
    EXPECT_EQ(g.hidden(1), lights != 1) << lights;
    for (int e : {kDistBox, kTailBox, kAngleBox}) {
      EXPECT_TRUE(g.lit(e)) << "value boxes are lit whatever the lights, " << e;
      EXPECT_FALSE(g.hidden(e)) << e;
    }
  }
  EXPECT_TRUE(h.press_spot(kGround, kClose));
  EXPECT_EQ(said(h.tick()), Lines{"+0 close 36000"});
}

TEST_F(GroundOps, SteppersStopAtTheirBounds) {
  // DIST: 18 ticks a step, no upper bound, never below 0.
  for (int i = 0; i < 14; ++i) left(kDist);
  h.run(1);
  EXPECT_EQ(text(kDistBox), "0");
  left(kDist);
  h.run(1);
  EXPECT_EQ(text(kDistBox), "0") << "no step below 0";
  for (int i = 0; i < 100; ++i) right(kDist);
  h.run(1);
  EXPECT_EQ(text(kDistBox), "100");
  // ANGLE: 10 degrees a step, 0 to 90.
  right(kAngle);
  h.run(1);
  EXPECT_EQ(text(kAngleBox), "90");
  for (int i = 0; i < 10; ++i) left(kAngle);
  h.run(1);
  EXPECT_EQ(text(kAngleBox), "0");
  right(kAngle);
  h.run(1);
  EXPECT_EQ(text(kAngleBox), "10");
  // TAIL: left press toward RIGHT, right press toward LEFT; `groundside` 1 only for RIGHT.
  const struct {
    bool raise;
    const char *shows;
    int32_t groundside;
  } tail[] = {{true, "LEFT", 0}, {false, "STR", 0},  {false, "RIGHT", 1},
              {false, "RIGHT", 1}, {true, "STR", 0}, {true, "LEFT", 0}};
  for (const auto &c : tail) {
    c.raise ? right(kTail) : left(kTail);
    h.run(1);
    EXPECT_EQ(text(kTailBox), c.shows);
    EXPECT_EQ(h.crew("groundside"), c.groundside) << c.shows;
  }
  // A held stepper repeats every cycle.
  ASSERT_TRUE(h.press_spot(kGround, kAngle));
  h.run(20);
  h.release_spot(kGround, kAngle);
  h.run(1);
  EXPECT_EQ(text(kAngleBox), "0");
}

struct PushCase {
  int32_t region;
  int tail_clicks;     // left presses on TAIL from LEFT: 0 LEFT, 1 STR, 2 RIGHT
  int angle_down;      // left presses on ANGLE from 90
  double heading;      // at the call
  int target;          // the heading the turn stops on
  int chance;          // token 5 at the call: picks the segment of the mid-push call
};

class GroundOpsPush : public GroundOps, public ::testing::WithParamInterface<PushCase> {};

// The whole pushback, ticks counted from CONTACT GROUND; the captain releases the brakes ten
// ticks later and sets them again a little after the crew asks for them.
TEST_P(GroundOpsPush, CallsTogglesAndTurnToTheTarget) {
  const PushCase &c = GetParam();
  ASSERT_EQ(h.crew("mode"), 0) << "the ground crew works whatever the flight stage";
  h.set_crew("region", c.region);
  for (int i = 0; i < c.tail_clicks; ++i) left(kTail);
  for (int i = 0; i < c.angle_down; ++i) left(kAngle);
  h.run(1);  // a target worked out from the heading before: the call's must replace it
  h.set_token(81, c.heading);
  h.set_token(5, c.chance);
  h.run(1);
  int64_t t = contact();
  EXPECT_FALSE(h.windows().is_open(kWindow)) << "the panel closes itself";
  h.run(10);
  plane->set_parking_brake(false);
  // Long enough for a turn of 90 degrees at 1.8 a second, and the last straight push.
  while (h.tick() < t + 2000 && toggles().size() < 6) h.run(1);
  auto tog = toggles();
  ASSERT_EQ(tog.size(), 6u);
  int64_t turned = tog[3];  // the turn stops on the target
  EXPECT_EQ(static_cast<int>(h.token(81)), c.target) << "the model has stopped turning";
  EXPECT_GE(turned, t + 549) << "no sooner than the 19th tick of the turn";
  h.run(40);
  plane->set_parking_brake(true);
  h.run(5);
  EXPECT_EQ(static_cast<int>(h.token(81)), c.target);

  std::string accent = std::string("say startcrew\\") + kAccents[c.region] + "\\";
  std::string pb3 = accent + "pb3.wav";
  int sel = c.chance < 20 ? 0 : c.chance < 40 ? 1 : 2;
  auto at = [&](int64_t tick) { return "+" + std::to_string(tick - t) + " "; };
  int64_t turning = t + 531, final_end = turned + 200;
  Lines expected = {
      "+0 " + accent + "pb2.wav",
      "+0 close 36000",
      "+11 " + accent + "breleased.wav",
      "+82 say startcrew\\tug.wav",
      "+102 key 0x103B3=0",
      "+516 key 0x103B3=0",
      "+516 say startcrew\\pb.wav",
  };
  if (sel == 0) expected.push_back("+516 " + pb3);
  expected.push_back(at(turning) + "key 0x103B3=0");
  if (c.tail_clicks == 0) expected.push_back(at(turning) + "key 0x10002=0");
  if (c.tail_clicks == 2) expected.push_back(at(turning) + "key 0x10003=0");
  expected.push_back(at(turning) + "say startcrew\\pb.wav");
  if (sel == 1) expected.push_back(at(turning) + pb3);
  expected.push_back(at(turned) + "key 0x103B3=0");
  if (sel == 2) expected.push_back(at(turned) + pb3);
  expected.push_back(at(turned + 10) + "key 0x103B3=0");
  expected.push_back(at(turned + 10) + "say startcrew\\pb.wav");
  expected.push_back(at(final_end) + "key 0x103B3=0");
  expected.push_back(at(final_end) + "say startcrew\\pb.wav");
  expected.push_back(at(final_end + 30) + accent + "pb5.wav");
  expected.push_back(at(final_end + 41) + accent + "uncouple.wav");
  EXPECT_EQ(said(t), expected);
  // Once the call has closed, the target follows the aircraft again.
  EXPECT_EQ(h.crew("groundside"), c.tail_clicks == 2 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Accents, GroundOpsPush,
    ::testing::Values(PushCase{0, 0, 0, 350.4, 80, 5},   // left through north
                      PushCase{1, 2, 0, 20.9, 290, 25},  // right through north
                      PushCase{2, 1, 0, 359.5, 359, 45},  // straight: the heading at the call
                      PushCase{3, 0, 3, 300, 0, 19},      // left 60 onto north itself
                      PushCase{4, 2, 5, 45, 5, 40},       // right 40
                      PushCase{0, 2, 8, 0, 350, 39},      // right 10 from north
                      PushCase{1, 2, 5, 40, 0, 25}),      // right 40 onto north itself
    [](const ::testing::TestParamInfo<PushCase> &i) {
      return std::string(kAccents[i.param.region]) + "_" + std::to_string(i.index);
    });

TEST_F(GroundOps, TheTugPushesTheAircraftBackAlongItsHeading) {
  h.set_token(81, 90);
  for (int i = 0; i < 14; ++i) left(kDist);  // the shortest straight push: 162 ticks
  left(kTail);                               // straight
  h.run(1);
  int64_t t = contact();
  plane->set_parking_brake(false);
  while (h.tick() < t + 600 && toggles().size() < 1) h.run(1);
  h.run(5);
  EXPECT_EQ(h.token(832), 1.0) << "metres a second while pushed";
  while (h.tick() < t + 600 && toggles().size() < 2) h.run(1);
  auto tog = toggles();
  ASSERT_EQ(tog.size(), 2u);
  EXPECT_EQ(tog[1] - tog[0], 162);
  EXPECT_EQ(h.token(832), 0.0);
  EXPECT_NEAR(plane->pushed_metres(), 162.0 / 18, 0.1);
  EXPECT_NEAR(plane->position().east_m, -9.0, 0.1) << "pushed west, tail first";
  EXPECT_NEAR(plane->position().north_m, 0.0, 0.01);
}

// The closing call depends on the engine-start window: open from the 321st to the 400th tick
// after tokens 625 and 663 meet (armed while 625 is below 5). The call is worked out before the
// window's own count in each tick, so it sees the window one tick late.
TEST_F(GroundOps, ClosingCallByTheEngineStartWindowAndTail) {
  const struct {
    int tail_clicks;
    int brake_after;  // ticks after the engines meet
    const char *call;
  } cases[] = {{0, 330, "pb8left"},  {1, 330, "pb8left"},  {2, 330, "pb8right"},
               {2, 321, "uncouple"}, {0, 322, "pb8left"},  {2, 401, "pb8right"},
               {0, 402, "uncouple"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.tail_clicks << " " << c.brake_after);
    h.unload(kGround);
    h.set_token(625, 0);
    h.set_token(663, 0);
    h.load(kGround);
    h.key_event(0x103CB, kWindow);
    h.run(2);
    for (int i = 0; i < c.tail_clicks; ++i) left(kTail);
    for (int i = 0; i < 8; ++i) left(kAngle);  // a turn of 10 degrees
    h.run(1);
    int64_t t = contact();
    plane->set_parking_brake(false);
    while (h.tick() < t + 5000 && toggles().size() < 6) h.run(1);
    h.run(40);  // the crew asks for the brakes
    h.set_token(625, 29.5);
    h.set_token(663, 30);
    int64_t met = h.tick();
    h.run(c.brake_after - 1);
    plane->set_parking_brake(true);
    h.run(1);
    Lines l = said(met);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), "+" + std::to_string(c.brake_after) + " say startcrew\\us\\" +
                            c.call + ".wav");
    EXPECT_EQ(l.size(), 1u);
    h.journal().clear();
  }
}

TEST_F(GroundOps, BrakesAlreadySetWhenThePushEndsGiveTheClosingCallAtOnce) {
  left(kTail);  // straight
  h.run(1);     // the target is the one worked out on the last tick before the call
  int64_t t = contact();
  plane->set_parking_brake(false);
  while (h.tick() < t + 2000 && toggles().size() < 5) h.run(1);
  plane->set_parking_brake(true);
  h.run(300);
  Lines l = said(toggles().back());
  EXPECT_EQ(l, (Lines{"+0 key 0x103B3=0", "+0 say startcrew\\pb.wav",
                      "+0 say startcrew\\us\\uncouple.wav"}))
      << "no pb5";
}

// `region` outside 0 to 4: no accented call, and no push since the release call needs one.
TEST_F(GroundOps, AnUnknownRegionSilencesTheCrewAndNothingIsPushed) {
  for (int32_t region : {5, -1}) {
    h.set_crew("region", region);
    int64_t t = contact();
    plane->set_parking_brake(false);
    h.run(800);
    EXPECT_EQ(said(t), Lines{"+0 close 36000"}) << region;
    plane->set_parking_brake(true);
    h.run(1);
  }
}

// The release call is played once per load, so the pushback runs once; a restart without
// unloading keeps that, and only a new load pushes again.
TEST_F(GroundOps, OnePushbackPerLoadEvenAfterARestart) {
  left(kTail);
  int64_t t = contact();
  plane->set_parking_brake(false);
  while (h.tick() < t + 2000 && toggles().size() < 6) h.run(1);
  plane->set_parking_brake(true);
  h.run(5);
  h.restart(kGround);
  h.key_event(0x103CB, kWindow);
  h.run(2);
  EXPECT_EQ(text(kTailBox), "STR") << "the settings survive the restart";
  int64_t again = contact();
  plane->set_parking_brake(false);
  h.run(1000);
  EXPECT_EQ(said(again), (Lines{"+0 say startcrew\\us\\pb2.wav", "+0 close 36000"}));
  plane->set_parking_brake(true);
  h.unload(kGround);
  h.load(kGround);
  h.key_event(0x103CB, kWindow);
  h.run(2);
  int64_t fresh = contact();
  h.run(1);
  plane->set_parking_brake(false);  // the call came with the brakes set: released afterwards
  h.run(1);
  Lines l = said(fresh);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2], "+2 say startcrew\\us\\breleased.wav");
}

TEST_F(GroundOps, CallWithTheBrakesAlreadyReleasedStartsOnTheNextTick) {
  plane->set_parking_brake(false);
  h.run(5);
  int64_t t = contact();
  h.run(1);
  EXPECT_EQ(said(t), (Lines{"+0 say startcrew\\us\\pb2.wav", "+0 close 36000",
                            "+1 say startcrew\\us\\breleased.wav"}));
}

// Engine start phase with the dial at 40: the pin call 370 ticks after it is armed (tail pushed
// right), once per load; the American farewell at once, in the American accent only.
TEST_F(GroundOps, PinCallAndAmericanFarewell) {
  const struct {
    int32_t region;
    int tail_clicks;
    bool pin;
    const char *farewell;  // nullptr: none
  } cases[] = {{0, 2, true, "upb8right"}, {0, 0, false, "upb8left"}, {0, 1, false, "upb8left"},
               {3, 2, true, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.region << " " << c.tail_clicks);
    h.unload(kGround);
    h.set_crew("checklist", 0);
    h.set_token(615, 0);
    h.load(kGround);
    h.key_event(0x103CB, kWindow);
    h.run(2);
    h.set_crew("region", c.region);
    for (int i = 0; i < c.tail_clicks; ++i) left(kTail);
    h.run(2);
    h.journal().clear();
    h.set_crew("checklist", 6000);
    h.set_token(615, 40);
    int64_t t = h.tick();
    h.set_token(60, 0);  // in the air nobody speaks; the counter runs on
    h.run(400);
    h.set_token(60, 1);
    h.run(400);
    Lines expected;
    if (c.farewell) expected.push_back("+401 say startcrew\\us\\" + std::string(c.farewell) + ".wav");
    if (c.pin) expected.push_back("+401 say startcrew\\pin.wav");
    if (c.farewell && c.pin) std::swap(expected[0], expected[1]);  // the pin rule runs first
    EXPECT_EQ(said(t), expected);
  }
}

// On the ground all along, the pin call comes on the 371st tick of its counter, which starts on
// the tick it is armed.
TEST_F(GroundOps, ThePinCallOnTheTickItsCounterPasses370) {
  h.set_crew("region", 0);
  left(kTail);
  left(kTail);  // RIGHT: the hand signals on the right, the pin shown on that side
  h.run(2);
  h.journal().clear();
  h.set_crew("checklist", 6000);
  h.set_token(615, 40);
  int64_t t = h.tick();
  h.run(400);
  Lines pin;
  for (const auto &l : said(t))
    if (l.find("pin.wav") != std::string::npos) pin.push_back(l);
  EXPECT_EQ(pin, Lines{"+371 say startcrew\\pin.wav"});
}

}  // namespace
