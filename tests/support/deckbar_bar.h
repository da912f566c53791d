// The captain's control bar in an emulated host, with the spot and element numbers of its
// panel and small helpers to drive the dial and read the journal.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/harness.h"

namespace deckbar_test {

constexpr uint32_t kDial = 615;
constexpr uint32_t kDialUp = 0x10311;
constexpr uint32_t kDialDown = 0x10312;
constexpr uint32_t kOpenWindow = 0x103CB;
constexpr uint32_t kCloseWindow = 0x103CC;

// Click spots in list order.
enum Spot {
  kFP, kO2, kPF, kBS, kBTX, kBTO, kTAT, kPB, kES, kDB, kCB,
  kAB, kDS, kAPP, kLDG, kFO, kPA, kSH, kFA, kPinSwitch, kPMSwitch, kLightsSwitch,
};

// Elements of the chain (0 is the background).
enum Element {
  kOverlay = 1, kPFLamp = 2, kPreflightLogic = 3, kDialLogic = 4, kBSLamp = 5, kBTXLamp = 7,
  kBTOLamp = 9, kTATLamp = 12, kESLamp = 15, kWaitIndicator = 16, kDSLamp = 17, kAPPLamp = 20,
  kLDGLamp = 21, kSHLamp = 24, kGoAroundIndicator = 25, kTrimLogic = 27, kPinLamp = 28,
  kLightsLamp = 31,
};

inline std::string voice(const std::string &relative) {
  return "sound\\tarvox\\747\\" + relative;
}

class Bar : public ::testing::Test {
 protected:
  // Each case gets a freshly loaded bar: the previous host, and with it the library, goes first.
  void SetUp() override {
    host_.reset();
    host_ = std::make_unique<host::Host>(testing_support::options());
    host_->load("deckbar");
    host_->run(1);  // the first drawing resets the bar
    host_->set_crew("mode", 1000);
    // The flight plan's cruise level, as dispatch gives it: without one the first officer's
    // "one thousand to go" would be called at the gate (its threshold is then -1000 ft).
    host_->set_crew("cruisealt", 350);
    host_->journal().clear();
  }

  host::Host &host() { return *host_; }
  host::Gauge &bar() { return host_->gauge("deckbar"); }
  void press(int spot) { ASSERT_TRUE(host_->press_spot("deckbar", spot)); }
  // A press between two cycles, then `ticks` cycles.
  void press_and_run(int spot, int ticks = 1) {
    press(spot);
    host_->run(ticks);
  }
  void set_dial(double value) { host_->set_token(kDial, value); }
  // The captain sets the dial; the rows of every flow have seen it after two cycles.
  void dial(double value, int ticks = 2) {
    set_dial(value);
    host_->run(ticks);
  }
  void set(const std::string &name, int32_t value) { host_->set_crew(name, value); }
  int32_t crew(const std::string &name) { return host_->crew(name); }
  std::vector<std::string> sounds() { return host_->journal().sounds("deckbar"); }
  double image(int element) { return bar().icon(element)->value; }
  // Key events the bar sent with this id, as their ticks.
  std::vector<int64_t> key_ticks(uint32_t id) {
    std::vector<int64_t> out;
    for (const auto &e : host_->journal().of(host::Kind::KeyEvent))
      if (e.actor == "deckbar" && static_cast<uint32_t>(e.a) == id) out.push_back(e.tick);
    return out;
  }
  std::vector<int32_t> key_values(uint32_t id) {
    std::vector<int32_t> out;
    for (const auto &[k, v] : host_->journal().key_events("deckbar"))
      if (k == id) out.push_back(v);
    return out;
  }
  // Starts a phase with the dial at 0 and lets the dial settle.
  void start_phase(int spot) {
    set_dial(0);
    press_and_run(spot, 2);
  }

  std::unique_ptr<host::Host> host_;
};

}  // namespace deckbar_test
