// The ramp agent's radio through the real rampagent.gau: answering the pending ramp call and
// the maintenance follow-up after a heart patient.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using host::Kind;

constexpr const char *kRamp = "rampagent";
constexpr int kGoAhead = 0;  // the only click spot
constexpr int kPending = 2;  // the hidden text showing `radio`
// Both events carry a window ident as their value, which is why the tests compare (event, ident)
// pairs: 48000 goes with the close and 49000 with the maintenance window's open.
constexpr uint32_t kOpen = 0x103CB, kClose = 0x103CC;

// Journal entries hold the whole path, so the case tables need only its tail: "ramp\\pax.wav"
// becomes sound\tarvox\747\ramp\pax.wav.
std::string voice(const std::string &rel) { return "sound\\tarvox\\747\\" + rel; }

class RampAgent : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};
  // The call sign is set before the load so the gauge has it from its first tick. The journal is
  // cleared last, because the tests assert exact entry counts and must not see what loading and
  // opening recorded.
  void open(int callsign = 12) {
    h.set_crew("callsign", callsign);
    h.load(kRamp);
    // Shown in whichever window the panel configuration gives it, so that it is drawn.
    for (auto &w : h.windows().panels())
      for (auto &line : w.spec.gauges)
        if (line.module == kRamp) h.key_event(kOpen, w.spec.ident);
    h.run(2);
    h.journal().clear();
  }
  // Runs one tick between setting `radio` and clicking, so the gauge has run with the new value.
  // The returned tick is that of the click, the base for every expected time such as t + 501.
  int64_t answer(int radio) {
    h.set_crew("radio", radio);
    h.run(1);
    EXPECT_TRUE(h.press_spot(kRamp, kGoAhead));
    return h.tick();
  }
  // Keeps only entries whose actor is the gauge, so that what the test or the host does is not
  // counted as the gauge's work.
  std::vector<host::Entry> mine(Kind kind) {
    return h.journal().where(
        [kind](const host::Entry &e) { return e.kind == kind && e.actor == kRamp; });
  }
};

TEST_F(RampAgent, RecordsAreThoseOfTheRampPanel) {
  open();
  auto &g = h.gauge(kRamp);
  ASSERT_EQ(g.elements().size(), 3u);
  EXPECT_EQ(g.element(1)->kind, 3) << "the lit overlay";
  EXPECT_EQ(g.element(kPending)->x, 32);
  EXPECT_EQ(g.element(kPending)->y, 43);
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots[0]->x, 90);
  EXPECT_EQ(spots[0]->y, 35);
  EXPECT_EQ(spots[0]->w, 38);
  EXPECT_EQ(spots[0]->h, 33);
  EXPECT_EQ(spots[0]->mask, 0x20000000u);
  EXPECT_EQ(spots[0]->cursor, 5);
}

struct CallCase {
  int32_t radio;
  const char *file;  // nullptr: nothing is pending
};

// The parameter is added here and not in RampAgent, which leaves that fixture usable by the plain
// TEST_F cases.
class RampAgentCall : public RampAgent, public ::testing::WithParamInterface<CallCase> {};

TEST_P(RampAgentCall, GoAheadAnswersThePendingCall) {
  const CallCase &c = GetParam();
  open();
  int64_t t = answer(c.radio);
  // The extra ticks would expose a sound, close or write repeated on later ticks; the counts below
  // must stay at one.
  h.run(5);
  auto started = mine(Kind::SoundStart);
  auto keys = h.journal().key_events(kRamp);
  // With nothing pending the click must leave `radio` as it was: 4 stays 4 and is not reset to 0.
  // Returning here also avoids indexing the empty lists.
  if (!c.file) {
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(keys.empty()) << "the panel stays open";
    EXPECT_EQ(h.crew("radio"), c.radio);
    return;
  }
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].text, voice(c.file));
  EXPECT_EQ(started[0].name, "");
  EXPECT_EQ(started[0].a, 0) << "played once";
  // The sound starts in the tick of the click itself, with no delay.
  EXPECT_EQ(started[0].tick, t);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], std::make_pair(kClose, 48000));
  EXPECT_EQ(h.crew("radio"), 0);
  auto writes = mine(Kind::CrewWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].name, "radio");
}

INSTANTIATE_TEST_SUITE_P(Calls, RampAgentCall,
                         ::testing::Values(CallCase{1, "ramp\\loadsheet.wav"},
                                           CallCase{2, "ramp\\pax.wav"},
                                           CallCase{3, "ramp\\heartpax.wav"},
                                           CallCase{0, nullptr}, CallCase{4, nullptr},
                                           CallCase{-1, nullptr}, CallCase{INT32_MIN, nullptr}));

TEST_F(RampAgent, OnlyTheHeartPatientBringsMaintenance) {
  open();
  answer(1);
  answer(2);
  // 600 ticks run past 541, the last step of a follow-up, so one started by mistake would show.
  // The two key events are the closes, one per answer.
  h.run(600);
  EXPECT_TRUE(mine(Kind::GroupAdd).empty());
  EXPECT_TRUE(mine(Kind::GroupPlay).empty());
  EXPECT_EQ(h.journal().key_events(kRamp).size(), 2u);
}

struct FollowUpCase {
  int32_t callsign;
  const char *file;  // nullptr: no maintenance call for this call sign
};

class RampAgentFollowUp : public RampAgent,
                          public ::testing::WithParamInterface<FollowUpCase> {};

// Ticks counted from the click: the file is added on tick 501, played on 521 and the
// maintenance window opens on 541.
TEST_P(RampAgentFollowUp, MaintenanceCallsWithOurCallsign) {
  const FollowUpCase &c = GetParam();
  open(c.callsign);
  int64_t t = answer(3);
  // Stops at t + 500, one tick before the file is due; the next 60 ticks reach t + 560, beyond the
  // last step at t + 541.
  h.run(500);
  EXPECT_TRUE(mine(Kind::GroupAdd).empty());
  h.run(60);
  auto adds = mine(Kind::GroupAdd);
  auto plays = mine(Kind::GroupPlay);
  auto keys = h.journal().key_events(kRamp);
  if (!c.file) {
    EXPECT_TRUE(adds.empty());
    EXPECT_TRUE(plays.empty());
    EXPECT_EQ(keys.size(), 1u) << "only the ramp window's close";
    return;
  }
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].name, "main");
  EXPECT_EQ(adds[0].text, voice(c.file));
  EXPECT_EQ(adds[0].tick, t + 501);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].name, "main");
  EXPECT_EQ(plays[0].tick, t + 521);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1], std::make_pair(kOpen, 49000));
  // The pairs from key_events() carry no tick, so the raw entry is looked up, with the event id in
  // `a`.
  auto opened = h.journal().where([](const host::Entry &e) {
    return e.kind == Kind::KeyEvent && e.actor == kRamp && e.a == kOpen;
  });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].tick, t + 541);
  EXPECT_TRUE(mine(Kind::GroupDelete).empty());
}

// Call signs 0 and 25 are the ends of the accepted range; -1 and 26 lie just outside it.
INSTANTIATE_TEST_SUITE_P(Callsigns, RampAgentFollowUp,
                         ::testing::Values(FollowUpCase{12, "maint\\a12.wav"},
                                           FollowUpCase{0, "maint\\a0.wav"},
                                           FollowUpCase{25, "maint\\a25.wav"},
                                           FollowUpCase{26, nullptr}, FollowUpCase{-1, nullptr}),
                         [](const ::testing::TestParamInfo<FollowUpCase> &i) {
                           // gtest allows no minus sign in a test name, so the sign becomes a
                           // digit: -1 gives callsign0_1 and 12 gives callsign1_12.
                           return "callsign" + std::to_string(i.param.callsign < 0 ? 0 : 1) +
                                  "_" + std::to_string(std::abs(i.param.callsign));
                         });

// An unknown call sign holds the follow-up before its first step while the counter runs on;
// once the call sign is known every step that is due fires in the same tick.
TEST_F(RampAgent, UnknownCallsignHoldsTheFollowUpWhileTheCounterRuns) {
  open(26);
  answer(3);
  // Far beyond tick 541, so all three steps are overdue when the call sign becomes valid.
  h.run(2000);
  EXPECT_TRUE(mine(Kind::GroupAdd).empty());
  h.set_crew("callsign", 7);
  h.run(1);
  int64_t now = h.tick();
  auto adds = mine(Kind::GroupAdd);
  auto plays = mine(Kind::GroupPlay);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].text, voice("maint\\a7.wav"));
  EXPECT_EQ(adds[0].tick, now);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].tick, now);
  auto keys = h.journal().key_events(kRamp);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1], std::make_pair(kOpen, 49000));
}

TEST_F(RampAgent, AnotherHeartCallWhileRunningDoesNotRestartIt) {
  open(12);
  int64_t t = answer(3);
  h.run(100);
  answer(3);  // heartpax again, the follow-up keeps counting from the first call
  // The second click falls on t + 101, so this ends at t + 601. A restarted counter would add its
  // file only at t + 602, and the count of one would fail.
  h.run(500);
  auto adds = mine(Kind::GroupAdd);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].tick, t + 501);
  // The voice itself is not held back by the running follow-up: both clicks play it.
  auto heart = h.journal().where([](const host::Entry &e) {
    return e.kind == Kind::SoundStart && e.text == voice("ramp\\heartpax.wav");
  });
  EXPECT_EQ(heart.size(), 2u);
}

TEST_F(RampAgent, FollowUpRunsAgainAfterTheNextHeartCall) {
  open(12);
  answer(3);
  // Lets the first follow-up finish (541 ticks) before the next call; the second must then count
  // its 501 ticks from the new click.
  h.run(600);
  int64_t t = answer(3);
  h.run(600);
  auto adds = mine(Kind::GroupAdd);
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(adds[1].tick, t + 501);
  EXPECT_EQ(mine(Kind::GroupPlay).size(), 2u);
}

TEST_F(RampAgent, HiddenTextShowsThePendingCall) {
  open();
  // The text is kept up to date though hidden, also for values that answer no call: -2 reads
  // "-2.00".
  for (int radio : {3, 0, -2}) {
    h.set_crew("radio", radio);
    h.run(1);
    EXPECT_TRUE(h.gauge(kRamp).hidden(kPending));
    EXPECT_EQ(h.gauge(kRamp).text(kPending), std::to_string(radio) + ".00");
  }
}

TEST_F(RampAgent, OverlayFollowsThePanelLights) {
  open();
  // Only exactly 1 lights the overlay; 2 counts as off. The closing 1 checks that it comes back.
  for (int lights : {1, 0, 2, 1}) {
    h.set_crew("lightson", lights);
    h.run(1);
    EXPECT_EQ(h.gauge(kRamp).hidden(1), lights != 1) << lights;
    EXPECT_EQ(h.gauge(kRamp).lit(1), lights == 1) << lights;
  }
}

}  // namespace
