// The first officer's own duties: the climb and descent calls at their altitude bands, the
// EFIS, radio panel and cabin sequences they start, the approach aids coming alive, the taxi
// speed warning and the sound status watchdog.
#include <string>
#include <vector>

#include "tests/support/deckbar_bar.h"
#include "tests/support/transcript.h"

namespace deckbar_test {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kOnGround = 60, kAltitude = 74, kCourse = 40, kGlide = 41, kTurn = 69,
                   kOat = 341, kGroundSpeed = 832;

class DeckbarDutiesTest : public Bar {
 protected:
  void SetUp() override {
    Bar::SetUp();
    host_->set_crew("mode", 4000);
    host_->set_crew("transalt", 5000);
    host_->set_crew("translevel", 6000);
    host_->set_crew("cruisealt", 350);
    host_->set_crew("tdze", 0);
    host_->set_crew("apptype", 3);  // no approach aid calls unless a case asks for them
    host_->set_token(kOnGround, 0);
    host_->set_token(kAltitude, 0);
    host_->run(1);
    host_->journal().clear();
  }
  int64_t mark() { return host().tick() + 1; }
  Lines since(int64_t from) { return testing_support::transcript(host().journal(), "deckbar", from); }
  // Sets the altitude, runs a few ticks and returns what the bar said and sent meanwhile.
  Lines at(double altitude, int ticks = 2) {
    host().set_token(kAltitude, altitude);
    const int64_t from = mark();
    host().run(ticks);
    Lines out;
    for (const auto &l : since(from)) out.push_back(l.substr(l.find(' ') + 1));
    return out;
  }
};

struct Pass {
  double altitude;
  Lines lines;  // without their ticks
};

// Each call at the edges of its band, once.
TEST_F(DeckbarDutiesTest, ClimbCalls) {
  const struct {
    int32_t region;
    std::vector<Pass> passes;
  } cases[] = {
      {0,
       {{5000, {}},
        {5000.5, {"say fo\\ta2992.wav"}},
        {10000, {}},
        {10000.5, {"key 0x10026=0"}},
        {34000, {}},
        {34000.5, {"say fo\\1000togo.wav"}},
        {36000, {}}}},
      {2, {{5001, {"say fo\\ta1013.wav"}}, {4000, {}}, {5001, {}}}},
  };
  for (const auto &c : cases) {
    SetUp();
    set("region", c.region);
    set("mode", 1000);
    for (const auto &p : c.passes) EXPECT_EQ(at(p.altitude), p.lines) << p.altitude;
  }
}

// The transition call sets the standard altimeter on the first officer's EFIS panel.
TEST_F(DeckbarDutiesTest, EfisClickAfterTheTransitionCall) {
  set("mode", 1000);
  host().set_token(kAltitude, 6000);
  const int64_t from = mark();
  host().run(80);
  EXPECT_EQ(since(from), (Lines{"+0 say fo\\ta2992.wav", "+20 open 47000",
                                "+40 click left Tarvox FO EFIS 270,62", "+60 close 47000"}));
}

TEST_F(DeckbarDutiesTest, DescentBands) {
  set("mode", 5000);
  set("fapa", 1);
  set("tdze", 1000);
  const Pass passes[] = {
      {20000, {}},
      {19999, {}},  // FL200: the radio panel sequence starts (its lines are below)
      {18000, {}},
      {17999, {"say facabin\\arrival.wav"}},
      {17000, {}},
      {10000, {}},
      {9999, {"open 31500", "key 0x103AE=0"}},
  };
  host().set_token(kAltitude, 30000);
  host().run(2);
  host().journal().clear();
  for (const auto &p : passes) {
    Lines got;
    for (const auto &l : at(p.altitude)) {
      if (l.find("31500") != std::string::npos && p.altitude > 10000) continue;
      if (l.find("click") != std::string::npos || l.find("faprep") != std::string::npos) continue;
      got.push_back(l);
    }
    EXPECT_EQ(got, p.lines) << p.altitude;
  }
}

// FL200: the radio panel, and the cabin crew told to prepare once no one speaks.
TEST_F(DeckbarDutiesTest, Fl200Sequence) {
  set("mode", 5000);
  host().set_token(kAltitude, 19600);
  const int64_t from = mark();
  host().run(170);
  EXPECT_EQ(since(from), (Lines{"+60 open 31500", "+80 click right Tarvox Radio Panel 216,529",
                                "+100 close 31500", "+160 say misc\\faprep.wav"}));
}

// A sequence once started runs to its end when the stage changes under it; nothing of the
// descent starts again out of it.
TEST_F(DeckbarDutiesTest, DescentSequencesRunOnOutOfTheDescent) {
  set("mode", 5000);
  host().set_token(kAltitude, 19600);
  const int64_t from = mark();
  host().run(2);
  set("mode", 4000);
  host().set_token(kAltitude, 9600);  // the ten thousand band: its sequence needs the descent
  host().run(168);
  EXPECT_EQ(since(from), (Lines{"+60 open 31500", "+80 click right Tarvox Radio Panel 216,529",
                                "+100 close 31500", "+160 say misc\\faprep.wav"}));
}

// 10000 ft down: the panel opens and the call is answered at once; the rest waits while a
// voice plays (27 ticks each here).
TEST_F(DeckbarDutiesTest, TenThousandSequenceWaitsForSilence) {
  set("mode", 5000);
  host().sounds().play("sound\\tarvox\\747\\misc\\click.wav", "", 0);
  host().set_token(kAltitude, 9600);
  const int64_t from = mark();
  host().run(200);
  EXPECT_EQ(since(from),
            (Lines{"+0 open 31500", "+0 key 0x103AE=0", "+46 say misc\\10000fo.wav",
                   "+92 key 0x100D7=0", "+112 click left Tarvox Radio Panel 216,529",
                   "+122 click left Tarvox Radio Panel 216,529",
                   "+132 click right Tarvox Radio Panel 216,529",
                   "+142 click right Tarvox Radio Panel 216,529", "+162 close 31500"}));
}

TEST_F(DeckbarDutiesTest, TransitionLevelAndCabinBeforeLanding) {
  set("mode", 5000);
  set("tdze", 500);
  // Transition level band: below 6000, above 4500.
  EXPECT_EQ(at(30000), Lines{});
  EXPECT_EQ(at(6000), Lines{});
  EXPECT_EQ(at(4500), Lines{});
  SetUp();
  set("mode", 5000);
  const int64_t from = mark();
  host().set_token(kAltitude, 5999);
  host().run(70);
  EXPECT_EQ(since(from), (Lines{"+0 say misc\\transition.wav", "+20 open 47000",
                                "+40 click left Tarvox FO EFIS 270,62", "+60 close 47000"}));
  // 8000 to 7500 ft above the touchdown zone: the cabin call, to the tick.
  SetUp();
  set("mode", 5000);
  set("tdze", 500);
  EXPECT_EQ(at(8500), Lines{});
  EXPECT_EQ(at(8000), Lines{});
  const int64_t call = mark();
  host().set_token(kAltitude, 8499);
  host().run(200);
  EXPECT_EQ(since(call), (Lines{"+20 open 46000", "+40 say fo\\cabinsecure2.wav",
                                "+80 close 46000"}));
  EXPECT_EQ(crew("intercom"), 0);
}

// The approach aids coming alive, on both sides of their ranges; apptype 3 has none; the calls
// come back after a go-around once the needle has been at rest.
TEST_F(DeckbarDutiesTest, ApproachAidsAlive) {
  const struct {
    int32_t apptype;
    double glide, course;
    Lines calls;
  } cases[] = {
      {0, 109.9, 126.9, {"say misc\\gsactive.wav", "say misc\\locactive.wav"}},
      {0, -109.9, -126.9, {"say misc\\gsactive.wav", "say misc\\locactive.wav"}},
      {0, 110, 127, {}},
      {0, -110, -127, {}},
      {0, 0, 0, {}},
      {3, 20, 20, {}},
  };
  for (const auto &c : cases) {
    SetUp();
    set("mode", 5000);
    set("apptype", c.apptype);
    host().set_token(kAltitude, 3000);
    host().set_token(kGlide, c.glide);
    host().set_token(kCourse, c.course);
    EXPECT_EQ(at(3000), c.calls) << c.glide;
  }
  set("apptype", 0);
  host().set_token(kGlide, 20);
  host().set_token(kCourse, 20);
  host().run(40);
  set_dial(10);  // the go-around is held while the dial is off zero
  set("checklist", 77);
  EXPECT_EQ(at(3000, 40), Lines{}) << "still once while the needles move";
  host().set_token(kGlide, 0);
  host().set_token(kCourse, 0);
  host().run(1);
  host().set_token(kGlide, 20);
  host().set_token(kCourse, 20);
  EXPECT_EQ(at(3000), (Lines{"say misc\\gsactive.wav", "say misc\\locactive.wav"}));
}

// Taxi speed limits in knots (ground speed in metres a second times 1.94, truncated): 20 in the
// heat, 25 otherwise, 15 turning.
TEST_F(DeckbarDutiesTest, TaxiSpeedLimits) {
  const struct {
    double ms, turn, oat;
    bool warns;
  } cases[] = {
      {10.4, 0, 31, false},   {10.9, 0, 31, true},    // 20 and 21 knots
      {10.9, 0, 30, false},   {13.5, 0, 30, true},    // 21 and 26 knots
      {12.9, 0, 30, false},                           // 25 knots
      {10.9, 0, 30.5, true},                          // 30.5: the heat's row comes first
      {7.8, 120, 10, false},  {8.3, 120, 10, true},   // 15 and 16 knots, turning
      {8.3, 119, 10, false},  {8.3, -119, 10, false}, {8.3, -119.5, 10, true},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.ms);
    host().set_token(kOnGround, 1);
    start_phase(kBTX);  // the taxi-out flag
    host().set_token(kTurn, c.turn);
    host().set_token(kOat, c.oat);
    host().set_token(kGroundSpeed, c.ms);
    host().journal().clear();
    host().run(3);
    EXPECT_EQ(sounds(), c.warns ? Lines{voice("misc\\taxispeed.wav")} : Lines{});
  }
  // A continuing excess is called again 601 ticks after the first call, not before.
  host().run(598);  // to 600 ticks after it
  EXPECT_EQ(sounds().size(), 1u);
  host().run(1);
  EXPECT_EQ(sounds().size(), 2u);
  // T/AT clears the flag: no more warnings.
  press_and_run(kTAT, 700);
  int warnings = 0;
  for (const auto &v : sounds()) warnings += v == voice("misc\\taxispeed.wav");
  EXPECT_EQ(warnings, 2);
}

// The cabin call on the taxi-out: armed at the before-taxi checklist's fifth item on the ground
// in the climb stage, it counts only while the aircraft moves.
TEST_F(DeckbarDutiesTest, CabinSecureOnTheTaxiOut) {
  set("mode", 1000);
  set("transalt", 50000);
  set("cruisealt", 600);
  host().set_token(kOnGround, 1);
  start_phase(kBTX);
  for (double d : {10, 20, 30, 40, 50}) dial(d);
  host().set_token(kGroundSpeed, 0.5);
  host().run(100);
  host().set_token(kGroundSpeed, 5);
  const int64_t from = mark();
  host().run(1000);
  host().set_token(kGroundSpeed, 0);
  host().run(300);
  host().set_token(kGroundSpeed, 5);
  host().run(1000);
  Lines got;
  for (const auto &l : since(from))
    if (l.find("taxispeed") == std::string::npos) got.push_back(l);
  // 1000 ticks moving, 300 standing, then 901 more.
  EXPECT_EQ(got, (Lines{"+2200 open 46000", "+2220 say fo\\cabinsecure.wav", "+2240 close 46000"}));
  EXPECT_EQ(crew("intercom"), 0);
}

// A sound status busy for more than 200 ticks in a row is set back to idle.
TEST_F(DeckbarDutiesTest, SoundWatchdog) {
  host().sounds().play("sound\\tarvox\\747\\misc\\click.wav", "stuck", 1);
  const int64_t from = mark();
  host().run(250);
  std::vector<int64_t> zeroed;
  for (const auto &e : host().journal().of(host::Kind::StatusZero))
    if (e.actor == "deckbar") zeroed.push_back(e.tick - from);
  EXPECT_EQ(zeroed, (std::vector<int64_t>{200}));
}

// The crew inactive: no duty call at any altitude.
TEST_F(DeckbarDutiesTest, NothingWhileTheCrewIsInactive) {
  set("mode", 0);
  for (double alt : {6000, 10001, 19600, 17500, 9600, 3000}) EXPECT_EQ(at(alt, 200), Lines{});
}

}  // namespace
}  // namespace deckbar_test
