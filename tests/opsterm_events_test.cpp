// The whole pre-departure countdown through the real opsterm.gau, run on its own clock from 45
// minutes to blocks off: every event of every scenario in its minute and at its tick, once.
#include <map>

#include "tests/opsterm_fixture.h"

namespace {

using namespace opsterm_test;

struct Departure {
  const char *name;
  double roll;          // the chance token at the start button
  int scenario;         // what that roll picks
  double later_roll;    // the chance token for the rest of the run
  int32_t chance_problem;  // the cabin problem that roll brings in scenario 0
  bool answered;        // the ramp agent answers every call at once
};

void PrintTo(const Departure &d, std::ostream *out) { *out << d.name; }

class Countdown : public Opsterm, public ::testing::WithParamInterface<Departure> {
 protected:
  std::map<int, int64_t> minute_;  // minutes to blocks off -> the tick that minute began
  std::vector<Line> expected_;
  bool first_ramp_ = true;

  void at(int minute, int offset, const std::string &what) {
    expected_.push_back({minute_.at(minute) + offset, what});
  }
  void voice_at(int minute, int offset, const std::string &rel) {
    at(minute, offset, "voice " + voice(rel));
  }
  void window_at(int minute, int offset, int ident) {
    at(minute, offset, "key 0x103CB " + std::to_string(ident));
  }
  // The ramp agent's call: the group is built by the first call only and played by each.
  void ramp_at(int minute) {
    if (first_ramp_) {
      at(minute, 40, "add ramp1 " + voice("ramp\\a3.wav"));
      at(minute, 60, "add ramp1 " + voice("ramp\\ramp1.wav"));
      first_ramp_ = false;
    }
    window_at(minute, 50, 48000);
    at(minute, 70, "play ramp1");
  }
  void printed_at(int minute, int message) {
    at(minute, 0, "crew acarsmsg=" + std::to_string(message));
    voice_at(minute, 0, "misc\\printersound.wav");
    window_at(minute, 200, 50000);
    voice_at(minute, 220, "acars\\a" + std::to_string(message) + ".wav");
  }

  void expect_timeline(const Departure &r) {
    const int sc = r.scenario;
    const bool sc13 = sc == 1 || sc == 3, sc23 = sc == 2 || sc == 3;
    at(45, 0, "crew mode=1000");
    voice_at(45, 0, "misc\\start.wav");
    at(45, 0, "keys Shift+Ctrl+A");
    if (sc23) {
      at(42, 0, "crew radio=3");
      printed_at(42, 1);
    }
    voice_at(40, 20, "misc\\fachime.wav");
    window_at(40, 45, 46000);
    at(40, 45, "crew intercom=1");
    voice_at(37, 0, "fo\\walkaround.wav");
    at(34, 0, "keys Shift+Ctrl+B");
    at(33, 0, "keys Tab+Ctrl+O");
    at(32, 0, "keys Shift+Ctrl+D");
    voice_at(27, 0, "fo\\walkcomplete.wav");
    voice_at(25, 0, "fo\\maintlog.wav");
    int32_t problem = sc != 0 ? sc : r.chance_problem;
    if (problem != 0) {
      at(23, 0, "crew faproblem=" + std::to_string(problem));
      voice_at(23, 0, "fa\\chime.wav");
      window_at(23, 0, 46000);
    }
    if (sc13) {
      if (r.answered || sc == 1) at(21, 0, "crew radio=3");  // an unanswered 3 stays 3
      ramp_at(21);
    }
    at(20, 0, "keys Shift+Ctrl+E");
    at(19, 0, "keys Shift+Ctrl+F");
    voice_at(18, 0, "fo\\fooxygentest.wav");
    at(16, 0, "add selcal " + voice("selcal\\2.wav"));
    at(16, 0, "add selcal " + voice("atc\\3a.wav"));
    at(16, 0, "add selcal " + voice("selcal\\req.wav"));
    at(16, 0, "play selcal");
    voice_at(15, 0, "fo\\fopf.wav");
    voice_at(13, 20, "misc\\fachime.wav");
    window_at(13, 45, 46000);
    at(13, 45, "crew intercom=2");
    voice_at(12, 20, "misc\\pdc.wav");
    window_at(12, 320, 26000);
    voice_at(8, 20, "misc\\fuellog.wav");
    window_at(8, 45, 28000);
    if (sc == 3) {
      at(7, 0, "crew radio=1");
      ramp_at(7);
    }
    if (sc13) {
      at(5, 0, "crew radio=3");
      printed_at(5, 2);
    }
    if (sc23 && r.answered) {  // the further call waits for a free line
      at(4, 0, "crew radio=2");
      ramp_at(4);
    }
    at(3, 0, "key 0x103AE 0");  // the last-minute call answer
    voice_at(3, 20, "fo\\loadsheet.wav");
    window_at(3, 190, 29000);
    voice_at(2, 20, "fa\\chime.wav");
    window_at(2, 45, 46000);
    at(2, 45, "crew intercom=3");
  }
};

TEST_P(Countdown, EveryEventComesOnceInItsMinute) {
  const Departure &r = GetParam();
  h.set_crew("callsign", 3);
  h.set_crew("selca", 2);
  if (r.answered)
    h.on_cycle([](host::Host &host) {
      if (host.crew("radio") != 0) host.set_crew("radio", 0);
    });
  start(r.roll);
  h.set_token(kChance, r.later_roll);
  h.run(45 * kTicksPerMinute + 600);
  ASSERT_EQ(h.crew("timeremain"), 0);

  // The clock: the crew starts in the first counted tick, and each minute is 1080 ticks.
  minute_[45] = tick_of_write("mode", 1000);
  for (int m = 44; m >= 0; --m) minute_[m] = tick_of_write("timeremain", m);
  for (int m = 44; m >= 0; --m)
    ASSERT_EQ(minute_[m] - minute_[m + 1], m == 44 ? kTicksPerMinute - 1 : kTicksPerMinute) << m;

  expect_timeline(r);
  std::vector<Line> actual = effects(h.journal());
  std::sort(actual.begin(), actual.end());
  std::sort(expected_.begin(), expected_.end());
  EXPECT_EQ(actual, expected_);
}

INSTANTIATE_TEST_SUITE_P(
    FromFortyFiveMinutes, Countdown,
    ::testing::Values(Departure{"Scenario0", 7, 0, 31, 4, true}, Departure{"Scenario0Quiet", 7, 0, 0, 0, true},
                      Departure{"Scenario1", 15, 1, 0, 0, true}, Departure{"Scenario2", 45, 2, 0, 0, true},
                      Departure{"Scenario3", 49, 3, 0, 0, true},
                      Departure{"Scenario3Unanswered", 49, 3, 0, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

using namespace opsterm_test;

// The effects from tick `from` on, as "offset what", sorted.
std::vector<std::string> since(const host::Journal &journal, int64_t from,
                               const std::string &containing = "") {
  std::vector<Line> lines;
  for (const auto &l : effects(journal))
    if (l.tick >= from && l.what.find(containing) != std::string::npos)
      lines.push_back({l.tick - from, l.what});
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> out;
  for (const auto &l : lines) out.push_back(std::to_string(l.tick) + " " + l.what);
  return out;
}

TEST_F(Opsterm, RampGroupIsBuiltOnceAndPlayedByEveryCall) {
  h.set_crew("callsign", 12);  // no ramp file of its own
  start(49);  // scenario 3: event 20 at once, event 19 below 8
  h.set_crew("timeremain", 21);
  h.run(1);
  const int64_t first = h.tick();
  h.run(100);
  EXPECT_EQ(since(h.journal(), first, "ramp"),
            (std::vector<std::string>{"60 add ramp1 " + voice("ramp\\ramp1.wav"),
                                      "70 play ramp1"}));
  h.set_crew("callsign", 3);  // too late: the group is built
  h.set_crew("radio", 0);
  h.set_crew("timeremain", 7);
  h.run(1);
  const int64_t second = h.tick();
  h.run(100);
  EXPECT_EQ(since(h.journal(), second, "ramp"), (std::vector<std::string>{"70 play ramp1"}));
  EXPECT_EQ(h.journal().last(host::Kind::GroupPlay, "ramp1")->text, voice("ramp\\ramp1.wav"));
  EXPECT_EQ(h.crew("radio"), 1);
}

// The ramp agent's group starts with the call sign's own file for call signs 0 to 10 only.
TEST_F(Opsterm, RampGroupHasTheCallSignFileFrom0To10) {
  const struct {
    int32_t callsign;
    const char *file;  // nullptr: none
  } cases[] = {{-1, nullptr}, {0, "ramp\\a0.wav"}, {10, "ramp\\a10.wav"}, {11, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.callsign);
    h.unload("opsterm");  // the group is built once a load
    h.set_crew("mode", 0);
    h.set_crew("radio", 0);
    SetUp();
    h.set_crew("callsign", c.callsign);
    start(49);  // scenario 3: event 20 at once
    h.set_crew("timeremain", 21);
    h.run(1);
    const int64_t first = h.tick();
    h.run(100);
    std::vector<std::string> expected;
    if (c.file) expected.push_back("40 add ramp1 " + voice(c.file));
    expected.push_back("60 add ramp1 " + voice("ramp\\ramp1.wav"));
    expected.push_back("70 play ramp1");
    EXPECT_EQ(since(h.journal(), first, "ramp"), expected);
  }
}

// The passengers call (below 5 minutes, scenarios 2 and 3) waits for a free line: the ramp
// agent must have answered, and the previous ramp call must have ended, so the new call gets
// a ramp run of its own with its window and its voice.
TEST_F(Opsterm, PassengersCallWaitsForTheRampCallUnderWayToEnd) {
  h.set_crew("callsign", 3);
  start(49);  // scenario 3
  h.run(1);
  start();  // the clock paused: the minutes are set by hand below
  h.set_crew("timeremain", 8);
  h.run(3000);  // everything due above 7 minutes has come and gone
  ASSERT_EQ(h.crew("radio"), 3);

  h.set_crew("radio", 0);
  h.set_crew("timeremain", 5);  // the load sheet ramp call and the second printed message
  h.run(1);
  const int64_t first = h.tick();
  h.run(55);
  ASSERT_EQ(since(h.journal(), first, "48000"),
            std::vector<std::string>{"50 key 0x103CB 48000"});
  h.set_crew("radio", 0);  // GO AHEAD while the ramp call is under way
  h.set_crew("timeremain", 4);
  h.run(1);
  EXPECT_EQ(tick_of_write("radio", 2), -1) << "the ramp call has not ended yet";
  h.run(400);
  const int64_t passengers = tick_of_write("radio", 2);
  ASSERT_GT(passengers, first + 70);
  std::vector<std::string> call;
  for (const auto &l : since(h.journal(), passengers))
    if (l.find("radio") != std::string::npos || l.find("48000") != std::string::npos ||
        l.find("ramp1") != std::string::npos)
      call.push_back(l);
  EXPECT_EQ(call, (std::vector<std::string>{"0 crew radio=2", "50 key 0x103CB 48000",
                                            "70 play ramp1"}));
}

// The ramp call holds the shared window flag while the printed message passes its window
// step, so the printer window opens only once the ramp call has ended.
TEST_F(Opsterm, RampCallAndPrintedMessageShareTheirWindowFlag) {
  start(49);  // scenario 3: the printed message (event 21) at once
  h.set_crew("timeremain", 22);
  h.run(1);
  const int64_t printed = h.tick();
  h.run(149);
  h.set_crew("timeremain", 21);  // the heart patient ramp call (event 20) 150 ticks later
  h.run(150);
  EXPECT_EQ(since(h.journal(), printed + 150, "0x103CB"),
            (std::vector<std::string>{"50 key 0x103CB 48000", "70 key 0x103CB 50000"}));
  EXPECT_EQ(since(h.journal(), printed + 220, "a"),
            (std::vector<std::string>{"0 play ramp1", "0 voice " + voice("acars\\a1.wav")}));
}

// Cabin calls 1 and 2 share one chime flag: started together, the second call's chime waits
// for the first call to end and comes with the second call's window.
TEST_F(Opsterm, CabinCallsOneAndTwoShareTheirChime) {
  h.set_crew("timeremain", 13);
  start();
  h.run(1);
  const int64_t both = h.tick();
  h.run(60);
  EXPECT_EQ(since(h.journal(), both, "fachime"),
            (std::vector<std::string>{"20 voice " + voice("misc\\fachime.wav"),
                                      "45 voice " + voice("misc\\fachime.wav")}));
  std::vector<std::string> calls;
  for (const auto &l : since(h.journal(), both + 45))
    if (l.find("46000") != std::string::npos || l.find("intercom") != std::string::npos)
      calls.push_back(l);
  EXPECT_EQ(calls, (std::vector<std::string>{"0 crew intercom=2", "0 key 0x103CB 46000",
                                             "0 key 0x103CB 46000"}))
      << "both windows in one tick; the second call's 2 is what stays";
}

}  // namespace
