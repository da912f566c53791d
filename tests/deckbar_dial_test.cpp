// The command dial, its wind-back and the small indicators of the control bar.
#include <cmath>

#include "tests/support/deckbar_bar.h"

namespace deckbar_test {
namespace {

using DeckbarDialTest = Bar;

struct WindDownCase {
  double start;
  std::vector<int64_t> downs;  // ticks after the press
};

// A phase button pressed with the dial off zero winds it back one step every 4 ticks.
TEST_F(DeckbarDialTest, WindsDownOneStepEveryFourTicks) {
  const WindDownCase cases[] = {
      {10, {4}},
      {30, {4, 8, 12}},
      {50, {4, 8, 12, 16, 20}},
  };
  for (const auto &c : cases) {
    SetUp();
    start_phase(kPF);
    set_dial(c.start);
    host().run(1);  // the preflight takes the dial as its command
    press(kBTX);     // a new phase: the dial must come back
    const int64_t pressed = host().tick();
    host().run(40);
    std::vector<int64_t> after;
    for (int64_t t : key_ticks(kDialDown)) after.push_back(t - pressed);
    EXPECT_EQ(after, c.downs) << "dial at " << c.start;
    EXPECT_TRUE(key_ticks(kDialUp).empty());
    EXPECT_EQ(host().token(kDial), 0);
    EXPECT_TRUE(sounds().empty()) << "the new phase must not act on the old command";
  }
}

// The request clears on the first tick the dial reads 0: a command dialled on the very next
// tick is taken at once. BS starts its phase without asking for the dial to come back, so only
// the request of the approach checklist's end is in play.
TEST_F(DeckbarDialTest, RequestClearsOnTheTickTheDialReadsZero) {
  start_phase(kAPP);
  dial(10);
  set_dial(20);
  host().run(1);  // the last item ends the approach checklist with the dial at 20
  ASSERT_EQ(crew("checklist"), 0);
  const int64_t ended = host().tick();
  host().run(8);
  ASSERT_EQ(key_ticks(kDialDown), (std::vector<int64_t>{ended + 4, ended + 8}));
  ASSERT_EQ(host().token(kDial), 0);
  host().run(1);  // the dial reads 0: request cleared
  press(kBS);
  host().journal().clear();
  dial(10, 1);  // the dial runs before the before-start rows in the chain
  EXPECT_EQ(sounds(), std::vector<std::string>{voice("bs\\1.wav")});
  EXPECT_TRUE(key_ticks(kDialDown).empty());
}

// Below zero the bar sends a single step up and then waits for the captain.
TEST_F(DeckbarDialTest, SingleStepUpBelowZero) {
  start_phase(kPF);
  set_dial(-20);
  host().run(1);
  press(kBTX);
  const int64_t pressed = host().tick();
  host().run(30);
  EXPECT_EQ(key_ticks(kDialUp), std::vector<int64_t>{pressed + 1});
  EXPECT_TRUE(key_ticks(kDialDown).empty());
  EXPECT_EQ(host().token(kDial), -10);
  // The request is still pending: a dialled 10 is wound back, never taken as a command.
  dial(10, 10);
  EXPECT_EQ(key_ticks(kDialDown).size(), 1u);
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(key_ticks(kDialUp).size(), 1u);
}

// A dial standing off the 10-step grid never settles: down, down, the single up, down, and
// then it rests below zero with the request pending.
TEST_F(DeckbarDialTest, OffGridValueNeverSettles) {
  set_dial(15);
  host().run(1);  // no phase runs: the bar asks for the dial to come back
  const int64_t first = host().tick();
  host().run(40);
  EXPECT_EQ(key_ticks(kDialDown), (std::vector<int64_t>{first + 3, first + 7, first + 11}));
  EXPECT_EQ(key_ticks(kDialUp), std::vector<int64_t>{first + 8});
  EXPECT_EQ(host().token(kDial), -5);
  EXPECT_FALSE(bar().hidden(kWaitIndicator));
}

struct TruncationCase {
  double dial;
  bool reads_first_item;
};

// The command is the dial truncated toward zero; a flow acts on the value, not on the step.
TEST_F(DeckbarDialTest, CommandIsTheDialTruncatedTowardZero) {
  const TruncationCase cases[] = {
      {10.0, true}, {10.9, true}, {9.99, false}, {11.0, false}, {19.9, false},
  };
  for (const auto &c : cases) {
    SetUp();
    start_phase(kBTX);
    dial(c.dial);
    EXPECT_EQ(!sounds().empty(), c.reads_first_item) << "dial " << c.dial;
  }
}

TEST_F(DeckbarDialTest, NegativeFractionGivesCommandZero) {
  start_phase(kBTX);
  dial(-0.5, 20);  // command 0: no request is raised while a phase runs
  EXPECT_TRUE(key_ticks(kDialUp).empty());
  dial(10);
  EXPECT_EQ(sounds(), std::vector<std::string>{voice("bt\\1.wav")});
}

struct WaitCase {
  int32_t mode;
  int32_t checklist;
  double dial;
  bool shown;
};

TEST_F(DeckbarDialTest, WaitShowsOnlyWhileNoPhaseRunsAndTheDialIsOff) {
  const WaitCase cases[] = {
      {1000, 0, 30, true},  {1000, 0, -10, true}, {1000, 0, 0, false},
      {1000, 1000, 30, false}, {0, 0, 30, false},
  };
  for (const auto &c : cases) {
    SetUp();
    set("mode", c.mode);
    set("checklist", c.checklist);
    set_dial(c.dial);
    host().run(1);
    EXPECT_EQ(!bar().hidden(kWaitIndicator), c.shown)
        << "mode " << c.mode << " checklist " << c.checklist << " dial " << c.dial;
    if (c.shown) {
      EXPECT_EQ(bar().text(kWaitIndicator), "WAIT");
    }
  }
}

TEST_F(DeckbarDialTest, WaitHidesOnTheTickTheDialReadsZero) {
  set_dial(20);
  for (int i = 0; i < 20 && host().token(kDial) != 0; ++i) {
    host().run(1);
    EXPECT_FALSE(bar().hidden(kWaitIndicator));
  }
  ASSERT_EQ(host().token(kDial), 0);
  host().run(1);
  EXPECT_TRUE(bar().hidden(kWaitIndicator));
}

TEST_F(DeckbarDialTest, GoAroundIndicatorFollowsThePhase) {
  const struct {
    int32_t checklist;
    const char *text;  // nullptr: hidden
  } cases[] = {{77, "W"}, {87, "M"}, {0, nullptr}, {12000, nullptr}, {77, "W"}};
  for (const auto &c : cases) {
    set("checklist", c.checklist);
    host().run(1);
    if (c.text) {
      EXPECT_FALSE(bar().hidden(kGoAroundIndicator)) << c.checklist;
      EXPECT_EQ(bar().text(kGoAroundIndicator), c.text);
    } else {
      EXPECT_TRUE(bar().hidden(kGoAroundIndicator)) << c.checklist;
    }
  }
}

TEST_F(DeckbarDialTest, TrimElementStaysHiddenAndWritesItsSetting) {
  host().set_token(783, 2.6);
  host().run(1);
  EXPECT_TRUE(bar().hidden(kTrimLogic));
  EXPECT_EQ(bar().text(kTrimLogic), "3");
  EXPECT_TRUE(bar().hidden(kDialLogic));
  EXPECT_TRUE(bar().hidden(kPreflightLogic));
  EXPECT_EQ(bar().text(kPreflightLogic), "0");
}

}  // namespace
}  // namespace deckbar_test
