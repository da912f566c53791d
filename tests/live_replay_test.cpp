// Replay: a flight a person flew in the live cockpit, flown again from its lines and the
// person's acts, comes out exactly as kept; any moment of it is the flight's as it was; a flight
// from another build of the plug-ins, one whose acts were changed, and one kept before acts were
// kept are refused with the reason; what a replay hands over reads back the same.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "live/live.h"
#include "live/replay.h"
#include "sim/phrases.h"
#include "sim/scenario.h"

namespace {

using namespace std::chrono_literals;
constexpr int64_t S = host::kTicksPerSecond;

// Three steps for the person: the checklist button, then the dial twice.
const char kSteps[] =
    "load deckbar\n"
    "set crew mode = 1000\n"
    "at 0:02 click deckbar PF\n"
    "at 0:05 dial up\n"
    "at 0:08 dial up\n"
    "run 3s\n";

// With this build's voice pack where it is made: voices of their own lengths, and a host that
// stops them as it is taken down.
sim::RunOptions host_options() {
  sim::RunOptions o;
  const std::string root = TARVOX_BINARY_DIR "/simroot";
  o.host.sim_root = std::filesystem::is_directory(root + "/sound") ? root : "";
  return o;
}

int number_in(const std::string &json, const std::string &key) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + key + "\":(-?[0-9]+)"))) return -1000000;
  return std::stoi(m[1]);
}

// The person flies the steps in the live cockpit, late on the first, by the page's own input;
// the flight is handed over when its lines are flown.
live::FlightRecord flown_by_a_person(const sim::Scenario &scenario, const sim::Phrases &phrases) {
  live::LiveOptions o;
  o.run = host_options();
  o.speed = 30;
  o.flights.push_back({live::FlightChoice::Captain, "steps", [&scenario] { return scenario; }});
  std::promise<live::FlightRecord> kept;
  int calls = 0;
  o.flown = [&](const live::FlightRecord &r) {
    if (++calls == 1) kept.set_value(r);
    return std::string();
  };
  live::LiveFlight flight(scenario, phrases, o);
  std::thread t([&] { flight.run(); });
  auto wait_for = [&](int64_t tick) {
    for (auto give_up = std::chrono::steady_clock::now() + 30s; flight.tick() < tick;) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  };
  std::string spots;
  bool ok = wait_for(S) && flight.panel_spots("deckbar", &spots);
  std::smatch m;
  ok = ok && std::regex_search(spots, m, std::regex(R"re("label":"PF"[^}]*"x":(\d+),"y":(\d+),"w":(\d+),"h":(\d+))re"));
  if (ok) {
    live::Input press;
    press.kind = live::Input::Press;
    press.gauge = "deckbar";
    press.x = std::stoi(m[1]) + std::stoi(m[3]) / 2;
    press.y = std::stoi(m[2]) + std::stoi(m[4]) / 2;
    live::Input release = press;
    release.kind = live::Input::Release;
    ok = wait_for(3 * S) && flight.submit(press).empty() && flight.submit(release).empty();
    live::Input dial;
    dial.kind = live::Input::Dial;
    ok = ok && wait_for(5 * S) && flight.submit(dial).empty() && wait_for(8 * S) && flight.submit(dial).empty();
  }
  auto handed = kept.get_future();
  const bool ready = ok && handed.wait_for(30s) == std::future_status::ready;
  flight.stop();
  t.join();
  EXPECT_TRUE(ready) << "the person's flight was never handed over";
  return ready ? handed.get() : live::FlightRecord{};
}

class Replay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scenario_ = new sim::Scenario(sim::parse_scenario(kSteps, "steps.scn"));
    phrases_ = new sim::Phrases();
    record_ = new live::FlightRecord(flown_by_a_person(*scenario_, *phrases_));
  }
  static void TearDownTestSuite() {
    delete record_;
    delete phrases_;
    delete scenario_;
  }
  static live::Replay replay(const live::FlightRecord &r) {
    return live::Replay(r, *scenario_, *phrases_, host_options(), TARVOX_BINARY_DIR "/assets", "");
  }
  static std::string refusal(const live::FlightRecord &r) {
    try {
      replay(r);
    } catch (const live::ReplayError &e) {
      return e.what();
    }
    return "";
  }
  static sim::Scenario *scenario_;
  static sim::Phrases *phrases_;
  static live::FlightRecord *record_;
};
sim::Scenario *Replay::scenario_ = nullptr;
sim::Phrases *Replay::phrases_ = nullptr;
live::FlightRecord *Replay::record_ = nullptr;

TEST_F(Replay, APersonsFlightIsKeptWithWhatFliesItAgain) {
  const live::FlightRecord &r = *record_;
  ASSERT_FALSE(r.journal.empty());
  EXPECT_TRUE(r.captain);
  EXPECT_EQ(r.build.rfind("fnv1a64:", 0), 0u) << r.build;
  // A press and its release (no spot hears it: the journal notes the hand let go), and two
  // dial steps, each after the cycle it came after.
  std::vector<live::Act::Op> ops;
  for (const auto &a : r.acts) ops.push_back(a.op);
  EXPECT_EQ(ops, (std::vector<live::Act::Op>{live::Act::Press, live::Act::Release, live::Act::Note, live::Act::Key,
                                             live::Act::Key}));
  ASSERT_EQ(r.acts.size(), 5u);
  EXPECT_GE(r.acts[0].tick, 3 * S);
  EXPECT_GT(r.acts[1].tick, r.acts[0].tick) << "the release comes a cycle after its press";
  EXPECT_EQ(r.steps.size(), 3u);
}

TEST_F(Replay, FlownAgainItIsTheFlightKeptAtEveryMoment) {
  const live::FlightRecord &r = *record_;
  live::Replay again = replay(r);  // throws when the journal flown again is not the one kept
  EXPECT_EQ(again.end_tick(), r.end_tick);

  // Before the person's press the checklist is not up; after the two dial steps the dial has
  // moved up; the guide counts the steps as they were.
  const std::string before = again.at_json(r.acts[0].tick - 1);
  const std::string after = again.at_json(r.end_tick);
  EXPECT_EQ(number_in(before, "tick"), r.acts[0].tick - 1);
  EXPECT_GT(number_in(after, "dial"), number_in(before, "dial")) << before << "\n" << after;
  EXPECT_EQ(number_in(before, "dial"), 0);
  EXPECT_NE(before.find("\"step\":1"), std::string::npos) << before;
  EXPECT_NE(after.find("\"done\":true"), std::string::npos) << after;
  // The timeline up to a moment, and no further.
  EXPECT_EQ(before.find("presses deckbar PF"), std::string::npos);
  EXPECT_NE(after.find("presses deckbar PF"), std::string::npos);
  // A moment past the end is the end.
  EXPECT_EQ(again.at_json(r.end_tick + 1000), after);

  // The bar's picture changes when the checklist comes up, and each of its looks is drawn.
  const int v_before = number_in(before, "v"), v_after = number_in(after, "v");
  EXPECT_GE(v_before, 1);
  EXPECT_GT(v_after, v_before);
  std::string png_before, png_after, error;
  ASSERT_TRUE(again.panel_png("deckbar", static_cast<uint64_t>(v_before), &png_before, &error)) << error;
  ASSERT_TRUE(again.panel_png("deckbar", static_cast<uint64_t>(v_after), &png_after, &error)) << error;
  EXPECT_EQ(png_before.substr(1, 3), "PNG");
  EXPECT_NE(png_before, png_after);
  EXPECT_FALSE(again.panel_png("deckbar", static_cast<uint64_t>(v_after) + 1000, &png_after, &error));

  // Handed over and read back, it is the same at every moment.
  std::stringstream wire;
  again.save(wire);
  auto read = live::Replay::load(wire);
  for (int64_t t = 0; t <= r.end_tick; t += 7) ASSERT_EQ(read->at_json(t), again.at_json(t)) << "at tick " << t;
  std::string png_read;
  ASSERT_TRUE(read->panel_png("deckbar", static_cast<uint64_t>(v_after), &png_read, &error)) << error;
  EXPECT_EQ(png_read, png_after);
  std::string cut = wire.str().substr(0, wire.str().size() / 2);
  std::stringstream half(cut);
  EXPECT_THROW(live::Replay::load(half), live::ReplayError);
}

TEST_F(Replay, AFlightThatCannotBeFlownAgainExactlyIsRefusedWithTheReason) {
  struct Case {
    const char *what;
    void (*change)(live::FlightRecord &);
    const char *says;
  };
  const Case cases[] = {
      {"another build", [](live::FlightRecord &r) { r.build = "fnv1a64:0000000000000000"; }, "another build of the plug-ins"},
      {"kept before acts were", [](live::FlightRecord &r) { r.build.clear(); }, "cannot be replayed"},
      {"the press later", [](live::FlightRecord &r) { for (int i = 0; i < 3; ++i) r.acts[i].tick += 1; }, "went otherwise"},
      {"a dial step lost", [](live::FlightRecord &r) { r.acts.pop_back(); }, "went otherwise"},
      {"a journal entry changed", [](live::FlightRecord &r) { r.journal[r.journal.size() / 2].text += "!"; }, "went otherwise"},
  };
  for (const Case &c : cases) {
    live::FlightRecord r = *record_;
    c.change(r);
    EXPECT_NE(refusal(r).find(c.says), std::string::npos) << c.what << ": " << refusal(r);
  }
}

}  // namespace
