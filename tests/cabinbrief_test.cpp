// The flight attendant briefing through the real cabinbrief.gau: the flight time stepper, the
// delay and turbulence selectors, and the briefing composed and played once per load.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using host::Kind;

constexpr const char *kBrief = "cabinbrief";
// The value sent along with key event 0x103CB; the panel must hand the same one back with 0x103CC
// when the play spot is pressed.
constexpr int kWindow = 23000;

// The values are indexes into the panel's spots, so the order must match the table of boxes below.
// kSpotCount stays last, as it sizes that table.
enum Spot { kFlightTime, kGroundDelay, kFlightDelay, kTurbulence, kPlayBrief, kSpotCount };
constexpr int kFlightTimeText = 2, kGroundText = 3, kFlightText = 4, kTurbulenceText = 5,
              kComposer = 6;

std::string fabrief(const std::string &f) { return "sound\\tarvox\\747\\fabrief\\" + f; }
using testing_support::joined;

// Each test gets a new host with the panel loaded, sent its key event and run for two ticks. On
// the time and selector spots a left click steps down and a right click steps up.
class Briefing : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};

  void SetUp() override {
    h.load(kBrief);
    h.key_event(0x103CB, kWindow);
    h.run(2);
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so later checks still
  // run and may fail as a consequence.
  void left(int spot) {
    ASSERT_TRUE(h.press_spot(kBrief, spot));
    h.release_spot(kBrief, spot);
  }
  void right(int spot) {
    ASSERT_TRUE(h.right_press_spot(kBrief, spot));
    h.right_release(kBrief);
  }
  // Counts up from the first choice, so it gives the wanted value only on a selector that has not
  // been moved yet.
  void select(int spot, int value) {
    for (int i = 0; i < value; ++i) right(spot);
  }
  // Covers the journal from the start of the test, across restarts and reloads, so the counts in
  // the tests are running totals.
  std::vector<host::Entry> of(Kind kind) {
    return h.journal().where(
        [kind](const host::Entry &e) { return e.kind == kind && e.actor == kBrief; });
  }
  std::vector<std::string> added() {
    std::vector<std::string> out;
    for (const auto &e : of(Kind::GroupAdd)) {
      EXPECT_EQ(e.name, "fabr");
      out.push_back(e.text);
    }
    return out;
  }
  std::string text(int element) { return h.gauge(kBrief).text(element); }
};

TEST_F(Briefing, RecordsAreThoseOfThePanel) {
  auto &g = h.gauge(kBrief);
  ASSERT_EQ(g.elements().size(), 7u);
  const int at[5][2] = {{80, 42}, {80, 70}, {80, 99}, {80, 129}, {20, 200}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g.element(2 + i)->x, at[i][0]);
    EXPECT_EQ(g.element(2 + i)->y, at[i][1]);
  }
  const int boxes[kSpotCount][4] = {
      {71, 38, 98, 20}, {70, 67, 100, 21}, {69, 95, 101, 22}, {69, 124, 100, 21}, {71, 158, 96, 23}};
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), static_cast<size_t>(kSpotCount));
  for (int i = 0; i < kSpotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spots[i]->x, boxes[i][0]);
    EXPECT_EQ(spots[i]->y, boxes[i][1]);
    EXPECT_EQ(spots[i]->w, boxes[i][2]);
    EXPECT_EQ(spots[i]->h, boxes[i][3]);
    EXPECT_EQ(spots[i]->mask, i == kPlayBrief ? 0x20000000u : 0xA0200000u);
  }
  EXPECT_TRUE(g.hidden(kComposer));
  EXPECT_EQ(g.text(kComposer), "0.00");
  for (int e : {kFlightTimeText, kGroundText, kFlightText, kTurbulenceText})
    EXPECT_TRUE(g.lit(e));
  // The lit overlay shows only while the panel lights are on.
  for (int32_t lights : {1, 0, 2, 1}) {
    // A changed crew variable reaches the overlay only with a tick. The value 2 shows that exactly
    // 1 means on, not just any value but zero.
    h.set_crew("lightson", lights);
    h.run(1);
    EXPECT_EQ(g.hidden(1), lights != 1) << lights;
    EXPECT_EQ(g.lit(1), lights == 1) << lights;
  }
}

// The bound is tested before the step and the result is not clamped: 71 may still go down, to 56,
// while 70 stays; 719 goes up to 734, while 720 stays. A negative time is huge when unsigned, so
// -15 can step down to -30 but not up.
TEST_F(Briefing, FlightTimeStepsByAQuarterHourWithinItsBounds) {
  const struct {
    int32_t from;
    bool raise;
    int32_t to;
  } cases[] = {
      {75, false, 60},   {60, false, 60},   {70, false, 70},    {71, false, 56},
      {0, true, 15},     {705, true, 720},  {720, true, 720},   {719, true, 734},
      {720, false, 705}, {-15, false, -30}, {-15, true, -15},  // compared as unsigned
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.raise ? " up" : " down"));
    // Read back without running a tick, so the step must happen within the click itself.
    h.set_crew("flttime", c.from);
    c.raise ? right(kFlightTime) : left(kFlightTime);
    EXPECT_EQ(h.crew("flttime"), c.to);
  }
}

// The box shows minutes divided by 60 with two decimals: 105 gives 1.75 and 495 gives 8.25. The
// first tick after a change must still show the old text.
TEST_F(Briefing, FlightTimeBoxShowsHoursOneTickLate) {
  h.set_crew("flttime", 105);
  h.run(1);
  EXPECT_EQ(text(kFlightTimeText), "0.00");
  h.run(1);
  EXPECT_EQ(text(kFlightTimeText), "1.75");
  h.set_crew("flttime", 495);
  h.run(2);
  EXPECT_EQ(text(kFlightTimeText), "8.25");
}

TEST_F(Briefing, SelectorsStayWithinTheirChoices) {
  const struct {
    int spot, text;
    const char *names[3];
  } selectors[] = {{kGroundDelay, kGroundText, {"NONE", "WX", "ATC"}},
                   {kFlightDelay, kFlightText, {"NONE", "WX", "ATC"}},
                   {kTurbulence, kTurbulenceText, {"NONE", "DEPARTURE", "ENROUTE"}}};
  // Walks up and back down with one click too many at each end, which shows that a selector stops
  // at its first and last choice instead of wrapping round.
  const struct {
    bool raise;
    int value;
  } steps[] = {{false, 0}, {true, 1}, {true, 2}, {true, 2}, {false, 1}, {false, 0}, {false, 0}};
  for (const auto &s : selectors) {
    EXPECT_EQ(text(s.text), s.names[0]);
    for (const auto &step : steps) {
      step.raise ? right(s.spot) : left(s.spot);
      h.run(1);
      EXPECT_EQ(text(s.text), s.names[step.value]);
    }
  }
}

struct BriefCase {
  int32_t flttime;
  int ground, flight, turbulence;
  std::vector<std::string> files;
};

// GoogleTest finds this by its name and argument type and uses it to describe the case in failure
// messages.
void PrintTo(const BriefCase &m, std::ostream *out) { *out << m.flttime << " min, " << m.ground << "/" << m.flight << "/" << m.turbulence; }

class BriefingFiles : public Briefing, public ::testing::WithParamInterface<BriefCase> {};

// The press sends its key event at once, before any tick, while the files are added and the group
// played on the tick that follows. The last check ties the play to that very tick.
TEST_P(BriefingFiles, AreComposedAndPlayedInOneTick) {
  const BriefCase &c = GetParam();
  h.set_crew("flttime", c.flttime);
  select(kGroundDelay, c.ground);
  select(kFlightDelay, c.flight);
  select(kTurbulence, c.turbulence);
  h.run(1);
  left(kPlayBrief);
  auto keys = h.journal().key_events(kBrief);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (std::pair<uint32_t, int32_t>{0x103CC, kWindow}));
  h.run(1);
  EXPECT_EQ(added(), c.files);
  auto plays = of(Kind::GroupPlay);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].name, "fabr");
  EXPECT_EQ(plays[0].text, joined(c.files));
  EXPECT_EQ(plays[0].tick, h.tick());
}

// The order is part of the check: time, ground delay, flight delay, turbulence, and the taxi
// phrase at the end whatever the settings.
std::vector<std::string> brief(const char *time, const char *g, const char *f, const char *t) {
  return {fabrief(time), fabrief(g), fabrief(f), fabrief(t), fabrief("taxi.wav")};
}

// The time's file is named for the hours times a hundred: 75 minutes is 1.25 hours, so "125.wav".
// The one that departs from this is 105 minutes, which expects "170.wav". The first and last rows
// sit on the bounds, 60 and 720.
INSTANTIATE_TEST_SUITE_P(
    Settings, BriefingFiles,
    ::testing::Values(
        BriefCase{60, 0, 0, 0, brief("100.wav", "grndnone.wav", "flightnone.wav", "turbnone.wav")},
        BriefCase{75, 1, 0, 0, brief("125.wav", "grndwx.wav", "flightnone.wav", "turbnone.wav")},
        BriefCase{90, 2, 1, 1, brief("150.wav", "grndatc.wav", "flightwx.wav", "turbdep.wav")},
        BriefCase{105, 0, 2, 2, brief("170.wav", "grndnone.wav", "flightatc.wav", "turbenroute.wav")},
        BriefCase{120, 0, 0, 1, brief("200.wav", "grndnone.wav", "flightnone.wav", "turbdep.wav")},
        BriefCase{495, 1, 1, 0, brief("825.wav", "grndwx.wav", "flightwx.wav", "turbnone.wav")},
        BriefCase{705, 2, 2, 2, brief("1175.wav", "grndatc.wav", "flightatc.wav", "turbenroute.wav")},
        BriefCase{720, 0, 0, 0, brief("1200.wav", "grndnone.wav", "flightnone.wav", "turbnone.wav")}),
    [](const auto &info) {
      const BriefCase &c = info.param;
      return std::to_string(c.flttime) + "min_" + std::to_string(c.ground) +
             std::to_string(c.flight) + std::to_string(c.turbulence);
    });

// Tells apart what resets the once-only mark: sending the key event again and restarting do not,
// unloading and loading do.
TEST_F(Briefing, PlaysOncePerLoad) {
  h.set_crew("flttime", 240);
  left(kPlayBrief);
  h.run(1);
  ASSERT_EQ(of(Kind::GroupPlay).size(), 1u);
  for (int i = 0; i < 3; ++i) {
    h.key_event(0x103CB, kWindow);
    h.run(2);
    left(kPlayBrief);
    // A long run, so that a second briefing that came late would be caught as well.
    h.run(30);
  }
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u);
  EXPECT_EQ(added().size(), 5u);
  // One press before the loop and three within it.
  EXPECT_EQ(h.journal().key_events(kBrief).size(), 4u) << "each press still closes the panel";

  // A restart without unloading keeps the mark; a fresh load briefs again.
  h.restart(kBrief);
  h.run(2);
  left(kPlayBrief);
  h.run(2);
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u);
  h.unload(kBrief);
  h.load(kBrief);
  h.key_event(0x103CB, kWindow);
  h.run(2);
  left(kPlayBrief);
  h.run(1);
  EXPECT_EQ(of(Kind::GroupPlay).size(), 2u);
}

// Codes below 100, above 1200 or off the quarter-hour grid have no phrase: the group is played
// empty and the briefing cannot be given again on this load.
class EmptyBriefing : public Briefing, public ::testing::WithParamInterface<int32_t> {};

// An empty play uses up the briefing as a full one does: with a valid 60 minutes set afterwards,
// the second press plays nothing.
TEST_P(EmptyBriefing, IsPlayedOnceAndSilently) {
  h.set_crew("flttime", GetParam());
  left(kPlayBrief);
  h.run(1);
  auto plays = of(Kind::GroupPlay);
  ASSERT_EQ(plays.size(), 1u);
  // With no file added the play is still recorded, with 0 here.
  EXPECT_EQ(plays[0].a, 0);
  EXPECT_TRUE(added().empty());
  EXPECT_TRUE(of(Kind::SoundStart).empty());
  h.set_crew("flttime", 60);
  left(kPlayBrief);
  h.run(5);
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u);
}

// 45 and 735 are whole quarter hours, so only the bounds rule them out; 61 and 100 lie within the
// bounds but off the grid.
INSTANTIATE_TEST_SUITE_P(FlightTimes, EmptyBriefing,
                         ::testing::Values(0, 45, 59, 61, 100, 721, 735, -60),
                         [](const auto &info) {
                           int32_t m = info.param;
                           // A test name cannot hold a minus sign, so -60 becomes "minus60".
                           return (m < 0 ? "minus" : "") + std::to_string(m < 0 ? -m : m);
                         });

}  // namespace
