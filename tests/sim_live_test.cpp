// The live flight's input queue: what a person sends is taken in order, and none of it is lost
// to a restart that comes before it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim/live.h"
#include "sim/phrases.h"
#include "sim/scenario.h"
#include "tests/support/harness.h"

namespace {

using namespace std::chrono_literals;

TEST(LiveFlight, InputQueuedBehindARestartReachesTheFlightThatFollows) {
  const sim::Scenario scenario = sim::parse_scenario("load all\n", "live.scn");
  sim::Phrases phrases;
  sim::LiveOptions o;
  o.run.host = testing_support::options();
  sim::LiveFlight live(scenario, phrases, o);
  // Queued before the host's first cycle, so that its first look at the queue finds both.
  sim::Input restart, pause;
  restart.kind = sim::Input::Restart;
  pause.kind = sim::Input::Pause;
  ASSERT_EQ(live.submit(restart), "");
  ASSERT_EQ(live.submit(pause), "");
  std::thread host([&] { live.run(); });
  std::string json;
  for (int i = 0; i < 100; ++i) {
    json = live.poll(0, 0, 0, 0ms);
    if (json.find("\"gen\":2") != std::string::npos && json.find("\"paused\":true") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  live.stop();
  host.join();
  EXPECT_NE(json.find("\"gen\":2,"), std::string::npos) << json.substr(0, 200);
  EXPECT_NE(json.find("\"paused\":true"), std::string::npos) << json.substr(0, 200);
}

}  // namespace
