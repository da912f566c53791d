// The start crew's go-ahead through the real gatecall.gau: the pressure call in each accent, the
// first officer's before-pushback sequence to the tick, the controller's reply with our call
// sign, STANDBY, mode 0 and a restart without unloading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/transcript.h"

namespace {

using host::Kind;
using Lines = std::vector<std::string>;

constexpr const char *kGate = "gatecall";
constexpr int kWindow = 31000;
enum Spot { kGoAhead, kStandby };
constexpr int kCallsignText = 2;

class GateCall : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};

  void SetUp() override { reload(); }
  // A fresh load: the plug-in's state cells start from zero again.
  void reload(int32_t callsign = 7, int32_t pushbackcall = 0) {
    if (h.has_gauge(kGate)) h.unload(kGate);
    h.set_crew("callsign", callsign);
    h.set_crew("region", 0);
    h.set_crew("pushbackcall", pushbackcall);
    h.load(kGate);
    h.key_event(0x103CB, kWindow);
    h.run(2);
    h.journal().clear();
  }
  int64_t press(int spot) {
    EXPECT_TRUE(h.press_spot(kGate, spot));
    int64_t t = h.tick();
    h.release_spot(kGate, spot);
    return t;
  }
  Lines said(int64_t from) { return testing_support::transcript(h.journal(), kGate, from); }
};

// The first officer's work, counted in ticks from the click on GO AHEAD.
const Lines kSequence = {
    "+1 add push atc\\7.wav",
    "+401 open 23500",
    "+431 click left Tarvox Overhead 420,993",
    "+446 click left Tarvox Overhead 111,1000",
    "+461 click left Tarvox Overhead 215,1000",
    "+476 click left Tarvox Overhead 320,1000",
    "+496 keys Tab+Ctrl+A",
    "+521 say fo\\doorsauto.wav",
    "+551 keys Tab+Ctrl+B",
    "+581 group push",
    "+581 say atc\\7.wav as push",
    "+851 click left Tarvox Overhead 1138,1139",
    "+871 close 23500",
};

TEST_F(GateCall, RecordsAreThoseOfTheStartCrewPanel) {
  auto &g = h.gauge(kGate);
  ASSERT_EQ(g.elements().size(), 3u);
  EXPECT_EQ(g.element(0)->resource_id, 0x1100);
  EXPECT_EQ(g.element(1)->kind, 3) << "the lit overlay";
  EXPECT_EQ(g.element(kCallsignText)->kind, 2);
  EXPECT_EQ(g.element(kCallsignText)->x, 169);
  EXPECT_EQ(g.element(kCallsignText)->y, 47);
  EXPECT_TRUE(g.hidden(kCallsignText));
  EXPECT_EQ(g.text(kCallsignText), "0.00");
  const int boxes[][4] = {{59, 35, 34, 33}, {126, 36, 36, 32}};
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spots[i]->x, boxes[i][0]);
    EXPECT_EQ(spots[i]->y, boxes[i][1]);
    EXPECT_EQ(spots[i]->w, boxes[i][2]);
    EXPECT_EQ(spots[i]->h, boxes[i][3]);
    EXPECT_EQ(spots[i]->mask, 0x20000000u);
    EXPECT_EQ(spots[i]->cursor, 5);
  }
  for (int lights : {1, 0, 2, 1}) {
    h.set_crew("lightson", lights);
    h.run(1);
    EXPECT_EQ(g.hidden(1), lights != 1) << lights;
    EXPECT_EQ(g.lit(1), lights == 1) << lights;
  }
}

TEST_F(GateCall, ClickSpotsTakeOnlyALeftPressInsideTheirBoxes) {
  // Just inside each corner, then just outside.
  EXPECT_TRUE(h.click(kGate, 59, 35, 0x20000000));
  EXPECT_TRUE(h.click(kGate, 92, 67, 0x20000000));
  EXPECT_TRUE(h.click(kGate, 126, 36, 0x20000000));
  EXPECT_TRUE(h.click(kGate, 161, 67, 0x20000000));
  EXPECT_FALSE(h.click(kGate, 58, 35, 0x20000000));
  EXPECT_FALSE(h.click(kGate, 93, 50, 0x20000000));
  EXPECT_FALSE(h.click(kGate, 162, 50, 0x20000000));
  EXPECT_FALSE(h.click(kGate, 70, 50, 0x80000000)) << "no right button";
}

struct AccentCase {
  int32_t region;
  const char *file;  // nullptr: no pressure call
};

class GateCallAccent : public GateCall, public ::testing::WithParamInterface<AccentCase> {};

TEST_P(GateCallAccent, GoAheadCallsInTheAccentClosesThePanelAndStartsTheSequence) {
  const AccentCase &c = GetParam();
  h.set_crew("region", c.region);
  int64_t t = press(kGoAhead);
  Lines expected;
  if (c.file) expected.push_back(std::string("+0 say ") + c.file);
  expected.push_back("+0 close 31000");
  EXPECT_EQ(said(t), expected);
  EXPECT_FALSE(h.windows().is_open(kWindow));
  h.run(900);
  expected.insert(expected.end(), kSequence.begin(), kSequence.end());
  EXPECT_EQ(said(t), expected) << "the sequence does not depend on the accent";
}

INSTANTIATE_TEST_SUITE_P(Regions, GateCallAccent,
                         ::testing::Values(AccentCase{0, "startcrew\\us\\pressure.wav"},
                                           AccentCase{1, "startcrew\\es\\pressure.wav"},
                                           AccentCase{2, "startcrew\\uk\\pressure.wav"},
                                           AccentCase{3, "startcrew\\fr\\pressure.wav"},
                                           AccentCase{4, "startcrew\\de\\pressure.wav"},
                                           AccentCase{5, nullptr}, AccentCase{-1, nullptr}),
                         [](const ::testing::TestParamInfo<AccentCase> &i) {
                           return "region" + std::to_string(i.param.region + 1);
                         });

TEST_F(GateCall, CallsignIsAddedOnTheNextTickAndOnlyKnownOnes) {
  const struct {
    int32_t callsign;
    const char *file;
  } cases[] = {{0, "atc\\0.wav"}, {25, "atc\\25.wav"}, {26, nullptr}, {-1, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.callsign);
    reload(c.callsign);
    host::Host &fresh = h;
    ASSERT_TRUE(fresh.press_spot(kGate, kGoAhead));
    int64_t t = fresh.tick();
    fresh.run(1);
    auto adds = fresh.journal().of(Kind::GroupAdd);
    if (!c.file) {
      EXPECT_TRUE(adds.empty());
      // Tried again on every tick: a call sign that becomes known is added at once.
      fresh.run(50);
      fresh.set_crew("callsign", 3);
      fresh.run(1);
      adds = fresh.journal().of(Kind::GroupAdd);
      ASSERT_EQ(adds.size(), 1u);
      EXPECT_EQ(adds[0].text, "sound\\tarvox\\747\\atc\\3.wav");
      EXPECT_EQ(adds[0].tick, t + 52);
      continue;
    }
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].name, "push");
    EXPECT_EQ(adds[0].text, std::string("sound\\tarvox\\747\\") + c.file);
    EXPECT_EQ(adds[0].tick, t + 1);
    fresh.set_crew("callsign", 9);
    fresh.run(20);
    EXPECT_EQ(fresh.journal().of(Kind::GroupAdd).size(), 1u) << "added once";
  }
}

// The controller's reply waits for `pushbackcall` 0 at any tick while the sequence runs after
// its 580th; it is heard at most once.
TEST_F(GateCall, ControllerAnswersOnlyWhileTheFirstOfficerCallsForPush) {
  const struct {
    int change_at;  // pushbackcall becomes 0 just before this tick after the click; -1 never
    int64_t heard;  // tick of the group play; -1 not heard
  } cases[] = {{-1, -1}, {300, 581}, {700, 700}, {870, 870}, {871, -1}, {1000, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.change_at);
    // A host of its own: the sound library's groups outlive a load of the plug-in.
    if (h.has_gauge(kGate)) h.unload(kGate);
    host::Host fresh{testing_support::options()};
    fresh.set_crew("callsign", 7);
    fresh.set_crew("pushbackcall", 1);
    fresh.load(kGate);
    fresh.key_event(0x103CB, kWindow);
    fresh.run(2);
    ASSERT_TRUE(fresh.press_spot(kGate, kGoAhead));
    int64_t t = fresh.tick();
    for (int i = 1; i <= 1100; ++i) {
      if (i == c.change_at) fresh.set_crew("pushbackcall", 0);
      fresh.run(1);
    }
    auto plays = fresh.journal().of(Kind::GroupPlay);
    if (c.heard < 0) {
      EXPECT_TRUE(plays.empty());
      continue;
    }
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].name, "push");
    EXPECT_EQ(plays[0].text, "sound\\tarvox\\747\\atc\\7.wav");
    EXPECT_EQ(plays[0].tick, t + c.heard);
  }
}

TEST_F(GateCall, StandbyOnlyPlaysTheCabinsCall) {
  int64_t t = press(kStandby);
  press(kStandby);
  h.run(1000);
  EXPECT_EQ(said(t), (Lines{"+0 say fa\\standby.wav", "+0 say fa\\standby.wav"}));
  EXPECT_TRUE(h.windows().is_open(kWindow));
}

// The go-ahead flag stays set: a second GO AHEAD repeats the call and the close, but the
// sequence, the call sign and the controller run once per load. Neither depends on `mode`.
TEST_F(GateCall, SequenceRunsOncePerLoadWhateverTheMode) {
  ASSERT_EQ(h.crew("mode"), 0);
  int64_t t = press(kGoAhead);
  h.run(100);
  int64_t again = press(kGoAhead);
  h.run(1000);
  Lines all = said(t);
  Lines expected = {"+0 say startcrew\\us\\pressure.wav", "+0 close 31000", kSequence[0]};
  std::string at = "+" + std::to_string(again - t) + " ";
  expected.push_back(at + "say startcrew\\us\\pressure.wav");
  expected.push_back(at + "close 31000");
  expected.insert(expected.end(), kSequence.begin() + 1, kSequence.end());
  EXPECT_EQ(all, expected);
  EXPECT_EQ(h.journal().of(Kind::GroupAdd).size(), 1u);
  // A third press after the sequence has ended starts nothing either.
  int64_t third = press(kGoAhead);
  h.run(1000);
  EXPECT_EQ(said(third), (Lines{"+0 say startcrew\\us\\pressure.wav", "+0 close 31000"}));
}

TEST_F(GateCall, RestartWithoutUnloadingKeepsTheSequenceWhereItIs) {
  int64_t t = press(kGoAhead);
  h.run(200);
  h.restart(kGate);
  h.key_event(0x103CB, kWindow);
  h.run(800);
  Lines all = said(t);
  // The sequence goes on counting from where it was: the restart adds the window's own events.
  Lines sequence;
  for (const auto &l : all)
    if (l.find("31000") == std::string::npos && l.find("pressure") == std::string::npos)
      sequence.push_back(l);
  EXPECT_EQ(sequence, kSequence);
  EXPECT_EQ(h.journal().of(Kind::Terminate).size(), 1u) << "pre-kill stops every sound";
  int64_t t2 = press(kGoAhead);
  h.run(1000);
  EXPECT_EQ(said(t2), (Lines{"+0 say startcrew\\us\\pressure.wav", "+0 close 31000"}))
      << "no second sequence after the restart";
}

TEST_F(GateCall, ClicksLandInAnUndockedOverheadAndGoNowhereWhenItCannotBeFound) {
  h.windows().set_docked("Tarvox Overhead", false);
  int64_t t = press(kGoAhead);
  h.run(900);
  Lines all = said(t);
  EXPECT_EQ(Lines(all.begin() + 2, all.end()), kSequence);
  // A configuration without the overhead: opening and closing are still sent, nothing posted.
  h.unload(kGate);
  host::Options o = testing_support::options();
  o.panel_cfg = "[Window Titles]\nWindow00=Tarvox Start Crew\n[Window00]\nident=31000\n"
                "window_size=220,100\nvisible=1\ngauge00=gatecall!gatecall, 0,0,220,100\n";
  host::Host bare{o};
  bare.load(kGate);
  bare.run(2);
  ASSERT_TRUE(bare.press_spot(kGate, kGoAhead));
  int64_t b = bare.tick();
  bare.run(900);
  EXPECT_TRUE(bare.journal().of(Kind::Post).empty());
  Lines rest = testing_support::transcript(bare.journal(), kGate, b);
  EXPECT_EQ(rest.front(), "+0 say startcrew\\us\\pressure.wav");
  EXPECT_EQ(rest.back(), "+871 close 23500");
}

}  // namespace
