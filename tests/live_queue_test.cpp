// The live flight's input queue: what a person sends is taken in order, and none of it is lost
// to a restart that comes before it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "live/live.h"
#include "sim/phrases.h"
#include "sim/scenario.h"
#include "tests/support/harness.h"

namespace {

using namespace std::chrono_literals;

TEST(LiveFlight, InputQueuedBehindARestartReachesTheFlightThatFollows) {
  const sim::Scenario scenario = sim::parse_scenario("load all\n", "live.scn");
  sim::Phrases phrases;
  live::LiveOptions o;
  o.run.host = testing_support::options();
  o.speed = 8;
  live::LiveFlight live(scenario, phrases, o);
  std::thread host([&] { live.run(); });
  auto wait_for = [&](const std::string &a, const std::string &b) {
    std::string json;
    for (int i = 0; i < 200; ++i) {
      json = live.poll(0, 0, 0, 0ms);
      if (json.find(a) != std::string::npos && json.find(b) != std::string::npos) break;
      std::this_thread::sleep_for(25ms);
    }
    return json;
  };
  wait_for("\"gen\":1,", "\"tick\":2");
  // Paused, so that nothing takes the queue until the restart has been asked for: the dial's
  // steps sent after it wait for the flight that follows.
  live::Input pause, restart, dial, step;
  pause.kind = live::Input::Pause;
  restart.kind = live::Input::Restart;
  dial.kind = live::Input::Dial;
  dial.count = 3;
  step.kind = live::Input::Step;  // one cycle of the new flight, which takes the queue first
  step.count = 1;
  ASSERT_EQ(live.submit(pause), "");
  ASSERT_EQ(live.submit(restart), "");
  ASSERT_EQ(live.submit(dial), "");
  ASSERT_EQ(live.submit(step), "");
  // Three steps of the dial, ten each.
  const std::string json = wait_for("\"gen\":2,", "\"dial\":30,");
  live.stop();
  host.join();
  EXPECT_NE(json.find("\"gen\":2,"), std::string::npos) << json.substr(0, 300);
  EXPECT_NE(json.find("\"dial\":30,"), std::string::npos) << json.substr(0, 300);
}

}  // namespace
