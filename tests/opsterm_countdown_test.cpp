// The countdown to blocks off through the real opsterm.gau: the start button and its states,
// the clock, the minute-down spot, starts while the dial is off zero and skipped events.
#include "tests/opsterm_fixture.h"

namespace {

using namespace opsterm_test;
using host::Kind;

// The effects without their ticks, sorted.
std::vector<std::string> whats_of(const std::vector<Line> &lines) {
  std::vector<std::string> out;
  for (const auto &l : lines) out.push_back(l.what);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(Opsterm, ButtonShowsWaitOrStartByTheDialAndTheLitImagesWithTheLights) {
  struct Case { double dial; int32_t lights; int image; };
  const Case cases[] = {
      {10, 0, kWait}, {0, 0, kStart}, {10, 1, kWait + 6}, {0, 1, kStart + 6}, {-10, 0, kWait},
  };
  for (const Case &c : cases) {
    h.set_token(kDial, c.dial);
    h.set_crew("lightson", c.lights);
    h.run(1);
    EXPECT_EQ(image(), c.image) << c.dial << " " << c.lights;
    EXPECT_TRUE(g().lit(kButton));
  }
  // Any other light setting leaves the image as it was: the lit START stays on show while
  // the state turns to WAIT.
  h.set_crew("lightson", 1);
  h.set_token(kDial, 0);
  h.run(1);
  h.set_crew("lightson", 2);
  h.set_token(kDial, 10);
  h.run(3);
  EXPECT_EQ(image(), kStart + 6);
  h.set_crew("lightson", 0);
  h.run(1);
  EXPECT_EQ(image(), kWait);
}

TEST_F(Opsterm, StartAcceptedAtOnceWithTheDialAtZero) {
  start();
  EXPECT_EQ(h.crew("mode"), 0) << "accepted at the next tick";
  h.run(1);
  EXPECT_EQ(h.crew("mode"), 1000);
  EXPECT_EQ(count_sound("misc\\start.wav"), 1);
  // Shift+Ctrl+A: all keys down in order, then up in reverse order, in one tick.
  auto strokes = h.journal().of(Kind::Keystroke);
  ASSERT_EQ(strokes.size(), 6u);
  const int64_t expected[6][2] = {{0x10, 0}, {0x11, 0}, {'A', 0}, {'A', 2}, {0x11, 2}, {0x10, 2}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(strokes[i].a, expected[i][0]);
    EXPECT_EQ(strokes[i].b, expected[i][1]);
    EXPECT_EQ(strokes[i].tick, h.tick());
  }
  EXPECT_EQ(text(kSkipEvents), "--------");
  EXPECT_EQ(image(), kStart) << "the button state is worked out before the start in a tick";
  h.run(1);
  EXPECT_EQ(image(), kPause);
  h.run(2000);
  EXPECT_EQ(count_sound("misc\\start.wav"), 1);
  EXPECT_EQ(h.crew("mode"), 1000);
}

TEST_F(Opsterm, ClockCountsOneMinuteIn1080TicksOnTheGround) {
  start();
  h.run(kTicksPerMinute - 1);
  EXPECT_EQ(h.crew("timeremain"), 45);
  h.run(1);
  EXPECT_EQ(h.crew("timeremain"), 44);
  h.run(kTicksPerMinute);
  EXPECT_EQ(h.crew("timeremain"), 43);

  // A click pauses and the next continues; the clock keeps its seconds while paused.
  h.run(500);
  start();
  h.run(1);
  EXPECT_EQ(image(), kContinue);
  h.run(3000);
  EXPECT_EQ(h.crew("timeremain"), 43);
  start();
  h.run(1);
  EXPECT_EQ(image(), kPause);
  h.run(kTicksPerMinute - 502 - 1);
  EXPECT_EQ(h.crew("timeremain"), 43);
  h.run(1);
  EXPECT_EQ(h.crew("timeremain"), 42);
}

TEST_F(Opsterm, LeavingTheGroundStopsTheClockForGood) {
  start();
  h.run(100);
  h.set_token(kOnGround, 0);
  h.run(2);
  EXPECT_EQ(image(), kContinue);
  h.set_token(kOnGround, 1);
  h.run(3 * kTicksPerMinute);
  EXPECT_EQ(h.crew("timeremain"), 45) << "back on the ground the clock waits for a click";
  EXPECT_EQ(image(), kContinue);
}

TEST_F(Opsterm, CountdownEndsAtZeroAndTheButtonReadsContinue) {
  h.set_crew("timeremain", 2);
  start();
  h.run(1);
  EXPECT_EQ(image(), kBlank) << "blank in the last two minutes";
  h.run(2 * kTicksPerMinute);
  EXPECT_EQ(h.crew("timeremain"), 0);
  h.run(5 * kTicksPerMinute);
  EXPECT_EQ(h.crew("timeremain"), 0);
  // The clock has stopped; the button rules then show CONTINUE, and a click restarts
  // nothing.
  EXPECT_EQ(image(), kContinue);
  start();
  h.run(kTicksPerMinute + 10);
  EXPECT_EQ(h.crew("timeremain"), 0);
}

// A click in the last two minutes blanks the button by itself: with the dial off zero no crew
// is started, no rule matches a running clock, and the blank stays until the dial comes back.
TEST_F(Opsterm, StartClickInTheLastTwoMinutesBlanksTheButton) {
  h.set_crew("timeremain", 2);
  h.set_token(kDial, 10);
  h.run(1);
  ASSERT_EQ(image(), kWait);
  start();
  h.run(5);
  EXPECT_EQ(h.crew("mode"), 0);
  EXPECT_EQ(image(), kBlank);
  start();  // paused again: the rules answer once more
  h.run(1);
  EXPECT_EQ(image(), kWait);
}

TEST_F(Opsterm, MinuteDownSpotWorksOnlyOnceTheCrewIsStarted) {
  left(kMinuteDown);
  EXPECT_EQ(h.crew("timeremain"), 45) << "no flight started";
  h.set_token(kDial, 10);  // the start waits, the minutes stay
  start();
  h.run(1);
  left(kMinuteDown);
  EXPECT_EQ(h.crew("timeremain"), 45);
  h.set_token(kDial, 0);
  h.run(1);
  left(kMinuteDown);
  EXPECT_EQ(h.crew("timeremain"), 44);
  h.set_crew("timeremain", 1);
  left(kMinuteDown);
  EXPECT_EQ(h.crew("timeremain"), 0);
  left(kMinuteDown);
  EXPECT_EQ(h.crew("timeremain"), 0);
}

TEST_F(Opsterm, HoldingMinuteDownRunsTheEventsThroughEachAtMostOnce) {
  start();
  h.run(1);
  h.press_spot("opsterm", kMinuteDown - 1);
  h.run(60);
  h.release_spot("opsterm", kMinuteDown - 1);
  EXPECT_EQ(h.crew("timeremain"), 0);
  h.run(2000);
  // Events without the silence condition all happen, once.
  for (const char *keys : {"Shift+Ctrl+A", "Shift+Ctrl+B", "Tab+Ctrl+O", "Shift+Ctrl+D",
                           "Shift+Ctrl+E", "Shift+Ctrl+F"}) {
    int n = 0;
    for (const auto &l : effects(h.journal()))
      if (l.what == std::string("keys ") + keys) ++n;
    EXPECT_EQ(n, 1) << keys;
  }
  EXPECT_EQ(count_sound("fo\\fooxygentest.wav"), 1);
  EXPECT_EQ(count_key(kCallAnswered, 0), 1);
  EXPECT_EQ(count_key(kOpenWindow, 46000), 1) << "cabin call 1 only: the others need silence";
  // Nothing happens twice.
  std::map<std::string, int> seen;
  for (const auto &l : effects(h.journal())) ++seen[l.what];
  for (const auto &[what, n] : seen)
    if (what.rfind("crew", 0) != 0) {
      EXPECT_EQ(n, 1) << what;
    }
}

struct RollCase {
  double roll;
  int32_t bird;
  int32_t scenario;  // seen as the cabin problem
};

void PrintTo(const RollCase &c, std::ostream *out) { *out << "roll " << c.roll; }

class Rolls : public Opsterm, public ::testing::WithParamInterface<RollCase> {};

TEST_P(Rolls, PickTheBirdAndTheScenario) {
  const RollCase &c = GetParam();
  start(c.roll);
  h.run(1);
  EXPECT_EQ(h.crew("bird"), c.bird);
  // The cabin problem shows the scenario; with none, a neutral roll brings no problem.
  h.set_token(kChance, 0);
  h.set_crew("timeremain", 23);
  h.run(1);
  EXPECT_EQ(h.crew("faproblem"), c.scenario);
}

// 2 is listed for scenarios 2 and 3; the later row wins.
INSTANTIATE_TEST_SUITE_P(StartButton, Rolls,
                         ::testing::Values(RollCase{2, 0, 3}, RollCase{13, 1, 0},
                                           RollCase{34, 1, 0}, RollCase{15, 0, 1},
                                           RollCase{24, 0, 1}, RollCase{37, 0, 1},
                                           RollCase{45, 0, 2}, RollCase{51, 0, 2},
                                           RollCase{23, 0, 3}, RollCase{49, 0, 3},
                                           RollCase{7, 0, 0}));

struct ProblemCase {
  double first_roll;  // the chance token at the first tick with 23 minutes left
  double later_roll;  // and from the next tick on
  int32_t problem;
};

void PrintTo(const ProblemCase &c, std::ostream *out) {
  *out << "rolls " << c.first_roll << " then " << c.later_roll;
}

class ChanceProblems : public Opsterm, public ::testing::WithParamInterface<ProblemCase> {};

// Without a scenario the cabin problem comes by chance, decided at the first tick it is due.
TEST_P(ChanceProblems, ComeFromTheRollAtTheFirstTickDue) {
  const ProblemCase &c = GetParam();
  start(7);  // scenario 0
  h.run(1);
  h.set_token(kChance, c.first_roll);
  h.set_crew("timeremain", 23);
  h.run(1);
  const int64_t due = h.tick();
  h.set_token(kChance, c.later_roll);
  h.run(100);
  EXPECT_EQ(h.crew("faproblem"), c.problem);
  EXPECT_EQ(count_sound("fa\\chime.wav"), c.problem != 0 ? 1 : 0);
  int cabin_windows = 0;  // cabin call 1's own window comes 45 ticks later
  for (const auto &l : effects(h.journal()))
    if (l.tick == due && l.what == "key 0x103CB 46000") ++cabin_windows;
  EXPECT_EQ(cabin_windows, c.problem != 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(CabinProblem, ChanceProblems,
                         ::testing::Values(ProblemCase{31, 0, 4}, ProblemCase{39, 0, 5},
                                           ProblemCase{2, 0, 6}, ProblemCase{49, 0, 7},
                                           ProblemCase{59, 0, 8}, ProblemCase{30, 31, 0},
                                           ProblemCase{0, 59, 0}));

TEST_F(Opsterm, ScenarioIsFixedOnceTheStartIsAcceptedButTheBirdIsRolledAtEveryClick) {
  start(15);
  h.run(1);
  start(13);  // pause, and a bird
  EXPECT_EQ(h.crew("bird"), 1);
  start(45);  // continue; the scenario stays 1
  EXPECT_EQ(h.crew("bird"), 0);
  h.set_token(kChance, 0);
  h.set_crew("timeremain", 23);
  h.run(1);
  EXPECT_EQ(h.crew("faproblem"), 1);
}

TEST_F(Opsterm, ScenarioCanStillChangeWhileTheStartWaitsForTheDial) {
  h.set_token(kDial, 20);
  start(15);
  start(45);
  start(2);
  h.set_token(kDial, 0);
  h.run(1);
  h.set_token(kChance, 0);
  h.set_crew("timeremain", 23);
  h.run(1);
  EXPECT_EQ(h.crew("faproblem"), 3);
}

TEST_F(Opsterm, StartWhileTheDialIsOffZeroWaitsForIt) {
  h.set_crew("timeremain", 24);
  h.set_token(kDial, 10);
  start(49);  // scenario 3
  h.run(1);
  EXPECT_EQ(image(), kWait) << "no rule matches a running clock with no crew started";
  h.run(kTicksPerMinute);
  EXPECT_EQ(h.crew("timeremain"), 23) << "the clock runs on the ground";
  EXPECT_EQ(h.crew("mode"), 0);
  // Only the cabin problem, which needs no started crew, has come.
  EXPECT_EQ(whats_of(effects(h.journal())),
            (std::vector<std::string>{"crew faproblem=3", "key 0x103CB 46000",
                                      "voice " + voice("fa\\chime.wav")}));

  h.run(200);
  h.set_token(kDial, 0);
  h.run(1);
  const int64_t accepted = h.tick();
  EXPECT_EQ(h.crew("mode"), 1000);
  // Everything due by then comes in the tick of the start, each once.
  std::vector<std::string> now;
  for (const auto &l : effects(h.journal()))
    if (l.tick == accepted) now.push_back(l.what);
  std::sort(now.begin(), now.end());
  std::vector<std::string> due = {
      "crew mode=1000",
      "voice " + voice("misc\\start.wav"),
      "keys Shift+Ctrl+A",
      "voice " + voice("fo\\walkaround.wav"),
      "voice " + voice("fo\\walkcomplete.wav"),
      "keys Shift+Ctrl+B",
      "keys Tab+Ctrl+O",
      "keys Shift+Ctrl+D",
      "voice " + voice("fo\\maintlog.wav"),
      "crew acarsmsg=1",
      "crew radio=3",
      "voice " + voice("misc\\printersound.wav"),
  };
  std::sort(due.begin(), due.end());
  EXPECT_EQ(now, due);
  h.run(46);
  EXPECT_EQ(h.crew("intercom"), 1);
  EXPECT_EQ(count_sound("misc\\fachime.wav"), 1);
}

TEST_F(Opsterm, SkippedEventsEndTheCountdownAtTheStart) {
  h.set_crew("startstate", 1);
  h.run(1);
  EXPECT_EQ(text(kSkipEvents), "Yes");
  start(49);
  h.run(1);
  EXPECT_EQ(h.crew("mode"), 1000);
  EXPECT_EQ(h.crew("timeremain"), 0);
  h.run(1);
  EXPECT_EQ(text(kSkipEvents), "--------");
  EXPECT_EQ(text(kTimeToBlocksOff), "+0");
  h.run(50 * kTicksPerMinute);
  EXPECT_EQ(whats_of(effects(h.journal())),
            (std::vector<std::string>{"crew mode=1000", "voice " + voice("misc\\start.wav")}));
  EXPECT_EQ(image(), kContinue);
}

}  // namespace
