// The landing roll calls, the first officer's after-landing flow that ends the landing phase
// with `mode` 10000, and the trim setter it starts.
#include <string>
#include <vector>

#include "host/aircraft.h"
#include "tests/support/deckbar_bar.h"
#include "tests/support/transcript.h"

namespace deckbar_test {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kOnGround = 60, kAirspeed = 61, kSpeedbrake = 326, kTaxiCondition = 325,
                   kAltitude = 74, kHeightM = 614, kTrim = 783;

class DeckbarAfterLandingTest : public Bar {
 protected:
  void SetUp() override {
    Bar::SetUp();
    host_->set_crew("mode", 4000);  // the duties keep quiet
    host_->set_crew("da", -1000);   // and so do the minimums
    host_->set_token(kAltitude, 30000);
    host_->set_token(kHeightM, 9000);
    host_->set_token(kTrim, 0.0555);  // in the band: the setter has nothing to do
    host_->run(1);
    start_phase(kLDG);
    host_->set_token(kAltitude, 0);
    host_->set_token(kHeightM, 0);
    host_->set_token(kOnGround, 1);
    host_->set_token(kAirspeed, 140);
    host_->run(1);
    host_->journal().clear();
  }
  int64_t mark() { return host().tick() + 1; }
  Lines since(int64_t from, bool crew_writes = false) {
    return testing_support::transcript(host().journal(), "deckbar", from, crew_writes);
  }
  // Slows to taxi speed: the flow starts on the next tick. Returns that tick.
  int64_t slow_to_taxi() {
    host().set_token(kAirspeed, 20);
    return mark();
  }
};

TEST_F(DeckbarAfterLandingTest, RollCallsAtTheirBoundaries) {
  const struct {
    double speed, speedbrake, on_ground;
    const char *call;
  } cases[] = {
      {100, 0, 1, nullptr},  {99.9, 0, 1, "ldg\\nospeedbrake.wav"},
      {90.1, 0, 1, "ldg\\nospeedbrake.wav"}, {90, 0, 1, nullptr},
      {95, 1, 1, nullptr},   {95, 0, 0, nullptr},
      {70, 0, 1, nullptr},   {69.9, 0, 1, "ldg\\70knots.wav"},
      {60.1, 0, 1, "ldg\\70knots.wav"}, {60, 0, 1, nullptr},
      {65, 0, 0, nullptr},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.speed);
    host().set_token(kSpeedbrake, c.speedbrake);
    host().set_token(kOnGround, c.on_ground);
    host().set_token(kAirspeed, c.speed);
    host().run(3);
    EXPECT_EQ(sounds(), c.call ? Lines{voice(c.call)} : Lines{});
  }
  // Each once.
  host().set_token(kAirspeed, 95);
  host().run(2);
  host().set_token(kAirspeed, 65);
  host().run(2);
  host().set_token(kAirspeed, 95);
  host().run(2);
  host().set_token(kAirspeed, 65);
  host().journal().clear();
  host().run(2);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(DeckbarAfterLandingTest, FlowStartsOnlyAtTaxiSpeedOnTheGround) {
  const struct {
    double speed, on_ground, condition;
    bool starts;
  } cases[] = {
      {30, 1, 0, false}, {29.9, 1, 0, true}, {1.1, 1, 0, true}, {1, 1, 0, false},
      {20, 0, 0, false}, {20, 1, 1, false},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.speed);
    host().set_token(kOnGround, c.on_ground);
    host().set_token(kTaxiCondition, c.condition);
    host().set_token(kAirspeed, c.speed);
    host().run(3);
    EXPECT_EQ(sounds(), c.starts ? Lines{voice("aldg\\1.wav")} : Lines{});
  }
}

Lines flow_lines(const Lines &flaps) {
  Lines l = {"+0 say aldg\\1.wav",
             "+60 open 23500",
             "+80 click left Tarvox Overhead 1268,1135",
             "+120 key 0x10026=0",
             "+150 close 23500"};
  l.insert(l.end(), flaps.begin(), flaps.end());
  Lines rest = {"+190 open 31500",
                "+210 click left Tarvox Radio Panel 568,327",
                "+210 click left Tarvox Radio Panel 568,327",
                "+210 click left Tarvox Radio Panel 568,327",
                "+230 keys Shift+Ctrl+F",
                "+250 close 31500",
                "+270 open 24",
                "+290 click right Overhead 368,486",
                "+290 click right Overhead 368,486",
                "+310 close 24",
                "+330 keys Tab+Ctrl+N",
                "+400 say facabin\\taxigate.wav",
                "+1300 say aldg\\2.wav"};
  l.insert(l.end(), rest.begin(), rest.end());
  return l;
}

// The whole flow to the tick, with the flaps brought up as far as the runway allows; its end
// hands the aircraft over to the shutdown with `mode` 10000.
TEST_F(DeckbarAfterLandingTest, FlowToTheTick) {
  const struct {
    int32_t contam, landingflap;
    Lines flaps;
  } cases[] = {
      {0, 0, {"+150 key 0x1003B=0"}},
      {0, 1, {"+150 key 0x1003B=0"}},
      {1, 0, {"+150 key 0x100DF=0", "+150 key 0x100DF=0"}},
      {1, 1, {"+150 key 0x100DF=0"}},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.contam * 10 + c.landingflap);
    set("contam", c.contam);
    set("landingflap", c.landingflap);
    set("fapa", 1);
    const int64_t t = slow_to_taxi();
    host().run(1299);
    EXPECT_EQ(crew("mode"), 4000);
    host().run(2);
    EXPECT_EQ(since(t), flow_lines(c.flaps));
    EXPECT_EQ(crew("mode"), 10000);
    EXPECT_EQ(crew("checklist"), 0);
    host().run(1);
    EXPECT_EQ(image(kLDGLamp), 0);
  }
}

// The flow runs to its end after the captain has moved on to another phase.
TEST_F(DeckbarAfterLandingTest, EndingWhileAnotherPhaseRuns) {
  set("fapa", 0);
  slow_to_taxi();
  host().run(500);
  press_and_run(kSH, 2);
  ASSERT_EQ(crew("checklist"), 15000);
  host().run(900);
  EXPECT_EQ(crew("checklist"), 0) << "the flow's end sets the phase to 0 whatever runs";
  EXPECT_EQ(crew("mode"), 10000);
  for (const auto &s : sounds()) EXPECT_NE(s, voice("facabin\\taxigate.wav"));
}

// The cabin announcement only while the counter is between 400 and 500.
TEST_F(DeckbarAfterLandingTest, TaxiAnnouncementWindow) {
  const struct {
    int fapa_at;  // ticks after the start when `fapa` becomes 1
    bool announced;
  } cases[] = {{0, true}, {450, true}, {499, false}, {520, false}};
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.fapa_at);
    set("fapa", 0);
    const int64_t t = slow_to_taxi();
    host().run(c.fapa_at);
    set("fapa", 1);
    host().run(700 - c.fapa_at);
    bool said = false;
    for (const auto &l : since(t)) said |= l.find("taxigate") != std::string::npos;
    EXPECT_EQ(said, c.announced);
  }
}

// A `contam` of 2 stops the flow with the crew overhead window open: it never ends.
TEST_F(DeckbarAfterLandingTest, UnknownRunwayStateStopsTheFlow) {
  set("contam", 2);
  const int64_t t = slow_to_taxi();
  host().run(2000);
  EXPECT_EQ(since(t).back(), "+120 key 0x10026=0");
  EXPECT_EQ(crew("mode"), 4000);
  EXPECT_EQ(crew("checklist"), 12000);
}

// The flow happens once per load, a restart without unloading included.
TEST_F(DeckbarAfterLandingTest, OncePerLoad) {
  slow_to_taxi();
  host().run(1400);
  ASSERT_EQ(crew("mode"), 10000);
  host().restart("deckbar");
  host().run(2);
  set("mode", 4000);
  start_phase(kLDG);
  host().set_token(kAirspeed, 95);
  host().run(2);
  host().set_token(kAirspeed, 65);
  host().run(2);
  host().set_token(kAirspeed, 20);
  host().journal().clear();
  host().run(1400);
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(crew("checklist"), 12000);
}

// The trim setter, started 170 ticks into the flow: one nudge every 4 ticks towards the band 51
// to 64 (thousandths), none for 50 or 65 to 70, none once in the band.
TEST_F(DeckbarAfterLandingTest, TrimSetter) {
  const struct {
    double trim;
    uint32_t nudge;  // 0: none
  } cases[] = {
      {0.0405, 0x1004F}, {0.0495, 0x1004F}, {0.0505, 0}, {0.0515, 0}, {0.0645, 0},
      {0.0655, 0},       {0.0705, 0},       {0.0715, 0x10047}, {0.5, 0x10047},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.trim);
    host().set_token(kTrim, c.trim);
    const int64_t t = slow_to_taxi();
    host().run(190);
    std::vector<int64_t> want;
    if (c.nudge) want = {t + 173, t + 177, t + 181, t + 185, t + 189};
    EXPECT_EQ(key_ticks(c.nudge ? c.nudge : 0x1004F), want);
    EXPECT_TRUE(key_ticks(c.nudge == 0x1004F ? 0x10047 : 0x1004F).empty() || c.nudge == 0);
  }
}

// With the aircraft answering, the nudges stop on the tick after the trim reaches the band.
TEST_F(DeckbarAfterLandingTest, TrimSetterStopsInTheBand) {
  host::Aircraft aircraft(host());
  host().set_token(kTrim, 0.0385);  // 38, 45, 52 thousandths after two nudges
  const int64_t t = slow_to_taxi();
  host().run(300);
  EXPECT_EQ(key_ticks(0x1004F), (std::vector<int64_t>{t + 173, t + 177}));
  EXPECT_NEAR(host().token(kTrim), 0.0525, 1e-9);
}

}  // namespace
}  // namespace deckbar_test
