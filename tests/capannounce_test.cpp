// The captain's public address page through the real capannounce.gau: the single
// announcements, the takeoff sequence and time steppers, and the composed cruise message.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using host::Kind;

constexpr const char *kPage = "capannounce";
constexpr int kWindow = 44000;
// Token that holds the hour of the day as a number with a fraction; the composer picks its
// greeting from it.
constexpr uint32_t kHourToken = 3;

// Click spots in list order.
enum Spot {
  // The values index the page's spot list and the `boxes` table in the records test. A name put in
  // out of order would shift the clicks of the spots after it. `kSpotCount` comes to 21, the
  // expected length of the list.
  kWelcome, kDepDelay, kRampHold, kGateReturn, kTakeoffSeq, kSeqBox, kRto, kRtoCont,
  kCruiseMsg, kRideBox, kTimeBox, kTod, kMap, kNoSmoke, kTurb, kDivertWx, kDivertMech,
  kDivertSick, kDivertAr, kTitle, kClose, kSpotCount
};
// Elements in chain order.
constexpr int kSeqText = 2, kRideText = 3, kTimeText = 4, kComposer = 5;

// The journal holds full relative paths with backslashes, and the tests compare them as exact
// strings.
std::string capa(const std::string &f) { return "sound\\tarvox\\747\\capa\\" + f; }
std::string city(const std::string &f) { return "sound\\tarvox\\747\\city\\" + f; }
using testing_support::joined;

// Tests drive the page through clicks, crew variables and the hour token, advance it with `h.run`,
// then read what it did from the host's journal. Each test gets a fresh fixture, so the number
// starts at 1, the ride at SMOOTH and the time at ON TIME.
class PublicAddress : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};

  // The window must be opened by its key event before the tests click; the two cycles let the page
  // draw and fill its texts.
  void SetUp() override {
    h.load(kPage);
    h.key_event(0x103CB, kWindow);
    h.run(2);
  }
  // No cycle runs between press and release, so a repeating stepper moves one step per call. A
  // failed ASSERT leaves this helper only; the calling test goes on.
  void left(int spot) {
    ASSERT_TRUE(h.press_spot(kPage, spot));
    h.release_spot(kPage, spot);
  }
  // The release names no spot, unlike the left one.
  void right(int spot) {
    ASSERT_TRUE(h.right_press_spot(kPage, spot));
    h.right_release(kPage);
  }
  // Sets the clock and lets the composer take the hour.
  void hour(double value) {
    // The cycle is needed because the composer works with the hour read on the cycle before the
    // message is composed.
    h.set_token(kHourToken, value);
    h.run(1);
  }
  void set_ride(int ride) {
    // The ride box is a toggle, so this gives BUMPY only when the ride is still SMOOTH; 0 leaves
    // the box alone.
    if (ride == 1) left(kRideBox);
  }
  void set_time(int time) {
    // Counts up from ON TIME: 1 gives EARLY and 2 gives LATE. It assumes the stepper has not been
    // moved before.
    for (int i = 0; i < time; ++i) right(kTimeBox);
  }
  // Filtering by actor keeps out entries that do not come from this page.
  std::vector<host::Entry> of(Kind kind) {
    return h.journal().where(
        [kind](const host::Entry &e) { return e.kind == kind && e.actor == kPage; });
  }
  // Returns the files in the order they joined the group, and checks on the way that each went
  // into the group "crw".
  std::vector<std::string> added() {
    std::vector<std::string> out;
    for (const auto &e : of(Kind::GroupAdd)) {
      EXPECT_EQ(e.name, "crw");
      out.push_back(e.text);
    }
    return out;
  }
  // Voices started on their own (not as part of a group).
  std::vector<std::string> singles() {
    // A group's voices carry the group name, so an empty name marks a single announcement.
    std::vector<std::string> out;
    for (const auto &e : of(Kind::SoundStart))
      if (e.name.empty()) {
        EXPECT_EQ(e.a, 0) << "announcements play once";
        out.push_back(e.text);
      }
    return out;
  }
};

TEST_F(PublicAddress, RecordsAreThoseOfThePage) {
  auto &g = h.gauge(kPage);
  ASSERT_EQ(g.elements().size(), 6u);
  EXPECT_EQ(g.element(1)->kind, 3);
  // Row `i` belongs to element `2 + i`, from the sequence text to the composer.
  const int at[4][2] = {{134, 112}, {204, 170}, {204, 198}, {47, 214}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.element(2 + i)->x, at[i][0]);
    EXPECT_EQ(g.element(2 + i)->y, at[i][1]);
  }
  const int boxes[kSpotCount][4] = {
      {36, 41, 35, 29},   {117, 41, 31, 27},  {199, 41, 31, 27},  {280, 41, 31, 28},
      {36, 104, 36, 34},  {126, 107, 39, 24}, {199, 102, 30, 29}, {280, 104, 30, 25},
      {36, 175, 36, 33},  {196, 165, 93, 25}, {197, 194, 92, 23}, {38, 244, 33, 28},
      {119, 242, 29, 30}, {199, 242, 30, 29}, {279, 244, 31, 28}, {38, 301, 32, 27},
      {118, 300, 34, 29}, {198, 300, 34, 28}, {279, 300, 29, 28}, {72, 5, 203, 26},
      {307, 6, 26, 23}};
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), static_cast<size_t>(kSpotCount));
  for (int i = 0; i < kSpotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spots[i]->x, boxes[i][0]);
    EXPECT_EQ(spots[i]->y, boxes[i][1]);
    EXPECT_EQ(spots[i]->w, boxes[i][2]);
    EXPECT_EQ(spots[i]->h, boxes[i][3]);
    // The two stepper boxes have the bits 0x80000000 and 0x00200000 on top of the common
    // 0x20000000. They are the boxes the other tests right-click and hold.
    bool stepper = i == kSeqBox || i == kTimeBox;
    EXPECT_EQ(spots[i]->mask, stepper ? 0xA0200000u : 0x20000000u);
  }
  // The composer is hidden, yet its text can still be read and starts at "0".
  EXPECT_TRUE(g.hidden(kComposer));
  EXPECT_EQ(g.text(kComposer), "0");
  for (int e : {kSeqText, kRideText, kTimeText}) EXPECT_TRUE(g.lit(e));
  // The lit overlay shows only while the panel lights are on.
  for (int32_t lights : {1, 0, 2, 1}) {
    // The value 2 shows that the test is for exactly 1, not for nonzero; the last 1 shows that the
    // overlay comes back.
    h.set_crew("lightson", lights);
    h.run(1);
    EXPECT_EQ(g.hidden(1), lights != 1) << lights;
    EXPECT_EQ(g.lit(1), lights == 1) << lights;
  }
}

TEST_F(PublicAddress, EachButtonPlaysItsAnnouncementOnce) {
  const struct {
    int spot;
    const char *file;
  } cases[] = {
      {kWelcome, "welcome.wav"},       {kDepDelay, "depdelay.wav"},
      {kRampHold, "depdelayatc.wav"},  {kGateReturn, "gatereturn.wav"},
      {kTakeoffSeq, "no1.wav"},        {kRto, "rejected.wav"},
      {kRtoCont, "rejectedcont.wav"},  {kTod, "tod.wav"},
      {kMap, "mapann.wav"},            {kNoSmoke, "nosmoke.wav"},
      {kTurb, "turb.wav"},             {kDivertWx, "divertwx.wav"},
      {kDivertMech, "divertmech.wav"}, {kDivertSick, "sickpax.wav"},
      {kDivertAr, "airrage.wav"},
  };
  // The list grows in click order and is compared whole at the end, so an extra, doubled or
  // misplaced voice fails the test. The takeoff button gives no1.wav because the number is still
  // 1.
  std::vector<std::string> expected;
  for (const auto &c : cases) {
    left(c.spot);
    h.run(1);
    expected.push_back(capa(c.file));
  }
  EXPECT_EQ(singles(), expected);
  // Starting an announcement does not cut off the one before it.
  EXPECT_TRUE(of(Kind::SoundStop).empty());
}

TEST_F(PublicAddress, TakeoffSequenceNumberStaysWithinOneToFive) {
  // One continuous walk: each row starts from the number the row before left. The first and last
  // rows push below 1 and the second "5" pushes above 5, and neither wraps round.
  const struct {
    bool raise;
    const char *shown;
  } steps[] = {{false, "1"}, {true, "2"}, {true, "3"}, {true, "4"}, {true, "5"},
               {true, "5"},  {false, "4"}, {false, "3"}, {false, "2"}, {false, "1"},
               {false, "1"}};
  EXPECT_EQ(h.gauge(kPage).text(kSeqText), "1");
  for (const auto &s : steps) {
    SCOPED_TRACE(testing::Message() << (s.raise ? "up to " : "down to ") << s.shown);
    s.raise ? right(kSeqBox) : left(kSeqBox);
    // The text is refreshed by a cycle, while the announcement below starts on the press itself
    // and needs none.
    h.run(1);
    EXPECT_EQ(h.gauge(kPage).text(kSeqText), s.shown);
    left(kTakeoffSeq);
    EXPECT_EQ(singles().back(), capa(std::string("no") + s.shown + ".wav"));
  }
}

TEST_F(PublicAddress, HeldSteppersRepeatAndStopAtTheirBounds) {
  auto &g = h.gauge(kPage);
  // The order matters, as each box is first held up to its top and then down from there. Ten
  // cycles are more than the four steps from 1 to 5 or the two from ON TIME to LATE.
  const struct {
    int spot;
    bool raise;
    int text;
    const char *shown;
  } holds[] = {{kSeqBox, true, kSeqText, "5"},
               {kSeqBox, false, kSeqText, "1"},
               {kTimeBox, true, kTimeText, "LATE"},
               {kTimeBox, false, kTimeText, "ON TIME"}};
  for (const auto &c : holds) {
    SCOPED_TRACE(c.shown);
    ASSERT_TRUE(c.raise ? h.right_press_spot(kPage, c.spot) : h.press_spot(kPage, c.spot));
    h.run(10);
    // Both branches of the conditional must have type void, hence the cast on the left release.
    c.raise ? h.right_release(kPage) : (void)h.release_spot(kPage, c.spot);
    h.run(1);
    EXPECT_EQ(g.text(c.text), c.shown);
  }
}

TEST_F(PublicAddress, RideTogglesAndTimeSteps) {
  auto &g = h.gauge(kPage);
  EXPECT_EQ(g.text(kRideText), "SMOOTH");
  EXPECT_EQ(g.text(kTimeText), "ON TIME");
  left(kRideBox);
  h.run(1);
  EXPECT_EQ(g.text(kRideText), "BUMPY");
  left(kRideBox);
  h.run(1);
  EXPECT_EQ(g.text(kRideText), "SMOOTH");

  // Both ends are pushed twice: a further raise stays at LATE and a further lowering stays at ON
  // TIME.
  const struct {
    bool raise;
    const char *shown;
  } steps[] = {{false, "ON TIME"}, {true, "EARLY"}, {true, "LATE"},
               {true, "LATE"},     {false, "EARLY"}, {false, "ON TIME"}, {false, "ON TIME"}};
  for (const auto &s : steps) {
    s.raise ? right(kTimeBox) : left(kTimeBox);
    h.run(1);
    EXPECT_EQ(g.text(kTimeText), s.shown);
  }
}

// One setting of the page and the files it must give, in playing order. `ride` and `time` are
// numbers of clicks from the fresh state.
struct Message {
  double hour;
  int padest, ride, time;
  std::vector<std::string> files;
};

// GoogleTest calls this to describe the parameter when a case fails.
void PrintTo(const Message &m, std::ostream *out) { *out << "hour " << m.hour << ", city " << m.padest << ", ride " << m.ride << ", time " << m.time; }

class CruiseMessage : public PublicAddress, public ::testing::WithParamInterface<Message> {};

TEST_P(CruiseMessage, IsComposedAndPlayedInOneTick) {
  const Message &m = GetParam();
  // The city and the hour are set before the request, and `hour` runs the cycle that makes the
  // hour count.
  h.set_crew("padest", m.padest);
  hour(m.hour);
  set_ride(m.ride);
  set_time(m.time);
  left(kCruiseMsg);
  h.run(1);
  EXPECT_EQ(added(), m.files);
  auto plays = of(Kind::GroupPlay);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].name, "crw");
  EXPECT_EQ(plays[0].text, joined(m.files));
  // All five files and the play belong to the single cycle after the click.
  EXPECT_EQ(plays[0].tick, h.tick());
  for (const auto &e : of(Kind::GroupAdd)) EXPECT_EQ(e.tick, h.tick());
}

// The hours sit at the edges of the greetings: 11.99 still gives 3.wav, 12 and 17.9 give 2.wav, 18
// gives 1.wav. City 25 alone here takes scheda.wav, with 24 and 26 beside it to show that. City 70
// has a numbered file and 71 plays blank.wav. Time 0, 1 and 2 become 1a, 2a and 3a.
INSTANTIATE_TEST_SUITE_P(
    Settings, CruiseMessage,
    ::testing::Values(
        Message{0, 0, 0, 0, {capa("3.wav"), capa("sched.wav"), city("0.wav"), capa("smooth.wav"), capa("1a.wav")}},
        Message{11, 12, 1, 1, {capa("3.wav"), capa("sched.wav"), city("12.wav"), capa("bumpy.wav"), capa("2a.wav")}},
        Message{11.99, 24, 0, 2, {capa("3.wav"), capa("sched.wav"), city("24.wav"), capa("smooth.wav"), capa("3a.wav")}},
        Message{12, 25, 0, 0, {capa("2.wav"), capa("scheda.wav"), city("25.wav"), capa("smooth.wav"), capa("1a.wav")}},
        Message{17.9, 26, 1, 2, {capa("2.wav"), capa("sched.wav"), city("26.wav"), capa("bumpy.wav"), capa("3a.wav")}},
        Message{18, 70, 0, 1, {capa("1.wav"), capa("sched.wav"), city("70.wav"), capa("smooth.wav"), capa("2a.wav")}},
        Message{23, 71, 1, 0, {capa("1.wav"), capa("sched.wav"), city("blank.wav"), capa("bumpy.wav"), capa("1a.wav")}}),
    [](const auto &info) {
      const Message &m = info.param;
      // Test names allow no decimal point, so the hour is scaled by 100 before it is cut to an
      // integer.
      return "hour" + std::to_string(static_cast<int>(m.hour * 100)) + "_city" +
             std::to_string(m.padest) + "_ride" + std::to_string(m.ride) + "_time" +
             std::to_string(m.time);
    });

TEST_F(PublicAddress, TheGreetingUsesTheHourOfTheTickBefore) {
  hour(10);
  // No cycle runs between this and the click, so the composer still has 10, which is before 12 and
  // gives 3.wav; 20 would have given 1.wav.
  h.set_token(kHourToken, 20);
  left(kCruiseMsg);
  h.run(1);
  ASSERT_FALSE(added().empty());
  EXPECT_EQ(added()[0], capa("3.wav"));
}

TEST_F(PublicAddress, ACityWithoutAFileHoldsTheMessageAfterTheSchedule) {
  // 72 is the first number past the last known city, 71; the others lie below zero and far above.
  for (int padest : {72, -1, 1000}) {
    SCOPED_TRACE(padest);
    // Counts below are per round, so the journal must start empty each time.
    h.journal().clear();
    h.set_crew("padest", padest);
    hour(9);
    left(kCruiseMsg);
    h.run(5);
    // Five cycles pass and the two files are still there once each: a held message waits at the
    // city and does not add again.
    EXPECT_EQ(added(), (std::vector<std::string>{capa("3.wav"), capa("sched.wav")}));
    EXPECT_TRUE(of(Kind::GroupPlay).empty());
    // The title also ends the request, without which the next round would start in the middle of
    // this message.
    left(kTitle);
    ASSERT_EQ(of(Kind::GroupDelete).size(), 1u);
    EXPECT_EQ(of(Kind::GroupDelete)[0].name, "crw");
    h.run(3);
    EXPECT_EQ(added().size(), 2u) << "the title clears the request";
  }
}

TEST_F(PublicAddress, AHeldMessageGoesOnOnceTheCityHasAFile) {
  h.set_crew("padest", 72);
  hour(14);
  left(kCruiseMsg);
  h.run(3);
  EXPECT_TRUE(of(Kind::GroupPlay).empty());
  // The message resumes at the city step on the next cycle. The greeting and schedule added
  // earlier are kept and not repeated, so the group has five files.
  h.set_crew("padest", 40);
  h.run(1);
  auto plays = of(Kind::GroupPlay);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].text, joined({capa("2.wav"), capa("sched.wav"), city("40.wav"),
                                   capa("smooth.wav"), capa("1a.wav")}));
}

TEST_F(PublicAddress, APlayedMessageStaysUntilTheTitleClearsIt) {
  h.set_crew("padest", 3);
  hour(8);
  left(kCruiseMsg);
  h.run(1);
  ASSERT_EQ(of(Kind::GroupPlay).size(), 1u);

  // New settings and a second CRZ MSG change nothing while the message stands.
  set_ride(1);
  set_time(2);
  h.set_crew("padest", 4);
  left(kCruiseMsg);
  h.run(20);
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u);
  EXPECT_EQ(added().size(), 5u);

  left(kTitle);
  h.run(1);
  // The title alone starts nothing, even with new settings waiting; a fresh click is needed.
  EXPECT_EQ(of(Kind::GroupPlay).size(), 1u);
  left(kCruiseMsg);
  h.run(1);
  auto plays = of(Kind::GroupPlay);
  ASSERT_EQ(plays.size(), 2u);
  // The second message takes the settings changed while the first one stood: city 4, BUMPY and
  // LATE.
  EXPECT_EQ(plays[1].text, joined({capa("3.wav"), capa("sched.wav"), city("4.wav"),
                                   capa("bumpy.wav"), capa("3a.wav")}));
  EXPECT_EQ(of(Kind::GroupDelete).size(), 1u);
}

TEST_F(PublicAddress, CloseCrossClosesThePage) {
  left(kClose);
  // The key event is sent by the press, with no cycle in between, and carries the number of the
  // window that was opened.
  auto keys = h.journal().key_events(kPage);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (std::pair<uint32_t, int32_t>{0x103CC, kWindow}));
}

}  // namespace
