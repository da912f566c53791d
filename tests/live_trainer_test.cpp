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
  Person(live::Trainer &t, sim::Runner &r) : trainer(t), runner(r) {}
  live::Trainer &trainer;
  sim::Runner &runner;
  int64_t stop_acting_at_line = -1;  // the scenario line number the person stops at
  int64_t slow = 0;                  // cycles the person takes to act after the guide says now
  bool minds_the_clock = true;       // waits for the seconds the guide names
  bool closes_by_window = false;     // closes a panel by its window's x when asked to press close
  int closed_by_window = 0;          // ... and how often the x did what the close spot does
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
    if (closes_by_window && c.kind == Command::Click) {
      // What the page's x does: where the step is the panel's close spot, that spot is pressed.
      for (const auto &w : h.windows().panels()) {
        if (!w.open) continue;
        if (auto spot = trainer.close_spot(w.spec.ident, h)) {
          ++closed_by_window;
          host::Host *hp = &h;
          h.press(spot->gauge, spot->x, spot->y);
          later.emplace(h.tick() + 1, [hp, s = *spot] { hp->release(s.gauge, s.x, s.y); });
          return;
        }
      }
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
  sim::Phrases phrases;
  sim::RunOptions options;
  std::unique_ptr<live::Trainer> trainer;
  std::unique_ptr<sim::Runner> runner;
  std::unique_ptr<Person> person;

  explicit Flight(int64_t stop_at = -1) {
    options.host.sim_root = TARVOX_BINARY_DIR "/simroot";
    options.stop_at = stop_at;
    phrases.add(sim::builtin_phrases());
    trainer = std::make_unique<live::Trainer>(scenario, &phrases);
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

// A person slower than the guide (1 to 30 s late at every step) still flies the day from the
// gate to the gate: no wait of the simulator's part is left waiting for ever, and every check
// holds, for each is timed from the action it follows (the cabin's call from the shutdown's
// first item, whenever the third comes).
TEST(Trainer, APersonSlowerThanTheGuideStillFliesTheDay) {
  for (int64_t slow : {18, 54, 180, 540}) {
    Flight f(5 * 3600 * 18);
    f.person->slow = slow;
    f.runner->run();
    ASSERT_FALSE(f.runner->stopped_early()) << slow << " cycles late: the flight waits at "
                                            << f.trainer->guide_json(f.runner->host());
    EXPECT_EQ(static_cast<int>(f.person->guides.size()), f.trainer->steps());
    std::vector<std::string> failed;
    for (const auto &o : f.runner->outcomes())
      if (!o.passed) failed.push_back(o.where + ": " + o.what);
    EXPECT_TRUE(failed.empty()) << slow << " cycles late: " << testing::PrintToString(failed);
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
  // The guide said plainly that the second was missed, and what that changes.
  const std::string guide = f.trainer->guide_json(f.runner->host());
  EXPECT_NE(guide.find("\"missed\":\"START went at :"), std::string::npos) << guide;
  EXPECT_NE(guide.find(", not :23."), std::string::npos) << guide;
  EXPECT_NE(guide.find("the ramp agent calls) may not come"), std::string::npos) << guide;
  bool noted = false;
  for (const auto &e : f.runner->host().journal().entries())
    noted = noted || (e.actor == "trainer" && e.text.starts_with("START went at :"));
  EXPECT_TRUE(noted) << "the timeline says it too";
}

// What the guide says all day, read every half second as the person would: the step count
// never passes the last, a wait of the day's own is said in a pilot's words with no scenario
// terms, a long wait is given in minutes, the checklist item read is shown as challenge and
// response, and the panels' close spots may be pressed by the window's own x.
TEST(Trainer, TheGuideSaysWhatComesAndWhenInAPilotsWords) {
  Flight f;
  f.person->closes_by_window = true;
  std::vector<std::string> untils;
  int64_t longest_cb_wait = 0;
  int over = 0;
  bool item_shown = false;
  auto person = f.runner->on_step;
  f.runner->on_step = [&] {
    person();
    host::Host &h = f.runner->host();
    if (h.tick() % 9) return;
    const std::string g = f.trainer->guide_json(h);
    item_shown = item_shown ||
                 g.find(R"("item":{"challenge":"Oxygen","response":"tested, hundred percent"})") != std::string::npos;
    std::smatch m;
    if (std::regex_search(g, m, std::regex(R"("step":(\d+),"of":(\d+))")) && std::stoi(m[1]) > std::stoi(m[2])) ++over;
    if (std::regex_search(g, m, std::regex(R"re("until":"((?:[^"\\]|\\.)+)")re"))) {
      const std::string until = std::regex_replace(m[1].str(), std::regex(R"(\\")"), "\"");
      if (std::find(untils.begin(), untils.end(), until) == untils.end()) untils.push_back(until);
    }
    if (g.find("\"text\":\"Press CB on the control bar\"") != std::string::npos &&
        g.find("\"now\":false") != std::string::npos && std::regex_search(g, m, std::regex(R"("wait":(-?\d+))")))
      longest_cb_wait = std::max<int64_t>(longest_cb_wait, std::stoll(m[1]));
  };
  f.runner->run();
  ASSERT_FALSE(f.runner->stopped_early());
  for (const auto &o : f.runner->outcomes()) EXPECT_TRUE(o.passed) << o.where << ": " << o.what << ": " << o.why;
  EXPECT_EQ(over, 0) << "a step count past the last";
  EXPECT_NE(f.trainer->guide_json(f.runner->host()).find("\"step\":" + std::to_string(f.trainer->steps()) + ","), std::string::npos);
  ASSERT_FALSE(untils.empty());
  for (const auto &u : untils) {
    EXPECT_TRUE(u.starts_with("when ") || u.starts_with("at ")) << u;
    for (const char *word : {"=", "token", "sound", "wav", "\\"}) EXPECT_EQ(u.find(word), std::string::npos) << u;
  }
  for (const char *said : {"when the ramp agent calls", "when the first officer has finished the item",
                           "when the first officer has finished the checklist",
                           "when the ground crew says \"Pushback complete, set the parking brake please.\""})
    EXPECT_NE(std::find(untils.begin(), untils.end(), said), untils.end()) << said << " in " << testing::PrintToString(untils);
  EXPECT_TRUE(item_shown) << "the preflight's oxygen item, as the first officer read it";
  // CB comes 20 minutes into the climb: said as minutes away, not "soon".
  EXPECT_GT(longest_cb_wait, 15 * 60);
  // The company radio, the oxygen test and the other panels with a close spot, closed by the x.
  EXPECT_GE(f.person->closed_by_window, 5);
}

// A wait of the day's own that the person brings about is the person's "now": the ramp agent has
// called, its window is not open, and the guide asks for it at once, with nothing "soon".
TEST(Trainer, AWaitThePersonBringsIsNow) {
  sim::Scenario s = sim::parse_scenario(R"(load rampagent
set crew radio = 1
wait until window "Tarvox Ramp Agent" open max 1m
+3s click rampagent GO AHEAD
expect sound "ramp\loadsheet.wav" within 1s
)", "ramp.scn");
  sim::RunOptions options;
  options.host.sim_root = TARVOX_BINARY_DIR "/simroot";
  live::Trainer trainer(s);
  sim::Runner runner(s, options);
  Person person(trainer, runner);
  runner.person_takes = [&](const sim::Line &l, int64_t due) { return trainer.comes_up(l, due, runner.host()); };
  runner.person_done = [&](const sim::Line &l) { return trainer.done(l, runner.host()); };
  std::string asked;
  runner.on_step = [&] {
    host::Host &h = runner.host();
    const std::string g = trainer.guide_json(h);
    if (asked.empty() && g.find("\"now\":true") != std::string::npos && !trainer.waiting_for()) {
      asked = g;
      h.key_event(host::kOpenWindow, h.windows().by_title("Tarvox Ramp Agent")->spec.ident, "captain");
    }
    person.on_step();
  };
  runner.run();
  EXPECT_NE(asked.find(R"("text":"Open \"Tarvox Ramp Agent\" from the Windows menu, then press GO AHEAD on the ramp agent panel")"),
            std::string::npos) << asked;
  EXPECT_LT(runner.host().tick(), 30 * 18) << "the wait ended when the person opened the window";
  for (const auto &o : runner.outcomes()) EXPECT_TRUE(o.passed) << o.where << ": " << o.what << ": " << o.why;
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
