// The built-in day with a person as captain: a diligent person who does what the guide says,
// when it says, flies it from the gate to the gate with every expectation holding; a person who
// stops acting leaves the aircraft waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "host/key_events.h"
#include "host/windows.h"
#include "live/trainer.h"
#include "sim/builtin.h"
#include "sim/runner.h"
#include "sim/spot_labels.h"

namespace {

using sim::Command;

// The person: acts on the guide's line once its time has come, as a hand on the page would
// (a press, its release a cycle later; the dial; a window from the menu).
struct Person {
  Person(sim::Trainer &t, sim::Runner &r) : trainer(t), runner(r) {}
  sim::Trainer &trainer;
  sim::Runner &runner;
  int64_t stop_acting_at_line = -1;  // the scenario line number the person stops at
  int64_t slow = 0;                  // cycles the person takes to act after the guide says now
  bool minds_the_clock = true;       // waits for the seconds the guide names
  std::multimap<int64_t, std::function<void()>> later;
  const sim::Line *acted = nullptr;
  std::vector<std::string> guides;   // the guide's text at each step, as the person read it

  void on_step() {
    host::Host &h = runner.host();
    while (!later.empty() && later.begin()->first <= h.tick()) {
      auto f = std::move(later.begin()->second);
      later.erase(later.begin());
      f();
    }
    const sim::Line *line = trainer.waiting_for();
    if (!line || line == acted || h.tick() < trainer.due() + slow) return;
    if (stop_acting_at_line >= 0 && line->number >= stop_acting_at_line) return;
    // A moment on the clock: the person waits for its seconds.
    if (minds_the_clock && trainer.second() >= 0 && std::lround(h.token(5)) != trainer.second()) return;
    acted = line;
    std::smatch m;
    const std::string guide = trainer.guide_json(h);
    ASSERT_TRUE(std::regex_search(guide, m, std::regex(R"re("text":"((?:[^"\\]|\\.)*)")re"))) << guide;
    guides.push_back(m[1]);
    act(*line, h);
  }

  void act(const sim::Line &line, host::Host &h) {
    const Command &c = line.command;
    switch (c.kind) {
      case Command::Dial:
        for (int k = 0; k < c.count; ++k) h.key_event(c.flag ? host::kDialUp : host::kDialDown, 0, "captain");
        return;
      case Command::DialTo: {
        int steps = static_cast<int>(std::lround((c.value - h.token(host::kDialToken)) / 10.0));
        for (int k = 0; k < std::abs(steps); ++k) h.key_event(steps > 0 ? host::kDialUp : host::kDialDown, 0, "captain");
        return;
      }
      case Command::Brake:
        runner.aircraft().set_parking_brake(c.flag);
        return;
      case Command::Window: {
        host::PanelWindow *w = h.windows().by_title(c.text);
        ASSERT_NE(w, nullptr) << line.source;
        h.key_event(c.spot == "open" ? host::kOpenWindow : host::kCloseWindow, w->spec.ident, "captain");
        return;
      }
      default: break;
    }
    const std::string panel = c.names[0];
    int i = sim::find_spot(panel, c.spot);
    ASSERT_GE(i, 0) << line.source;
    const gauge::ClickSpot *s = h.gauge(panel).spots()[static_cast<size_t>(i)];
    int x = s->x + s->w / 2, y = s->y + s->h / 2;
    bool right = c.kind == Command::RightClick || c.kind == Command::RightHold;
    bool repeat = (s->mask & gauge::kRepeat) != 0;
    host::Host *hp = &h;
    auto press = [hp, panel, x, y, right] {
      if (right) hp->right_press(panel, x, y);
      else hp->press(panel, x, y);
    };
    auto release = [hp, panel, x, y, right] {
      if (right) hp->right_release(panel);
      else hp->release(panel, x, y);
    };
    int64_t hold = c.kind == Command::Hold || c.kind == Command::RightHold ? c.ticks : (repeat || right ? 0 : 1);
    int times = c.kind == Command::Click || c.kind == Command::RightClick ? c.count : 1;
    for (int k = 0; k < times; ++k) {
      int64_t at = h.tick() + 2 * k;
      if (k == 0) press();
      else later.emplace(at, press);
      if (hold == 0 && k == 0) release();
      else later.emplace(at + hold, release);
    }
  }
};

struct Flight {
  sim::Scenario scenario = sim::parse_scenario(sim::builtin_flight(), "builtin.scn");
  sim::RunOptions options;
  std::unique_ptr<sim::Trainer> trainer;
  std::unique_ptr<sim::Runner> runner;
  std::unique_ptr<Person> person;

  explicit Flight(int64_t stop_at = -1) {
    options.host.sim_root = TARVOX_BINARY_DIR "/simroot";
    options.stop_at = stop_at;
    trainer = std::make_unique<sim::Trainer>(scenario);
    runner = std::make_unique<sim::Runner>(scenario, options);
    person = std::make_unique<Person>(*trainer, *runner);
    runner->person_takes = [this](const sim::Line &l, int64_t due) { return trainer->comes_up(l, due, runner->host()); };
    runner->person_done = [this](const sim::Line &l) { return trainer->done(l, runner->host()); };
    runner->on_step = [this] { person->on_step(); };
  }
};

bool heard(Flight &f, const std::string &voice) {
  const auto sounds = f.runner->host().journal().sounds();
  return std::any_of(sounds.begin(), sounds.end(), [&](const std::string &p) { return p.ends_with("\\" + voice); });
}

TEST(Trainer, APersonFollowingTheGuideFliesTheBuiltInDayGateToGate) {
  Flight f;
  f.runner->run();
  ASSERT_FALSE(f.runner->stopped_early()) << "the flight waited for ever";
  for (const auto &o : f.runner->outcomes())
    EXPECT_TRUE(o.passed) << o.where << ": " << o.what << ": " << o.why;
  EXPECT_GT(f.runner->outcomes().size(), 150u);
  ASSERT_EQ(static_cast<int>(f.person->guides.size()), f.trainer->steps());
  // What the guide said at a few of the captain's steps.
  const std::pair<size_t, const char *> said[] = {
      {0, "Press FP on the control bar"},
      {1, "Right-click V1 on the dispatch terminal, 3 times"},
  };
  for (auto [i, text] : said) EXPECT_EQ(f.person->guides[i], text) << "step " << i + 1;
  auto find = [&](const std::string &what) {
    for (const auto &g : f.person->guides)
      if (g.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(find("Hold mask on the oxygen test panel for 3 s"));
  EXPECT_TRUE(find("Press TURB on the first officer panel"));
  EXPECT_TRUE(find("Turn the command dial up: the first officer reads the next item"));
  EXPECT_TRUE(find("Open \\\"Tarvox Flight Attendant Briefing\\\" from the Windows menu"));
  EXPECT_TRUE(find("Press T/AT on the control bar"));
  EXPECT_TRUE(find("Press SH on the control bar"));
  EXPECT_TRUE(find("Press START on the dispatch terminal when the clock's seconds read 23"));
  EXPECT_TRUE(find("Release the parking brake (B)"));
  EXPECT_TRUE(find("Set the parking brake (B)"));
  // The day ends parked at the gate.
  EXPECT_NE(f.runner->host().token(60), 0) << "on the ground";
  EXPECT_TRUE(f.runner->aircraft().parking_brake());
}

// A person slower than the guide (1 to 10 s late at every step) still flies the day from the
// gate to the gate: no wait of the simulator's part is left waiting for ever, and the checks
// that fail are only those written for the day's own moments (the cabin's call, timed from the
// shutdown's first item, comes before a slow third step looks for it).
TEST(Trainer, APersonSlowerThanTheGuideStillFliesTheDay) {
  for (int64_t slow : {18, 54, 180}) {
    Flight f(5 * 3600 * 18);
    f.person->slow = slow;
    f.runner->run();
    ASSERT_FALSE(f.runner->stopped_early()) << slow << " cycles late: the flight waits at "
                                            << f.trainer->guide_json(f.runner->host());
    EXPECT_EQ(static_cast<int>(f.person->guides.size()), f.trainer->steps());
    std::vector<std::string> failed;
    for (const auto &o : f.runner->outcomes())
      if (!o.passed) failed.push_back(o.where + ": " + o.what);
    EXPECT_LE(failed.size(), 1u) << slow << " cycles late: " << testing::PrintToString(failed);
    EXPECT_TRUE(f.runner->aircraft().parking_brake());
    EXPECT_TRUE(heard(f, "shutdown\\8.wav")) << slow << " cycles late: the shutdown's last item never heard";
  }
}

// One who presses START at other seconds than the guide names gets another day from dispatch
// (the ramp agent's calls do not come): the waits for them fail after their time, and the day
// still goes on to the gate.
TEST(Trainer, ADayThatWentOtherwiseDoesNotWaitForEver) {
  Flight f(6 * 3600 * 18);
  f.person->slow = 54;
  f.person->minds_the_clock = false;
  f.runner->run();
  ASSERT_FALSE(f.runner->stopped_early()) << f.trainer->guide_json(f.runner->host());
  EXPECT_EQ(static_cast<int>(f.person->guides.size()), f.trainer->steps());
  bool ramp_wait_failed = false;
  for (const auto &o : f.runner->outcomes())
    ramp_wait_failed = ramp_wait_failed || (!o.passed && o.what.find("Tarvox Ramp Agent") != std::string::npos);
  EXPECT_TRUE(ramp_wait_failed);
  EXPECT_TRUE(f.runner->aircraft().parking_brake());
  EXPECT_TRUE(heard(f, "shutdown\\8.wav"));
}

// The aircraft does not take off without its captain: a person who stops at the takeoff
// checklist leaves it standing on the runway, however long the flight goes on.
TEST(Trainer, TheAircraftWaitsForTheCaptain) {
  int takeoff = 0;
  {
    Flight probe;
    for (const auto &l : probe.scenario.lines)
      if (l.command.kind == Command::Click && l.command.spot == "T/AT") takeoff = l.number;
  }
  ASSERT_GT(takeoff, 0);
  const int64_t hours3 = 3 * 3600 * 18;
  Flight f(hours3);
  f.person->stop_acting_at_line = takeoff;
  f.runner->run();
  EXPECT_TRUE(f.runner->stopped_early());
  ASSERT_NE(f.trainer->waiting_for(), nullptr);
  EXPECT_EQ(f.trainer->waiting_for()->number, takeoff);
  host::Host &h = f.runner->host();
  EXPECT_GE(h.tick(), hours3);
  EXPECT_NE(h.token(60), 0) << "still on the ground";
  EXPECT_LT(h.token(61), 1) << "not moving";
  EXPECT_NE(f.trainer->guide_json(h).find("Press T/AT on the control bar"), std::string::npos);
}

}  // namespace
