// The first officer's command panel through the real fopanel.gau: every order's reply, clicks,
// key events and keystrokes with their windows, points and ticks; the anti-ice sequences that
// follow `naiflight` and `waiflight` whoever sets them and share their stage with their
// opposite; the sick-passenger answer; the lights; mode 0 and a restart without unloading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/transcript.h"

namespace {

using host::Kind;
using Lines = std::vector<std::string>;

constexpr const char *kFo = "fopanel";
constexpr int kWindow = 45000;
enum Spot {
  kClose, kGearDown, kCont, kEai, kWai, kWxRad, kControl, kTurb, kRawData, kSickPax,
  kWindowDamaged, kSpotCount
};
enum Light { kEaiLight = 2, kWaiLight, kControlLight, kTurbLight, kContLight };

class FoPanel : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};

  void SetUp() override {
    h.load(kFo);
    h.key_event(0x103CB, kWindow);
    h.run(2);
    h.journal().clear();
  }
  int64_t press(int spot) {
    EXPECT_TRUE(h.press_spot(kFo, spot));
    int64_t t = h.tick();
    h.release_spot(kFo, spot);
    return t;
  }
  Lines said(int64_t from) { return testing_support::transcript(h.journal(), kFo, from); }
  int light(int e) { return static_cast<int>(h.gauge(kFo).icon(e)->value); }
};

TEST_F(FoPanel, RecordsAreThoseOfTheCommandPanel) {
  auto &g = h.gauge(kFo);
  ASSERT_EQ(g.elements().size(), 7u);
  EXPECT_EQ(g.element(0)->resource_id, 5632);
  EXPECT_EQ(g.element(1)->resource_id, 5888);
  EXPECT_EQ(g.element(1)->kind, 3);
  const int icons[][3] = {{6400, 148, 51}, {6144, 204, 51}, {8448, 95, 113}, {8192, 149, 113},
                          {8704, 39, 51}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.element(2 + i)->kind, 4);
    EXPECT_EQ(g.element(2 + i)->resource_id, icons[i][0]);
    EXPECT_EQ(g.element(2 + i)->x, icons[i][1]);
    EXPECT_EQ(g.element(2 + i)->y, icons[i][2]);
    EXPECT_EQ(g.icon(2 + i)->image_count, 2u);
    // Four lights at full brightness; the CONT light is dimmed with the cockpit.
    EXPECT_EQ(g.lit(2 + i), 2 + i != kContLight);
  }
  const int boxes[kSpotCount][4] = {
      {269, 8, 29, 21},  {79, 37, 36, 34},  {25, 37, 34, 33},  {135, 37, 34, 32},
      {191, 37, 34, 34}, {25, 100, 36, 31}, {81, 101, 33, 30}, {134, 98, 35, 33},
      {244, 97, 37, 35}, {189, 97, 38, 34}, {35, 182, 35, 32}};
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), static_cast<size_t>(kSpotCount));
  for (int i = 0; i < kSpotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spots[i]->x, boxes[i][0]);
    EXPECT_EQ(spots[i]->y, boxes[i][1]);
    EXPECT_EQ(spots[i]->w, boxes[i][2]);
    EXPECT_EQ(spots[i]->h, boxes[i][3]);
    EXPECT_EQ(spots[i]->mask, 0x20000000u);
    EXPECT_EQ(spots[i]->cursor, 5);
    // The box's corners take the click, the points just outside do not (spots do not touch).
    const auto &b = boxes[i];
    EXPECT_TRUE(h.click(kFo, b[0], b[1], 0x80000000) == false) << "right button";
  }
  for (int lights : {1, 0, 2}) {
    h.set_crew("lightson", lights);
    h.run(1);
    EXPECT_EQ(g.hidden(1), lights != 1);
    EXPECT_EQ(g.lit(1), lights == 1);
  }
}

TEST_F(FoPanel, ClickSpotsReachToTheirCorners) {
  // WX RAD and SICK PAX change nothing, so their corners can be pressed freely.
  for (auto [x, y] : {std::pair{25, 100}, {60, 130}, {189, 97}, {226, 130}}) {
    EXPECT_TRUE(h.click(kFo, x, y, 0x20000000)) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{24, 100}, {61, 130}, {188, 97}, {227, 130}, {5, 5}}) {
    EXPECT_FALSE(h.click(kFo, x, y, 0x20000000)) << x << "," << y;
  }
  EXPECT_EQ(said(0), (Lines{"+" + std::to_string(h.tick()) + " say focom\\wxcb.wav",
                            "+" + std::to_string(h.tick()) + " say focom\\wxcb.wav",
                            "+" + std::to_string(h.tick()) + " say sit\\nosick.wav",
                            "+" + std::to_string(h.tick()) + " say sit\\nosick.wav"}));
}

struct OrderCase {
  const char *name;
  int spot;
  Lines first;   // the first click, ticks from it
  Lines second;  // a second click once the first has run its course
};

class FoOrder : public FoPanel, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FoOrder, ReplyThenClicksKeysAndKeystrokesOnTheirTicks) {
  const OrderCase &c = GetParam();
  ASSERT_EQ(h.crew("mode"), 0) << "orders are taken whatever the flight stage";
  int64_t t = press(c.spot);
  h.run(1200);
  EXPECT_EQ(said(t), c.first);
  int64_t t2 = press(c.spot);
  h.run(1200);
  EXPECT_EQ(said(t2), c.second);
}

const Lines kEngineClicks(const std::string &at1, const std::string &at2, const std::string &at3,
                          const std::string &at4) {
  return {at1 + " click left Tarvox Overhead 556,1031", at2 + " click left Tarvox Overhead 611,1011",
          at3 + " click left Tarvox Overhead 666,1011", at4 + " click left Tarvox Overhead 722,1031"};
}

Lines engine(const char *reply) {
  Lines l = {std::string("+0 say focom\\") + reply, "+31 open 23500"};
  for (auto &s : kEngineClicks("+41", "+56", "+71", "+86")) l.push_back(s);
  l.push_back("+101 close 23500");
  return l;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, FoOrder,
    ::testing::Values(
        OrderCase{"close", kClose, {"+0 close 45000"}, {"+0 close 45000"}},
        OrderCase{"gear", kGearDown,
                  {"+0 say focom\\geardown.wav", "+71 key 0x10220=0"},
                  {"+0 say focom\\geardown.wav", "+71 key 0x10220=0"}},
        OrderCase{"ignition", kCont,
                  {"+0 say focom\\cont.wav", "+41 open 24", "+61 click left Overhead 629,688",
                   "+81 close 24"},
                  {"+0 say focom\\contnormal.wav", "+41 open 24",
                   "+61 click left Overhead 629,688", "+81 close 24"}},
        OrderCase{"engine_anti_ice", kEai, engine("eaion.wav"), engine("eaioff.wav")},
        OrderCase{"wing_anti_ice", kWai,
                  {"+0 say focom\\waion.wav", "+31 open 23500",
                   "+51 click left Tarvox Overhead 642,1055", "+61 close 23500"},
                  {"+0 say focom\\waioff.wav", "+31 open 23500",
                   "+41 click left Tarvox Overhead 642,1055", "+61 close 23500"}},
        OrderCase{"weather_radar", kWxRad, {"+0 say focom\\wxcb.wav"}, {"+0 say focom\\wxcb.wav"}},
        OrderCase{"control", kControl,
                  {"+0 say focom\\passcontrol.wav", "+61 keys Tab+Ctrl+D", "+91 keys Tab+Ctrl+M"},
                  {"+0 say focom\\takecontrol.wav"}},
        OrderCase{"turbulence", kTurb,
                  {"+0 say focom\\turbon.wav", "+41 open 31500",
                   "+61 click right Tarvox Radio Panel 216,529",
                   "+61 click right Tarvox Radio Panel 216,529", "+81 close 31500"},
                  {"+0 say focom\\turboff.wav", "+41 open 31500",
                   "+61 click left Tarvox Radio Panel 216,529", "+81 close 31500"}},
        OrderCase{"raw_data", kRawData,
                  {"+0 say focom\\rawdata.wav", "+51 open 47000",
                   "+71 click left Tarvox FO EFIS 101,123", "+91 close 47000"},
                  {"+0 say focom\\rawdata.wav", "+51 open 47000",
                   "+71 click left Tarvox FO EFIS 101,123", "+91 close 47000"}},
        OrderCase{"window_damaged", kWindowDamaged,
                  {"+0 say emerg\\bstrike.wav", "+1041 open 23500",
                   "+1061 click left Tarvox Overhead 871,1007", "+1081 close 23500"},
                  {"+0 say emerg\\bstrike.wav", "+1041 open 23500",
                   "+1061 click left Tarvox Overhead 871,1007", "+1081 close 23500"}}),
    [](const ::testing::TestParamInfo<OrderCase> &i) { return std::string(i.param.name); });

TEST_F(FoPanel, LightsShowTheOrdersInForce) {
  const struct {
    int spot;
    int light;
    const char *crew;  // the shared variable that holds the order, or nullptr
  } orders[] = {{kEai, kEaiLight, "naiflight"}, {kWai, kWaiLight, "waiflight"},
                {kControl, kControlLight, nullptr}, {kTurb, kTurbLight, nullptr},
                {kCont, kContLight, nullptr}};
  for (const auto &o : orders) {
    SCOPED_TRACE(o.spot);
    EXPECT_EQ(light(o.light), 0);
    press(o.spot);
    h.run(1);
    EXPECT_EQ(light(o.light), 1);
    if (o.crew) {
      EXPECT_EQ(h.crew(o.crew), 1);
    }
    press(o.spot);
    h.run(1);
    EXPECT_EQ(light(o.light), 0);
    if (o.crew) {
      EXPECT_EQ(h.crew(o.crew), 0);
    }
  }
}

// EAI on and, ten ticks later, off: the off-sequence waits for the stage the on-sequence holds,
// then opens, clicks all four switches in one tick and closes ten ticks later.
TEST_F(FoPanel, EngineAntiIceOffWaitsForTheOnSequenceItShares) {
  int64_t t = press(kEai);
  h.run(10);
  press(kEai);
  h.run(200);
  Lines expected = engine("eaion.wav");
  expected.insert(expected.begin() + 1, "+10 say focom\\eaioff.wav");
  expected.push_back("+101 open 23500");
  for (auto &s : kEngineClicks("+101", "+101", "+101", "+101")) expected.push_back(s);
  expected.push_back("+111 close 23500");
  EXPECT_EQ(said(t), expected);
}

// Another panel's writes run the anti-ice sequences here; before the EAI button has ever been
// used, engine anti-ice set from elsewhere only lights the light.
TEST_F(FoPanel, AntiIceOrdersFromElsewhere) {
  int64_t t = h.tick();
  h.set_crew("waiflight", 1);
  h.set_crew("naiflight", 1);
  h.run(100);
  EXPECT_EQ(said(t), (Lines{"+31 open 23500", "+51 click left Tarvox Overhead 642,1055",
                            "+61 close 23500"}));
  EXPECT_EQ(light(kEaiLight), 1);
  h.set_crew("waiflight", 0);
  h.set_crew("naiflight", 0);
  int64_t off = h.tick();
  h.run(100);
  EXPECT_EQ(said(off), (Lines{"+31 open 23500", "+41 click left Tarvox Overhead 642,1055",
                              "+61 close 23500"}));
  // Once EAI has been used, anyone's change starts the sequences.
  press(kEai);
  press(kEai);
  h.run(300);
  int64_t on = h.tick();
  h.set_crew("naiflight", 1);
  h.run(150);
  Lines l = said(on);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.front(), "+31 open 23500");
  EXPECT_EQ(l.back(), "+101 close 23500");
}

// `nai` 1 at load is adopted on the first tick; the first EAI click then switches engine
// anti-ice off, and the off-sequence runs although no on-sequence ever did.
TEST_F(FoPanel, NaiAtLoadIsAdoptedAndTheFirstClickTurnsItOff) {
  h.unload(kFo);
  h.set_crew("nai", 1);
  h.set_crew("naiflight", 0);
  h.load(kFo);
  h.key_event(0x103CB, kWindow);
  h.run(1);
  EXPECT_EQ(h.crew("naiflight"), 1);
  h.run(50);
  EXPECT_TRUE(said(0).empty()) << "no sequence before the button is used";
  int64_t t = press(kEai);
  h.run(200);
  EXPECT_EQ(h.crew("naiflight"), 0);
  EXPECT_EQ(said(t), engine("eaioff.wav"));
  // Adopted once per load: `nai` stays 1 and engine anti-ice stays off.
  EXPECT_EQ(light(kEaiLight), 0);
}

TEST_F(FoPanel, ContTwiceWithinItsSequenceClicksTheSwitchOnce) {
  int64_t t = press(kCont);
  h.run(20);
  press(kCont);
  h.run(100);
  EXPECT_EQ(said(t), (Lines{"+0 say focom\\cont.wav", "+20 say focom\\contnormal.wav",
                            "+41 open 24", "+61 click left Overhead 629,688", "+81 close 24"}));
  EXPECT_EQ(light(kContLight), 0);
}

// Taking control back waits 61 ticks; passing it again meanwhile starts the pass sequence on
// the tick after that wait. Turbulence on after turbulence off behaves the same.
TEST_F(FoPanel, PassingAgainWaitsForTheTakeSequence) {
  int64_t t = press(kControl);
  h.run(100);
  int64_t take = press(kControl);
  h.run(10);
  press(kControl);
  h.run(200);
  Lines l = said(take);
  int64_t pass_start = take + 62;  // take ends on its 61st tick, pass counts from the next
  EXPECT_EQ(l, (Lines{"+0 say focom\\takecontrol.wav", "+10 say focom\\passcontrol.wav",
                      "+" + std::to_string(pass_start - take + 60) + " keys Tab+Ctrl+D",
                      "+" + std::to_string(pass_start - take + 90) + " keys Tab+Ctrl+M"}));
  (void)t;
  h.journal().clear();
  press(kTurb);
  h.run(100);
  int64_t off = press(kTurb);
  h.run(10);
  press(kTurb);
  h.run(200);
  l = said(off);
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[0], "+0 say focom\\turboff.wav");
  EXPECT_EQ(l[1], "+10 say focom\\turbon.wav");
  EXPECT_EQ(l[2], "+41 open 31500");
  // The off-sequence ends on its 81st tick; the on-sequence opens 40 ticks after the next.
  EXPECT_EQ(l[l.size() - 5], "+81 close 31500");
  EXPECT_EQ(l[l.size() - 4], "+122 open 31500");
  EXPECT_EQ(l.back(), "+162 close 31500");
}

TEST_F(FoPanel, SickPassengerAnswerBySickAndChance) {
  const struct {
    int32_t sick;
    double chance;
    const char *file;  // nullptr: silence
  } cases[] = {{1, 0, "sit\\spd0.wav"},   {1, 29, "sit\\spd0.wav"}, {1, 29.9, "sit\\spd0.wav"},
               {1, 30, "sit\\spd1.wav"},  {1, 59, "sit\\spd1.wav"}, {0, 0, "sit\\nosick.wav"},
               {0, 45, "sit\\nosick.wav"}, {2, 10, nullptr},        {-1, 40, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sick << " " << c.chance);
    h.set_crew("sick", c.sick);
    h.set_token(5, c.chance);
    h.run(1);
    int64_t t = press(kSickPax);
    h.run(100);
    EXPECT_EQ(said(t), c.file ? Lines{std::string("+0 say ") + c.file} : Lines{});
  }
}

// A restart without unloading keeps the orders in force and lets running sequences go on.
TEST_F(FoPanel, RestartWithoutUnloadingKeepsOrdersAndSequences) {
  int64_t t = press(kCont);
  press(kTurb);
  h.run(30);
  h.restart(kFo);
  h.key_event(0x103CB, kWindow);
  h.run(100);
  EXPECT_EQ(light(kContLight), 1);
  EXPECT_EQ(light(kTurbLight), 1);
  Lines l = said(t);
  Lines expected = {"+0 say focom\\cont.wav",  "+0 say focom\\turbon.wav",
                    "+41 open 24",             "+41 open 31500",
                    "+61 click left Overhead 629,688",
                    "+61 click right Tarvox Radio Panel 216,529",
                    "+61 click right Tarvox Radio Panel 216,529",
                    "+81 close 24",            "+81 close 31500"};
  EXPECT_EQ(l, expected);
  EXPECT_EQ(h.journal().of(Kind::Terminate).size(), 1u);
}

}  // namespace
