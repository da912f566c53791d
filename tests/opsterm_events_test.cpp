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
