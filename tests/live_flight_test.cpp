// The live flight as a page drives it: whatever the panel's input, paused or running, the
// flight's controls (go on, step, restart) are always answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "live/live.h"
#include "sim/builtin.h"

namespace {

using namespace std::chrono_literals;

struct Seen {
  uint64_t gen = 0;
  int64_t tick = 0;
  bool paused = false;
};

class LiveFlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scenario_ = sim::parse_scenario(sim::gate_flight(), "gate.scn");
    phrases_.add(sim::builtin_phrases());
    live::LiveOptions o;
    o.paused = true;
    o.speed = 50;
    o.run.host.sim_root = "";
    live_ = std::make_unique<live::LiveFlight>(scenario_, phrases_, o);
    thread_ = std::thread([this] { live_->run(); });
    // The gate's lines are flown at the first cycles; paused, it stands after them.
    until("the gate's panels are loaded", [](const Seen &s) { return s.tick > 0 && s.paused; });
    std::string spots;
    ASSERT_TRUE(live_->panel_spots("deckbar", &spots));
    blank_ = blank_point(spots);
  }
  void TearDown() override {
    live_->stop();
    thread_.join();
  }

  Seen seen() {
    const std::string r = live_->poll(0, 0, 0, 0ms);
    std::smatch m;
    Seen s;
    if (std::regex_search(r, m, std::regex(R"("state":\{"gen":(\d+),"tick":(\d+))"))) {
      s.gen = std::stoull(m[1]);
      s.tick = std::stoll(m[2]);
    }
    s.paused = r.find("\"paused\":true") != std::string::npos;
    return s;
  }

  // Waits for the flight to show `what`; a flight that never does fails the test (a freeze).
  template <class Pred>
  Seen until(const char *what, Pred pred) {
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      Seen s = seen();
      if (pred(s)) return s;
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "the flight never showed: " << what << " (at tick " << s.tick << ", gen " << s.gen << ")";
        return s;
      }
      live_->poll(s.gen, ~0ull, ~0ull, 50ms);
    }
  }

  // A point of the control bar that is on none of its spots.
  static std::pair<int, int> blank_point(const std::string &spots) {
    std::vector<std::array<int, 4>> rects;
    std::regex rect(R"("x":(\d+),"y":(\d+),"w":(\d+),"h":(\d+))");
    for (auto it = std::sregex_iterator(spots.begin(), spots.end(), rect); it != std::sregex_iterator(); ++it)
      rects.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 800; ++x) {
        bool on = false;
        for (auto &r : rects) on = on || (x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3]);
        if (!on) return {x, y};
      }
    ADD_FAILURE() << "no blank point on the control bar";
    return {0, 0};
  }

  live::Input button(live::Input::Kind kind, bool right = false) {
    live::Input in;
    in.kind = kind;
    in.gauge = "deckbar";
    in.x = blank_.first;
    in.y = blank_.second;
    in.right = right;
    return in;
  }
  std::string control(live::Input::Kind kind, int count = 1) {
    live::Input in;
    in.kind = kind;
    in.count = count;
    return live_->submit(in);
  }

  sim::Scenario scenario_;
  sim::Phrases phrases_;
  std::unique_ptr<live::LiveFlight> live_;
  std::thread thread_;
  std::pair<int, int> blank_;
};

// The panel's input a page may send while paused: quick clicks (each a press and its release
// before any cycle), presses and releases racing from two connections in any order, and a flood
// past what the host keeps waiting.
TEST_F(LiveFlightTest, GoOnStepAndRestartAnswerWhateverInputWaits) {
  struct Case {
    const char *what;
    int clicks;       // press + release pairs
    bool shuffled;    // in any order, both buttons, as two connections racing deliver them
  };
  const Case cases[] = {{"fifteen quick clicks", 15, false},
                        {"presses and releases racing", 40, true},
                        {"a flood of clicks", 1500, false}};
  std::mt19937 random(20);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(control(live::Input::Pause), "");
    Seen s0 = until("paused", [](const Seen &s) { return s.paused; });
    std::vector<live::Input> inputs;
    for (int i = 0; i < c.clicks; ++i) {
      bool right = c.shuffled && i % 3 == 0;
      inputs.push_back(button(live::Input::Press, right));
      inputs.push_back(button(live::Input::Release, right));
    }
    if (c.shuffled) std::shuffle(inputs.begin(), inputs.end(), random);
    int refused = 0;
    for (const auto &in : inputs) refused += !live_->submit(in).empty();
    if (c.clicks < 100) EXPECT_EQ(refused, 0) << "a few clicks are all taken";
    else EXPECT_GT(refused, 0) << "the waiting input is bounded";

    // Paused with all that waiting, the flight stands still...
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(seen().tick, s0.tick);
    // ... one step is one cycle, the next step the next ...
    ASSERT_EQ(control(live::Input::Step), "");
    until("one step", [&](const Seen &s) { return s.tick == s0.tick + 1 && s.paused; });
    ASSERT_EQ(control(live::Input::Step, 18), "");
    until("a second's steps", [&](const Seen &s) { return s.tick == s0.tick + 19 && s.paused; });
    // ... and it goes on when asked.
    ASSERT_EQ(control(live::Input::Resume), "");
    Seen on = until("going on", [&](const Seen &s) { return s.tick > s0.tick + 60 && !s.paused; });
    // Once what waited is taken, the panel takes new input again.
    until("the waiting input taken", [&](const Seen &) {
      return live_->submit(button(live::Input::Press)).empty() && live_->submit(button(live::Input::Release)).empty();
    });
    // Restart answers too, paused with clicks waiting.
    ASSERT_EQ(control(live::Input::Pause), "");
    until("paused again", [](const Seen &s) { return s.paused; });
    for (int i = 0; i < 10; ++i) {
      live_->submit(button(live::Input::Press));
      live_->submit(button(live::Input::Release));
    }
    ASSERT_EQ(control(live::Input::Restart), "");
    until("a new flight at the gate", [&](const Seen &s) { return s.gen == on.gen + 1 && s.tick > 0 && s.paused; });
  }
}

#ifdef TARVOX_SPEECH
// Speech from a microphone at 8 kHz: the timeline says so once in the flight, however often
// the captain speaks through it, beside what was heard each time.
TEST_F(LiveFlightTest, TelephoneQualitySoundIsSaidOnceInTheFlight) {
  live::Input said;
  said.kind = live::Input::Speech;
  said.narrowband = true;
  for (int n = 0; n < 3; ++n) live_->submit(said);
  const int64_t before = seen().tick;
  control(live::Input::Step);
  until("a cycle stepped", [before](const Seen &s) { return s.tick > before && s.paused; });
  const std::string r = live_->poll(0, 0, 0, 0ms);
  auto count = [&r](const std::string &what) {
    size_t n = 0;
    for (size_t at = r.find(what); at != std::string::npos; at = r.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("your microphone sends telephone-quality sound"), 1u);
  EXPECT_EQ(count("not understood"), 3u);
}
#endif

}  // namespace

// The clock in the page reads as the panels read the time: whole seconds passed. A person told
// to press at a given second presses while the panels' seconds read it.
TEST_F(LiveFlightTest, TheClockShowsTheWholeSecondsPassed) {
  auto clock_at = [this](int64_t *tick) {
    const std::string r = live_->poll(0, 0, 0, 0ms);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(r, m, std::regex(R"("tick":(\d+))")));
    *tick = std::stoll(m[1]);
    EXPECT_TRUE(std::regex_search(r, m, std::regex(R"re("clock":"([^"]+)")re")));
    return m[1].str();
  };
  int64_t tick = 0;
  // The gate sets the clock to 13:30:00 at its first cycle; 18 cycles make a second.
  ASSERT_EQ(clock_at(&tick), "13:30:00");
  while (clock_at(&tick) == "13:30:00" && tick < 40) {
    const int64_t before = tick;
    control(live::Input::Step);
    until("a cycle stepped", [before](const Seen &s) { return s.tick > before && s.paused; });
  }
  EXPECT_EQ(clock_at(&tick), "13:30:01");
  EXPECT_EQ(tick, 18) << "the clock turned to 13:30:01 at cycle " << tick;
}

// At a person's pace a page waiting for news hears the clock turn, without waiting out its poll.
TEST_F(LiveFlightTest, AWaitingPageHearsTheClockTurn) {
  live::Input pace;
  pace.kind = live::Input::Speed;
  pace.value = 1;
  live_->submit(pace);
  control(live::Input::Resume);
  std::string r = live_->poll(0, 0, 0, 0ms), last;
  std::smatch m;
  auto field = [&](const char *name) {
    EXPECT_TRUE(std::regex_search(r, m, std::regex(std::string("\"") + name + R"re(":"?([^",]+))re")));
    return m[1].str();
  };
  last = field("clock");
  // Each poll returns when anything the page shows changes; the first that shows another time
  // shows the next second.
  for (int polls = 0; polls < 20; ++polls) {
    r = live_->poll(std::stoull(field("gen")), std::stoull(field("seq")), std::stoull(field("sv")), 2000ms);
    const std::string now = field("clock");
    if (now == last) continue;
    const auto seconds = [](const std::string &c) { return std::stoi(c.substr(6)) + 60 * std::stoi(c.substr(3, 2)); };
    EXPECT_EQ(seconds(now), seconds(last) + 1) << last << " then " << now;
    return;
  }
  ADD_FAILURE() << "the clock never turned";
}
