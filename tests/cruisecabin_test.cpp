// The cruise cabin panel through the real cruisecabin.gau: the cruise brief, its steppers, the
// glass warning, and the cabin timeline on the simulator clock, across midnight too.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using host::Kind;

constexpr const char *kCabin = "cruisecabin";
constexpr int kWindow = 40000;
// A second window, opened and closed by the panel during a cabin call; not the panel's own.
constexpr int kCabinWindow = 46000;
// Token with the time in seconds of the day, 0 to 86399.
constexpr uint32_t kTimeOfDay = 557;
// Token whose value decides which cabin event, if any, a brief picks.
constexpr uint32_t kChance = 5;
// Seconds in a day, used to wrap the clock at midnight.
constexpr int kDay = 86400;
constexpr uint32_t kOpen = 0x103CB, kClose = 0x103CC;

// The order is that of the panel's spot list and of the `boxes` table in the records test.
enum Spot { kFixGlass, kLevel, kWeather, kPlayBrief, kCloseCross, kTitle, kSpotCount };
constexpr int kWeatherText = 2, kStatusText = 3, kTimeline = 4, kGlassText = 5, kLevelText = 6,
              kComposer = 7;

std::string crbrief(const std::string &f) { return "sound\\tarvox\\747\\crbrief\\" + f; }
const std::string kChime = "sound\\tarvox\\747\\misc\\fachime.wav";
const std::string kReset = "sound\\tarvox\\747\\misc\\reset.wav";
const std::string kMeals = "sound\\tarvox\\747\\facabin\\meals.wav";
const std::string kIfe = "sound\\tarvox\\747\\facabin\\ife.wav";

using testing_support::joined;

// The tests set the clock by hand and run cycles separately, so hours pass in a few calls. Waits
// inside a cabin call are counted in cycles, and `singles`, `keys` and `writes` return ticks so
// that those waits can be checked exactly.
class CruiseCabin : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};

  // The open event and the cycles after it bring the first draw, which also sets the flight time
  // to 0. A test that needs a flight time must set it after this.
  void SetUp() override {
    h.load(kCabin);
    h.key_event(kOpen, kWindow);
    h.run(2);
  }
  // Press and release fall within one cycle, so a repeating stepper moves once.
  void left(int spot) {
    ASSERT_TRUE(h.press_spot(kCabin, spot));
    h.release_spot(kCabin, spot);
  }
  void right(int spot) {
    ASSERT_TRUE(h.right_press_spot(kCabin, spot));
    h.right_release(kCabin);
  }
  std::string text(int element) { return h.gauge(kCabin).text(element); }
  std::vector<host::Entry> of(Kind kind) {
    return h.journal().where(
        [kind](const host::Entry &e) { return e.kind == kind && e.actor == kCabin; });
  }
  // Voices started on their own, with their ticks.
  std::vector<std::pair<int64_t, std::string>> singles() {
    std::vector<std::pair<int64_t, std::string>> out;
    for (const auto &e : of(Kind::SoundStart))
      if (e.name.empty()) out.emplace_back(e.tick, e.text);
    return out;
  }
  // Comparing the whole list checks both when a voice started and how often.
  std::vector<int64_t> ticks_of(const std::string &file) {
    std::vector<int64_t> out;
    for (const auto &s : singles())
      if (s.second == file) out.push_back(s.first);
    return out;
  }
  // Key events of the panel as (tick, id, value).
  std::vector<std::tuple<int64_t, uint32_t, int32_t>> keys() {
    std::vector<std::tuple<int64_t, uint32_t, int32_t>> out;
    for (const auto &e : of(Kind::KeyEvent))
      out.emplace_back(e.tick, static_cast<uint32_t>(e.a), static_cast<int32_t>(e.b));
    return out;
  }
  // Only writes made by the panel are returned; values a test sets with `set_crew` do not count.
  std::vector<std::pair<int64_t, int64_t>> writes(const std::string &name) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto &e : of(Kind::CrewWrite))
      if (e.name == name) out.emplace_back(e.tick, e.a);
    return out;
  }
  // Sets the clock (seconds of the day) and runs one cycle; returns that cycle's tick.
  int64_t at(int seconds) {
    // Tests pass start times plus offsets, which may run past midnight: 84600 + 1800 = 86400
    // becomes 0. Adding a day before the second remainder keeps a negative argument in range too,
    // so -1 would give 86399.
    h.set_token(kTimeOfDay, ((seconds % kDay) + kDay) % kDay);
    h.run(1);
    return h.tick();
  }
  // Gives the brief at `seconds` with the chance token at `chance` (the panel reads tokens as
  // refreshed at its last cycle); the timeline starts on the next cycle.
  void brief_at(int seconds, double chance = 0) {
    // The order matters: the first cycle makes the panel read both tokens, the press takes them,
    // and the second cycle starts the timeline. With the default chance of 0 no event is picked.
    h.set_token(kTimeOfDay, ((seconds % kDay) + kDay) % kDay);
    h.set_token(kChance, chance);
    h.run(1);
    left(kPlayBrief);
    h.run(1);
  }
};

TEST_F(CruiseCabin, RecordsAreThoseOfThePanel) {
  auto &g = h.gauge(kCabin);
  ASSERT_EQ(g.elements().size(), 8u);
  // Row `i` belongs to element `2 + i`, from the weather text to the composer.
  const int at[6][2] = {{90, 77}, {31, 133}, {12, 26}, {11, 102}, {90, 43}, {137, 133}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(g.element(2 + i)->x, at[i][0]);
    EXPECT_EQ(g.element(2 + i)->y, at[i][1]);
  }
  // The masks of the two steppers differ by 0x00200000: the level box has that bit and repeats
  // while held, the weather box lacks it and moves once per press.
  const struct {
    int x, y, w, h;
    uint32_t mask;
  } boxes[kSpotCount] = {{6, 95, 52, 25, 0x20000000u},  {83, 39, 92, 20, 0xA0200000u},
                         {81, 72, 92, 22, 0xA0000000u}, {80, 104, 95, 22, 0x20000000u},
                         {151, 7, 21, 21, 0x20000000u}, {37, 6, 109, 20, 0x20000000u}};
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), static_cast<size_t>(kSpotCount));
  for (int i = 0; i < kSpotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spots[i]->x, boxes[i].x);
    EXPECT_EQ(spots[i]->y, boxes[i].y);
    EXPECT_EQ(spots[i]->w, boxes[i].w);
    EXPECT_EQ(spots[i]->h, boxes[i].h);
    EXPECT_EQ(spots[i]->mask, boxes[i].mask);
  }
  EXPECT_TRUE(g.hidden(kTimeline));
  EXPECT_TRUE(g.hidden(kComposer));
  // Both hidden elements can still be read, and they start at "0".
  EXPECT_EQ(g.text(kTimeline), "0");
  EXPECT_EQ(g.text(kComposer), "0");
  for (int e : {kWeatherText, kStatusText, kGlassText, kLevelText}) EXPECT_TRUE(g.lit(e));
  EXPECT_EQ(text(kLevelText), "FL260");
  EXPECT_EQ(text(kWeatherText), "Good");
  EXPECT_EQ(text(kStatusText), "CRUISE NOT ACTIVE");
  // A single space, not an empty string, stands for no warning.
  EXPECT_EQ(text(kGlassText), " ");
  // The lit overlay shows only while the panel lights are on.
  for (int32_t lights : {1, 0, 2, 1}) {
    h.set_crew("lightson", lights);
    h.run(1);
    EXPECT_EQ(g.hidden(1), lights != 1) << lights;
    EXPECT_EQ(g.lit(1), lights == 1) << lights;
  }
}

// Uses no fixture, because its SetUp opens the panel and the reset would already have happened.
TEST(CruiseCabinLoad, TheFirstDrawClearsTheFlightTime) {
  host::Host h{testing_support::options()};
  h.set_crew("flttime", 480);
  h.load(kCabin);
  h.run(3);
  EXPECT_EQ(h.crew("flttime"), 480) << "nothing is cleared before the panel is drawn";
  h.key_event(kOpen, kWindow);
  h.run(1);
  EXPECT_EQ(h.crew("flttime"), 0);
  h.set_crew("flttime", 300);
  // Closing and opening draws the panel anew, but the load is still the same one, so 300 must
  // survive.
  h.key_event(kClose, kWindow);
  h.key_event(kOpen, kWindow);
  h.run(3);
  EXPECT_EQ(h.crew("flttime"), 300) << "the reset happens once per load";
}

TEST_F(CruiseCabin, SteppersStayWithinTheirRanges) {
  // The rows run on from each other. From FL260 one raise gives FL270, nine more FL360, and
  // another changes nothing; twenty lowerings from FL350 end at FL260.
  const struct {
    int spot;
    bool raise;
    int times;
    int text;
    const char *shown;
  } steps[] = {
      {kLevel, false, 1, kLevelText, "FL260"},     {kLevel, true, 1, kLevelText, "FL270"},
      {kLevel, true, 9, kLevelText, "FL360"},      {kLevel, true, 1, kLevelText, "FL360"},
      {kLevel, false, 1, kLevelText, "FL350"},     {kLevel, false, 20, kLevelText, "FL260"},
      {kWeather, false, 1, kWeatherText, "Good"},  {kWeather, true, 1, kWeatherText, "Fair"},
      {kWeather, true, 1, kWeatherText, "Poor"},   {kWeather, true, 4, kWeatherText, "Poor"},
      {kWeather, false, 1, kWeatherText, "Fair"},  {kWeather, false, 5, kWeatherText, "Good"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(testing::Message() << s.times << (s.raise ? " up to " : " down to ") << s.shown);
    // The clicks follow each other without a cycle; one cycle afterwards is enough to refresh the
    // text.
    for (int i = 0; i < s.times; ++i) s.raise ? right(s.spot) : left(s.spot);
    h.run(1);
    EXPECT_EQ(text(s.text), s.shown);
  }
  // The level stepper repeats while held; the weather stepper does not.
  ASSERT_TRUE(h.right_press_spot(kCabin, kLevel));
  // FL260 to FL360 takes ten steps, so twenty cycles of holding also test the upper bound.
  h.run(20);
  h.right_release(kCabin);
  ASSERT_TRUE(h.right_press_spot(kCabin, kWeather));
  h.run(5);
  h.right_release(kCabin);
  h.run(1);
  EXPECT_EQ(text(kLevelText), "FL360");
  EXPECT_EQ(text(kWeatherText), "Fair");
}

// `level_raises` counts clicks, not the level reached, so it may go past the top.
struct BriefCase {
  int level_raises, weather;
  std::vector<std::string> files;
};
void PrintTo(const BriefCase &c, std::ostream *out) {
  *out << c.level_raises << " level steps, weather " << c.weather;
}

class CruiseBrief : public CruiseCabin, public ::testing::WithParamInterface<BriefCase> {};

TEST_P(CruiseBrief, IsComposedAndPlayedInOneTick) {
  const BriefCase &c = GetParam();
  for (int i = 0; i < c.level_raises; ++i) right(kLevel);
  for (int i = 0; i < c.weather; ++i) right(kWeather);
  h.run(1);
  left(kPlayBrief);
  // The press itself sets the flight stage, before a cycle runs; the status text follows on the
  // next one.
  EXPECT_EQ(h.crew("mode"), 4000);
  h.run(1);
  std::vector<std::string> added;
  for (const auto &e : of(Kind::GroupAdd)) {
    EXPECT_EQ(e.name, "cr");
    // Every file must join the group on the same tick, the one after the press.
    EXPECT_EQ(e.tick, h.tick());
    added.push_back(e.text);
  }
  EXPECT_EQ(added, c.files);
  auto plays = of(Kind::GroupPlay);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].name, "cr");
  EXPECT_EQ(plays[0].text, joined(c.files));
  EXPECT_EQ(text(kStatusText), "CRUISE ACTIVE");
}

// Each raise adds 10 to 260, so 5 gives 310.wav; 15 is more than the ten steps available and gives
// 360.wav like 10. The weather files are not named after the texts: Fair plays fine.wav and Poor
// plays bad.wav.
INSTANTIATE_TEST_SUITE_P(
    Settings, CruiseBrief,
    ::testing::Values(
        BriefCase{0, 0, {crbrief("start.wav"), crbrief("260.wav"), crbrief("good.wav")}},
        BriefCase{1, 1, {crbrief("start.wav"), crbrief("270.wav"), crbrief("fine.wav")}},
        BriefCase{5, 2, {crbrief("start.wav"), crbrief("310.wav"), crbrief("bad.wav")}},
        BriefCase{10, 0, {crbrief("start.wav"), crbrief("360.wav"), crbrief("good.wav")}},
        BriefCase{15, 2, {crbrief("start.wav"), crbrief("360.wav"), crbrief("bad.wav")}}),
    [](const auto &info) {
      return "steps" + std::to_string(info.param.level_raises) + "_weather" +
             std::to_string(info.param.weather);
    });

TEST_F(CruiseCabin, TheBriefReplaysOnlyAfterTheTitleClearsIt) {
  left(kPlayBrief);
  h.run(1);
  ASSERT_EQ(of(Kind::GroupPlay).size(), 1u);
  // The change made while the old brief stands is not lost: the second brief below uses it and
  // ends with fine.wav.
  right(kWeather);
  left(kPlayBrief);
  h.run(5);
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u);

  left(kTitle);
  ASSERT_EQ(of(Kind::GroupDelete).size(), 1u);
  EXPECT_EQ(of(Kind::GroupDelete)[0].name, "cr");
  // The brief's own voices belong to a group, so the reset sound is the only single voice so far.
  ASSERT_EQ(singles().size(), 1u);
  EXPECT_EQ(singles()[0].second, kReset);
  h.run(3);
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u) << "the title does not start a brief";

  left(kPlayBrief);
  h.run(1);
  auto plays = of(Kind::GroupPlay);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[1].text,
            joined({crbrief("start.wav"), crbrief("260.wav"), crbrief("fine.wav")}));
}

TEST_F(CruiseCabin, StatusFollowsTheFlightStage) {
  // Of these stages only 4000 shows as active; the 5000 used for descent turns it off again.
  const struct {
    int32_t mode;
    const char *shown;
  } cases[] = {{0, "CRUISE NOT ACTIVE"}, {1000, "CRUISE NOT ACTIVE"}, {4000, "CRUISE ACTIVE"},
               {5000, "CRUISE NOT ACTIVE"}, {10000, "CRUISE NOT ACTIVE"}};
  for (const auto &c : cases) {
    h.set_crew("mode", c.mode);
    h.run(1);
    EXPECT_EQ(text(kStatusText), c.shown) << c.mode;
  }
}

TEST_F(CruiseCabin, FixGlassWarningIsClearedByAPress) {
  h.set_crew("sglass", 1);
  h.run(1);
  EXPECT_EQ(text(kGlassText), "FIX GLASS");
  left(kFixGlass);
  // The variable is cleared by the press, while the text needs a cycle to follow.
  EXPECT_EQ(h.crew("sglass"), 0);
  auto w = writes("sglass");
  ASSERT_EQ(w.size(), 1u);
  h.run(1);
  EXPECT_EQ(text(kGlassText), " ");
  // The warning is tied to the value 1, so 2 does not show it.
  h.set_crew("sglass", 2);
  h.run(1);
  EXPECT_EQ(text(kGlassText), " ");
}

TEST_F(CruiseCabin, CloseCrossClosesThePanel) {
  left(kCloseCross);
  auto k = keys();
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(std::get<1>(k[0]), kClose);
  EXPECT_EQ(std::get<2>(k[0]), kWindow);
}

// The periodic cabin call, 30 minutes after the brief and every 30 minutes after each call,
// wherever midnight falls.
class PeriodicCall : public CruiseCabin, public ::testing::WithParamInterface<int> {
 protected:
  // Runs one whole call that starts with the clock at `seconds`; checks its schedule.
  void expect_call_at(int seconds) {
    h.journal().clear();
    // Five cycles at one second before the due time would show a call that comes early.
    at(seconds - 1);
    h.run(5);
    EXPECT_TRUE(ticks_of(kChime).empty()) << "no call a second early";
    int64_t t0 = at(seconds);
    // Must exceed 301 so that the closing of the window is seen.
    h.run(310);
    EXPECT_EQ(ticks_of(kChime), std::vector<int64_t>{t0 + 21});
    auto k = keys();
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0], std::make_tuple(t0 + 41, kOpen, kCabinWindow));
    EXPECT_EQ(k[1], std::make_tuple(t0 + 301, kClose, kCabinWindow));
    auto w = writes("intercom");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], std::make_pair(t0 + 41, int64_t{5}));
    EXPECT_EQ(w[1], std::make_pair(t0 + 301, int64_t{0}));
  }
};

TEST_P(PeriodicCall, ComesEveryThirtyMinutes) {
  int start = GetParam();
  brief_at(start);
  expect_call_at(start + 1800);
  expect_call_at(start + 3600);
  expect_call_at(start + 5400);
}

// From 84600 the first call falls exactly on midnight, from 85800 at 1200 on the next day, from
// 86399 at 1799. 36000 stays within one day, and 0 starts on the first second.
INSTANTIATE_TEST_SUITE_P(StartTimes, PeriodicCall,
                         ::testing::Values(36000, 84600, 85800, 86399, 0),
                         [](const auto &info) { return "at" + std::to_string(info.param); });

TEST_F(CruiseCabin, TheNextPeriodicCallIsCountedFromTheEndOfTheLastOne) {
  // The clock moves on by 15 seconds while the call runs; the next call comes 30 minutes
  // after the call ended, here past midnight.
  const int start = 84000;
  brief_at(start);
  int64_t t0 = at(start + 1800);
  h.run(100);
  at(start + 1815);
  // With the cycle inside `at`, 306 cycles have passed since `t0`, enough to reach the end at 301.
  // The clock then reads 85815, the time from which the next call counts.
  h.run(205);
  auto k = keys();
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[1], std::make_tuple(t0 + 301, kClose, kCabinWindow));

  h.journal().clear();
  // 87600 wraps to 1200, which is 30 minutes after the first call began; the call is due at 1215,
  // 30 minutes after it ended.
  at(start + 3600);
  h.run(60);
  at(start + 3614);
  h.run(60);
  EXPECT_TRUE(ticks_of(kChime).empty()) << "30 minutes after the call began is too early";
  int64_t t1 = at(start + 3615);
  // Stops after the intercom write at 41 and well before the end at 301, so only one write is
  // expected.
  h.run(45);
  EXPECT_EQ(ticks_of(kChime), std::vector<int64_t>{t1 + 21});
  EXPECT_EQ(writes("intercom"), (std::vector<std::pair<int64_t, int64_t>>{{t1 + 41, 5}}));
}

TEST_F(CruiseCabin, ACruiseStartedBeforeMidnightCountsOnAfterIt) {
  // Ten minutes before midnight; ten minutes after it both counters read 20 minutes, which
  // starts the sick passenger event picked by the chance token 20.
  brief_at(kDay - 600, 20.0);
  // 600 seconds before midnight and 599 after it make 1199, one second short of 20 minutes.
  at(599);
  h.run(2);
  EXPECT_TRUE(writes("sick").empty());
  int64_t t0 = at(600);
  // The sick flag is written on the very tick the minute is reached. The chime follows after 20
  // cycles and the intercom after 40, each one cycle sooner than in a periodic call.
  EXPECT_EQ(writes("sick"), (std::vector<std::pair<int64_t, int64_t>>{{t0, 1}}));
  h.run(45);
  EXPECT_EQ(ticks_of(kChime), std::vector<int64_t>{t0 + 20});
  EXPECT_EQ(writes("intercom"), (std::vector<std::pair<int64_t, int64_t>>{{t0 + 40, 10}}));
}

// `intercom` is the value written when the event opens the cabin window. It differs per event and
// from the 5 of a periodic call.
struct EventCase {
  double chance;
  int minute;  // 0: no event
  int32_t intercom;
  bool sick;
};
void PrintTo(const EventCase &c, std::ostream *out) { *out << "chance " << c.chance; }

class CabinEvent : public CruiseCabin, public ::testing::WithParamInterface<EventCase> {};

TEST_P(CabinEvent, StartsAtItsMinuteOncePerLoad) {
  const EventCase &c = GetParam();
  const int start = 43200;
  brief_at(start, c.chance);
  // Sixty cycles at each stop let an event run through its step at 40 before the clock moves on.
  // The list ends before minute 30, so a periodic call cannot add a chime.
  for (int m : {5, 10, 20, 26, 27}) {
    at(start + 60 * m);
    h.run(60);
  }
  std::vector<std::pair<int64_t, int64_t>> expected_calls;
  if (c.minute) {
    // The event's tick is the one on which the clock reached its minute.
    auto sets = h.journal().where([&](const host::Entry &e) {
      return e.kind == Kind::TokenSet && e.a == kTimeOfDay && e.real == start + 60.0 * c.minute;
    });
    ASSERT_EQ(sets.size(), 1u);
    int64_t t0 = sets[0].tick + 1;
    EXPECT_EQ(ticks_of(kChime), std::vector<int64_t>{t0 + 20});
    expected_calls.emplace_back(t0 + 40, c.intercom);
    // The event opens the cabin window and never closes it.
    EXPECT_EQ(keys(), (std::vector<std::tuple<int64_t, uint32_t, int32_t>>{
                          {t0 + 40, kOpen, kCabinWindow}}));
    EXPECT_EQ(writes("sick").size(), c.sick ? 1u : 0u);
  } else {
    EXPECT_TRUE(ticks_of(kChime).empty());
  }
  EXPECT_EQ(writes("intercom"), expected_calls);

  // An hour later the minute comes round again: no second event.
  h.journal().clear();
  // These are minutes 10, 20 and 26 of the second hour. The clock jumps from 27 to 70, over minute
  // 30, and no periodic call is made up for.
  for (int m : {70, 80, 86}) {
    at(start + 60 * m);
    h.run(60);
  }
  EXPECT_TRUE(ticks_of(kChime).empty());
  EXPECT_TRUE(writes("intercom").empty());
}

// The chance must equal 10, 20 or 30 exactly; 10.5 and 15 pick nothing, and neither do 0 and 40.
INSTANTIATE_TEST_SUITE_P(
    Chances, CabinEvent,
    ::testing::Values(EventCase{10.0, 10, 7, false}, EventCase{20.0, 20, 10, true},
                      EventCase{30.0, 26, 12, false}, EventCase{0.0, 0, 0, false},
                      EventCase{15.0, 0, 0, false}, EventCase{10.5, 0, 0, false},
                      EventCase{40.0, 0, 0, false}),
    [](const auto &info) {
      // Scaled by 10 so that 10.0 and 10.5 get different names without a decimal point.
      return "chance" + std::to_string(static_cast<int>(info.param.chance * 10));
    });

TEST_F(CruiseCabin, MealsAndEntertainmentAreAnnouncedOncePerLoad) {
  // Both announcements need `fapa` to be exactly 1. Entertainment also needs a flight time of at
  // least 240, so 239 gives meals alone, and -1 read as unsigned is far above the limit.
  const struct {
    int32_t fapa, flttime;
    bool meals, ife;
  } cases[] = {
      {1, 240, true, true}, {1, 239, true, false}, {0, 600, false, false},
      {1, -1, true, true},  // the flight time is compared as unsigned
      {2, 600, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "fapa " << c.fapa << ", flttime " << c.flttime);
    // A fresh load is needed in each round, because the panel remembers what it has announced
    // until it is unloaded.
    h.unload(kCabin);
    h.journal().clear();
    h.load(kCabin);
    h.key_event(kOpen, kWindow);
    h.run(2);
    h.set_crew("fapa", c.fapa);
    // Set after the panel has been drawn, since the first draw would clear it to 0.
    h.set_crew("flttime", c.flttime);
    const int start = 20000;
    brief_at(start);
    int64_t meals_tick = at(start + 5 * 60);
    h.run(3);
    int64_t ife_tick = at(start + 35 * 60);
    h.run(3);
    // 65 and 95 are minutes 5 and 35 of the next hour; the lists below still expect one tick at
    // most.
    at(start + 65 * 60);  // the minutes come round again
    at(start + 95 * 60);
    h.run(3);
    EXPECT_EQ(ticks_of(kMeals), c.meals ? std::vector<int64_t>{meals_tick} : std::vector<int64_t>{});
    EXPECT_EQ(ticks_of(kIfe), c.ife ? std::vector<int64_t>{ife_tick} : std::vector<int64_t>{});
  }
}

TEST_F(CruiseCabin, ARestartWithoutUnloadingKeepsTheCruise) {
  h.set_crew("fapa", 1);
  h.set_crew("flttime", 300);
  const int start = 40000;
  // A chance of 10 puts an event at minute 10, so both the meals and the event are used up before
  // the restart.
  brief_at(start, 10.0);
  at(start + 5 * 60);
  at(start + 10 * 60);
  h.run(45);
  ASSERT_EQ(ticks_of(kMeals).size(), 1u);
  ASSERT_EQ(writes("intercom").size(), 1u);

  h.restart(kCabin);
  h.run(2);
  // A restart is not a new load: the first-draw mark, the flight time and the brief already played
  // are all kept.
  EXPECT_EQ(h.crew("flttime"), 300) << "no second first-draw reset";
  EXPECT_EQ(text(kStatusText), "CRUISE ACTIVE");
  left(kPlayBrief);
  h.run(1);
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u) << "the brief stage survives";

  // The timeline restarted by that PLAY BRIEF (clock at minute 10) passes its minutes 5 and
  // 10 again.
  h.journal().clear();
  at(start + 15 * 60);
  at(start + 20 * 60);
  h.run(45);
  EXPECT_TRUE(ticks_of(kMeals).empty());
  EXPECT_TRUE(writes("intercom").empty());
}

TEST_F(CruiseCabin, DescentStopsTheTimelineOncePerLoad) {
  const int start = 30000;
  brief_at(start);
  at(start + 600);
  // The descent stage is seen by the next cycle, which stops the timeline at minute 10, before the
  // first periodic call.
  h.set_crew("mode", 5000);
  h.run(1);
  h.journal().clear();
  at(start + 1800);
  at(start + 3600);
  // Longer than a whole call of 301 cycles, so a late chime would also be caught.
  h.run(400);
  EXPECT_TRUE(ticks_of(kChime).empty()) << "no cabin call once the timeline has stopped";

  // A new brief starts it again, and descent no longer stops it.
  brief_at(start + 4000);
  // PLAY BRIEF has set the stage back to 4000, so descent is entered a second time here. The stop
  // was already used in this load, and the call due 1800 seconds after the new brief still comes.
  h.set_crew("mode", 5000);
  h.run(2);
  at(start + 4000 + 1800);
  // Enough for the chime at 21; the rest of the call does not matter here.
  h.run(30);
  EXPECT_EQ(ticks_of(kChime).size(), 1u);
}

TEST_F(CruiseCabin, ASecondBriefRestartsTheTimeline) {
  const int start = 50000;
  brief_at(start, 30.0);
  at(start + 20 * 60);
  // Without the title the brief stays as played, so this press only moves the start of the
  // timeline to minute 20.
  brief_at(start + 20 * 60, 0.0);  // a chance of 0 keeps the event picked first
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u) << "the brief itself is not replayed";
  h.journal().clear();
  // Minute 30 of the first brief is minute 10 of the second, so neither a call nor the event is
  // due.
  at(start + 30 * 60);
  h.run(60);
  EXPECT_TRUE(ticks_of(kChime).empty()) << "only ten minutes since the second brief";
  // 20 + 26 = 46. The event was picked by the first brief's chance of 30, but its minute counts
  // from the second.
  int64_t event = at(start + 46 * 60);  // minute 26 of the restarted cruise
  h.run(60);
  EXPECT_EQ(writes("intercom"), (std::vector<std::pair<int64_t, int64_t>>{{event + 40, 12}}));
  int64_t call = at(start + 50 * 60);  // 30 minutes after the second brief
  h.run(60);
  // The event chimes 20 cycles after its start and the periodic call 21 after its own, so the two
  // offsets differ on purpose.
  EXPECT_EQ(ticks_of(kChime), (std::vector<int64_t>{event + 20, call + 21}));
}

}  // namespace
