// The approach and landing on the control bar: flaps and gear on the dial, the landing
// checklist, the minimums, deviation, five hundred feet and approach calls, and the go-around.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/deckbar_bar.h"
#include "tests/support/transcript.h"

namespace deckbar_test {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kAltitude = 74, kHeightM = 614, kOnGround = 60, kCallSwitch = 881,
                   kCourse = 40, kGlidePath = 41, kVertical = 556, kFlapHandle = 328;

class DeckbarLandingTest : public Bar {
 protected:
  // In cruise the first officer's climb and descent duties keep quiet.
  void SetUp() override {
    Bar::SetUp();
    host_->set_crew("mode", 4000);
    // High above the field until a case descends.
    host_->set_token(kAltitude, 30000);
    host_->set_token(kHeightM, 9000);
    host_->run(1);
    host_->journal().clear();
  }
  // The bar's part of the journal from the next tick on, numbered from it.
  int64_t mark() { return host().tick() + 1; }
  Lines since(int64_t from) { return testing_support::transcript(host().journal(), "deckbar", from); }
  // The dial set to a command and the ticks run; what the bar did, numbered from that tick.
  Lines command(double value, int ticks) {
    const int64_t from = mark();
    dial(value, ticks);
    return since(from);
  }
  void airborne(double altitude, double height_m) {
    host().set_token(kOnGround, 0);
    host().set_token(kAltitude, altitude);
    host().set_token(kHeightM, height_m);
  }
  // Runs until the bar's voices have ended, so the sound status is idle again.
  void quiet() { host().run(40); }
};

struct Command {
  double dial;
  Lines lines;
};

// Each flap command moves the lever some ticks later: flaps 1 after 50, the others after 51
// (their counter starts on the tick after), the gear 51 ticks after flaps 20 and the lever 25
// later.
TEST_F(DeckbarLandingTest, FlapsGearAndChecklistOnTheDial) {
  const struct {
    const char *label;
    int32_t landingflap;
    double gear_horn;  // token 331
    double item3;      // token 324
    std::vector<Command> commands;
  } cases[] = {
      {"flaps 30", 0, 0, 1,
       {{10, {"+0 say ldg\\flap1.wav", "+50 key 0x100DE=0"}},
        {20, {"+0 say ldg\\flap5.wav", "+51 key 0x100DE=0"}},
        {30, {"+0 say ldg\\flap10.wav", "+51 key 0x100DE=0"}},
        {40, {"+0 say ldg\\flap20.wav", "+51 key 0x10220=0", "+76 key 0x100DE=0"}},
        {50, {"+0 say ldg\\flap30.wav", "+51 key 0x100DE=0", "+51 key 0x100DE=0"}},
        {60, {"+0 say ldg\\1.wav"}},
        {70, {"+0 say ldg\\2.wav"}},
        {80, {"+0 say ldg\\3.wav"}},
        {90, {"+0 say ldg\\4.wav"}},
        {100, {"+0 say ldg\\5.wav"}},
        {110, {"+0 say ldg\\landing.wav"}}}},
      {"flaps 25", 1, 1, 0,
       {{10, {"+0 say ldg\\flap1.wav", "+50 key 0x100DE=0"}},
        {20, {"+0 say ldg\\flap5.wav", "+51 key 0x100DE=0"}},
        {30, {"+0 say ldg\\flap10.wav", "+51 key 0x100DE=0"}},
        {40, {"+0 say ldg\\flap20nogear.wav", "+51 key 0x10220=0", "+76 key 0x100DE=0"}},
        {50, {"+0 say ldg\\flap25.wav", "+51 key 0x100DE=0"}},
        {60, {"+0 say ldg\\1.wav"}},
        {70, {"+0 say ldg\\2.wav"}},
        {80, {"+0 say ldg\\3a.wav"}},
        {90, {"+0 say ldg\\4.wav"}},
        {100, {"+0 say ldg\\5a.wav"}},
        {110, {"+0 say ldg\\landing.wav"}}}},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.label);
    set("landingflap", c.landingflap);
    host().set_token(331, c.gear_horn);
    host().set_token(324, c.item3);
    start_phase(kLDG);
    ASSERT_EQ(crew("checklist"), 12000);
    for (const auto &cmd : c.commands) EXPECT_EQ(command(cmd.dial, 100), cmd.lines) << cmd.dial;
    EXPECT_EQ(crew("checklist"), 12000) << "the landing phase runs on to the after-landing flow";
    EXPECT_EQ(image(kLDGLamp), 1);
  }
}

// With the flaps out when LDG starts, command 10 steps the dial on to flaps 10, and the lever
// then lags two commands behind: no gear, one position for each of the three flap commands.
// The lever follows its command whatever phase runs by then; the next command waits for the
// landing phase again.
TEST_F(DeckbarLandingTest, TheLeverFollowsItsCommandAfterThePhaseChanges) {
  start_phase(kLDG);
  const int64_t from = mark();
  dial(10, 2);
  press_and_run(kAPP, 60);
  EXPECT_EQ(crew("checklist"), 11000);
  Lines got = since(from);
  got.erase(std::remove_if(got.begin(), got.end(),
                           [](const std::string &l) { return l.find("0x10312") != l.npos; }),
            got.end());
  EXPECT_EQ(got, (Lines{"+0 say ldg\\flap1.wav", "+1 close 43000", "+50 key 0x100DE=0"}));
}

TEST_F(DeckbarLandingTest, FlapsAlreadyOutSkipToFlaps10) {
  host().set_token(kFlapHandle, 5462);
  host().run(1);
  start_phase(kLDG);
  EXPECT_EQ(command(10, 80),
            (Lines{"+0 key 0x10311=0", "+0 key 0x10311=0", "+1 say ldg\\flap10.wav",
                   "+52 key 0x100DE=0"}));
  EXPECT_EQ(host().token(kDial), 30);
  EXPECT_EQ(command(40, 100), (Lines{"+0 say ldg\\flap20.wav", "+51 key 0x100DE=0"}));
  EXPECT_EQ(command(50, 100), (Lines{"+0 say ldg\\flap30.wav", "+51 key 0x100DE=0"}));
  EXPECT_EQ(command(60, 10), (Lines{"+0 say ldg\\1.wav"}));
}

// The threshold is the LDG button's reading of the flap handle: 5000 is not out yet.
TEST_F(DeckbarLandingTest, FlapsAtTheThresholdAreNotOut) {
  host().set_token(kFlapHandle, 5000);
  host().run(1);
  start_phase(kLDG);
  EXPECT_EQ(command(10, 10), (Lines{"+0 say ldg\\flap1.wav"}));
}

TEST_F(DeckbarLandingTest, CommandsOutOfOrderWaitAndTheInactiveCrewDoesNothing) {
  start_phase(kLDG);
  EXPECT_TRUE(command(30, 60).empty());
  EXPECT_TRUE(command(60, 10).empty());
  EXPECT_EQ(command(10, 60), (Lines{"+0 say ldg\\flap1.wav", "+50 key 0x100DE=0"}));
  set("mode", 0);
  EXPECT_TRUE(command(20, 100).empty());
  set("mode", 4000);
  EXPECT_EQ(command(20, 1), (Lines{"+0 say ldg\\flap5.wav"}));

  SetUp();
  set("mode", 0);
  start_phase(kLDG);
  EXPECT_EQ(crew("checklist"), 0) << "no landing phase while the crew is inactive";
  dial(10, 60);
  EXPECT_TRUE(sounds().empty());
}

// Altitudes (or heights) passed in order, and the calls each one brings.
struct Pass {
  double altitude;
  double height_m;
  Lines calls;
};

TEST_F(DeckbarLandingTest, MinimumsAtTheirBoundaries) {
  const struct {
    const char *label;
    int32_t apptype, da, dhradar;
    std::vector<Pass> passes;
  } cases[] = {
      {"barometric", 0, 700, 0,
       {{1000, 900, {}},
        {999.9, 900, {"say ldg\\300above.wav"}},
        {800, 900, {}},
        {799.5, 900, {"say ldg\\100above.wav"}},
        {700, 900, {}},
        {699.9, 900, {"say ldg\\decidefolanding.wav"}},
        {100, 900, {}}}},
      {"track approach, barometric too", 5, 300, 0,
       {{600, 0, {}}, {599, 0, {"say ldg\\300above.wav"}}, {399, 0, {"say ldg\\100above.wav"}},
        {299, 0, {"say ldg\\decidefolanding.wav"}}}},
      // 122 m is 400.16 ft, 121.9 m 399.8 ft: the height is taken in whole feet.
      {"radio height", 1, 5000, 100,
       {{3000, 122, {}},
        {3000, 121.9, {"say ldg\\300above.wav"}},
        {3000, 61, {}},
        {3000, 60.9, {"say ldg\\100above.wav"}},
        {3000, 30.5, {}},
        {3000, 30.4, {"say ldg\\decidefolanding.wav"}}}},
      {"radio height, none set", 1, 5000, 0, {{100, 1, {}}, {10, 0, {}}}},
      {"non-precision: no minimums", 3, 700, 0, {{1001, 900, {}}, {500, 900, {}}}},
      {"all at once", 0, 700, 0,
       {{2000, 900, {}},
        {600, 900,
         {"say ldg\\300above.wav", "say ldg\\100above.wav", "say ldg\\decidefolanding.wav"}}}},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.label);
    set("apptype", c.apptype);
    set("da", c.da);
    set("dhradar", c.dhradar);
    start_phase(kLDG);
    for (const auto &p : c.passes) {
      airborne(p.altitude, p.height_m);
      host().run(2);  // the radio height is the previous tick's
      const int64_t from = mark();
      host().run(1);
      Lines got;
      for (const auto &l : since(from - 2)) got.push_back(l.substr(l.find(' ') + 1));
      EXPECT_EQ(got, p.calls) << p.altitude << " ft, " << p.height_m << " m";
      quiet();
    }
  }
}

// The radio height the minimums compare is the one of the tick before.
TEST_F(DeckbarLandingTest, RadioHeightMinimumsLagOneTick) {
  set("apptype", 1);
  set("dhradar", 100);
  start_phase(kLDG);
  airborne(3000, 200);
  host().run(2);
  const int64_t from = mark();
  host().set_token(kHeightM, 100);
  host().run(2);
  EXPECT_EQ(since(from), (Lines{"+1 say ldg\\300above.wav"}));
}

// No minimums calls on the ground or once the approach is flown visually.
TEST_F(DeckbarLandingTest, NoMinimumsOnTheGroundOrWhenVisual) {
  set("da", 700);
  start_phase(kLDG);
  host().set_token(kOnGround, 1);
  host().set_token(kAltitude, 500);
  host().run(5);
  EXPECT_TRUE(sounds().empty());

  SetUp();
  set("da", 700);
  set("tdze", 0);
  start_phase(kLDG);
  airborne(1500, 450);
  host().set_token(kCallSwitch, 1);
  host().run(2);
  EXPECT_EQ(sounds(), Lines{voice("misc\\visual0.wav")});
  host().set_token(kCallSwitch, 0);
  host().journal().clear();
  airborne(600, 150);
  host().run(5);
  EXPECT_TRUE(sounds().empty());
}

// Deviation calls between 400 and 1400 ft above the touchdown zone, on both sides of each limit.
TEST_F(DeckbarLandingTest, DeviationCallsOnBothSidesOfEachLimit) {
  const struct {
    const char *label;
    int32_t apptype;
    double altitude, course, glide, vertical;
    const char *call;  // nullptr: none
  } cases[] = {
      {"glide path high, at the limit", 0, 1000, 0, 50, 0, nullptr},
      {"glide path high", 0, 1000, 0, 50.5, 0, "ldg\\gs.wav"},
      {"glide path low, at the limit", 0, 1000, 0, -47, 0, nullptr},
      {"glide path low", 0, 1000, 0, -47.5, 0, "ldg\\gs.wav"},
      {"localiser right, at the limit", 0, 1000, 90, 0, 0, nullptr},
      {"localiser right", 0, 1000, 90.5, 0, 0, "ldg\\loc.wav"},
      {"localiser left, at the limit", 0, 1000, -70, 0, 0, nullptr},
      {"localiser left", 0, 1000, -70.5, 0, 0, "ldg\\loc.wav"},
      {"track", 5, 1000, 91, 60, 0, "ldg\\track.wav"},
      {"track approach has no glide path call", 5, 1000, 0, 60, 0, nullptr},
      {"radio-height approach: no course calls", 1, 1000, 100, 60, 0, nullptr},
      {"descent rate at the limit", 1, 1000, 0, 0, -20, nullptr},
      {"descent rate, any approach", 3, 1000, 0, 0, -20.5, "ldg\\descentrate.wav"},
      {"400 ft above the field", 0, 500, 100, 0, 0, nullptr},
      {"401 ft above the field", 0, 501, 100, 0, 0, "ldg\\loc.wav"},
      {"1399 ft above the field", 0, 1499, 100, 0, 0, "ldg\\loc.wav"},
      {"1400 ft above the field", 0, 1500, 100, 0, 0, nullptr},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.label);
    set("apptype", c.apptype);
    set("tdze", 100);
    set("da", -1000);
    start_phase(kLDG);
    airborne(c.altitude, 300);
    host().set_token(kCourse, c.course);
    host().set_token(kGlidePath, c.glide);
    host().set_token(kVertical, c.vertical);
    host().run(3);
    Lines want;
    if (c.call) want.push_back(voice(c.call));
    EXPECT_EQ(sounds(), want);
  }
}

// A deviation that persists is called again 151 ticks later, and only while nothing is said.
TEST_F(DeckbarLandingTest, PersistingDeviationIsCalledAgainWhenQuiet) {
  set("tdze", 0);
  set("da", -1000);
  start_phase(kLDG);
  airborne(1000, 300);
  host().set_token(kGlidePath, 80);
  host().set_token(kCourse, 100);
  const int64_t from = mark();
  host().run(160);
  EXPECT_EQ(since(from), (Lines{"+0 say ldg\\gs.wav", "+0 say ldg\\loc.wav",
                                "+151 say ldg\\gs.wav", "+151 say ldg\\loc.wav"}));

  SetUp();
  set("tdze", 0);
  set("da", -1000);
  start_phase(kLDG);
  airborne(1000, 300);
  host().set_token(kGlidePath, 80);
  host().run(140);
  // Someone speaks across the re-arming (151 ticks after the first call); a voice lasts 27 ticks.
  host().sounds().play("sound\\tarvox\\747\\misc\\click.wav", "", 0);
  const int64_t later = mark();
  host().run(25);
  EXPECT_EQ(since(later), Lines{}) << "the re-armed call waits for silence";
  host().run(5);
  EXPECT_EQ(since(later), (Lines{"+26 say ldg\\gs.wav"}));
}

// Five hundred feet on the radio height, for approaches without minimums and visual ones.
// The deviation calls re-arm 151 ticks after the first, whatever phase runs meanwhile: back in
// the landing phase a deviation that persists is called again at once.
TEST_F(DeckbarLandingTest, DeviationCallsReArmOutOfThePhase) {
  set("tdze", 0);
  set("da", -1000);
  start_phase(kLDG);
  airborne(1000, 300);
  host().set_token(kGlidePath, 80);
  const int64_t from = mark();
  host().run(2);
  press_and_run(kAPP, 160);
  set_dial(0);
  press_and_run(kLDG, 3);
  Lines got = since(from);
  got.erase(std::remove_if(got.begin(), got.end(),
                           [](const std::string &l) { return l.find(" say ") == l.npos; }),
            got.end());
  EXPECT_EQ(got, (Lines{"+0 say ldg\\gs.wav", "+162 say ldg\\gs.wav"}));
}

TEST_F(DeckbarLandingTest, FiveHundredFeetBand) {
  const struct {
    int32_t apptype;
    double height_m;  // 144.82 m is 475 ft, 145.13 m 476, 152.2 m 499, 152.45 m 500
    bool call;
  } cases[] = {
      {3, 144.82, false}, {3, 145.13, true}, {3, 152.2, true}, {3, 152.45, false},
      {0, 150, false},    {5, 150, false},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.height_m);
    set("apptype", c.apptype);
    set("da", -1000);
    start_phase(kLDG);
    airborne(600, c.height_m);
    host().run(3);
    EXPECT_EQ(sounds(), c.call ? Lines{voice("misc\\500agl.wav")} : Lines{});
  }
}

// On the captain's call above 500 ft: the rate of descent in hundreds of feet a minute for a
// visual approach, "LAND 3" for an autoland; either way the call is answered.
TEST_F(DeckbarLandingTest, ApproachCallOnTheCallSwitch) {
  const struct {
    int32_t apptype;
    double vertical;
    const char *call;
  } cases[] = {
      {0, 0, "misc\\visual0.wav"},     {0, 0.5, "misc\\visual0.wav"},
      {0, -1.6, "misc\\visual1.wav"},  {3, -12, "misc\\visual7.wav"},
      {5, -25, "misc\\visual15.wav"},  {0, -25.4, "misc\\visualplus.wav"},
      {0, 1.6, "misc\\visualplus.wav"}, {1, -12, "misc\\land3.wav"},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.call);
    set("apptype", c.apptype);
    set("tdze", 100);
    set("da", -1000);
    start_phase(kLDG);
    airborne(1600, 300);  // above the deviation calls' band
    host().set_token(kVertical, c.vertical);
    host().set_token(kCallSwitch, 1);
    const int64_t from = mark();
    host().run(2);
    EXPECT_EQ(since(from), (Lines{"+0 say " + std::string(c.call), "+0 key 0x103AE=0"}));
  }
}

// The call switch below 500 ft above the touchdown zone: the go-around. The phase hands over to
// the missed approach, the dial winds back and the flaps come back to 20 40 ticks later; once
// per load.
TEST_F(DeckbarLandingTest, GoAround) {
  const struct {
    int32_t landingflap;
    Lines flaps;
  } cases[] = {
      {0, {"+40 key 0x100DF=0", "+40 key 0x100DF=0"}},
      {1, {"+40 key 0x100DF=0"}},
  };
  for (const auto &c : cases) {
    SetUp();
    set("landingflap", c.landingflap);
    set("tdze", 100);
    set("da", -1000);
    start_phase(kLDG);
    for (double d : {10, 20, 30, 40, 50, 60}) dial(d, 100);
    host().journal().clear();
    airborne(600, 150);
    host().set_token(kCallSwitch, 1);
    host().run(2);
    EXPECT_TRUE(sounds().empty()) << "exactly 500 ft above the zone: neither call";
    airborne(599, 150);
    const int64_t from = mark();
    host().run(1);
    EXPECT_EQ(since(from), (Lines{"+0 say map\\goaround.wav", "+0 key 0x103AE=0"}));
    EXPECT_EQ(crew("checklist"), 77) << "the missed approach takes over";
    host().run(1);
    EXPECT_EQ(image(kLDGLamp), 0);
    host().run(60);
    // The dial stood at 60: it winds back one step every 4 ticks.
    EXPECT_EQ(key_ticks(kDialDown), (std::vector<int64_t>{from + 4, from + 8, from + 12,
                                                          from + 16, from + 20, from + 24}));
    Lines flaps;
    for (const auto &l : since(from))
      if (l.find("0x100DF") != std::string::npos) flaps.push_back(l);
    EXPECT_EQ(flaps, c.flaps);

    // A second approach in the same load: the flap calls start again from flaps 1, the
    // minimums above are called again, the decision and the go-around are not.
    set("da", 400);
    host().set_token(kCallSwitch, 0);
    airborne(1000, 300);
    start_phase(kLDG);
    EXPECT_EQ(command(10, 2), (Lines{"+0 say ldg\\flap1.wav"}));
    airborne(300, 100);
    host().set_token(kCallSwitch, 1);
    host().journal().clear();
    host().run(3);
    EXPECT_EQ(sounds(), (Lines{voice("ldg\\300above.wav"), voice("ldg\\100above.wav")}));
    EXPECT_EQ(crew("checklist"), 12000);
  }
}

// A restart without unloading keeps the bar's cells: the go-around stays done.
TEST_F(DeckbarLandingTest, RestartKeepsTheGoAroundDone) {
  set("tdze", 0);
  set("da", -1000);
  start_phase(kLDG);
  airborne(300, 90);
  host().set_token(kCallSwitch, 1);
  host().run(1);
  ASSERT_EQ(sounds(), Lines{voice("map\\goaround.wav")});
  host().restart("deckbar");
  host().run(2);
  start_phase(kLDG);
  host().set_token(kCallSwitch, 1);
  host().journal().clear();
  host().run(5);
  EXPECT_EQ(crew("checklist"), 12000);
  EXPECT_TRUE(key_ticks(0x103AE).empty());
}

}  // namespace
}  // namespace deckbar_test
