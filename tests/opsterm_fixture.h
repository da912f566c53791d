// What the dispatch terminal's suites share: a host with opsterm.gau loaded and drawn, the
// positions of its elements and spots, and a readable view of its journal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace opsterm_test {

// Element positions in the chain.
enum Element : int {
  kOverlay = 1, kTimeToBlocksOff, kButtonState, kClock, kEvents, kPowerFirst, kV1, kVr, kTa,
  kFlightLevel, kReducedThrust, kTl, kFlightTime, kSkipEvents, kAutostart, kArrivalElevation,
  kV2, kHeadingSelect, kApu, kPushCall, kFrequencyWatch, kAssumedTemp, kAnnouncements,
  kCallsign, kSelcal, kFreighter, kPowerSecond, kRunway, kRunwaySide, kDestination, kButton,
  kPowerLabel, kElementCount
};

// Click spots by their number on the panel (1 to 27).
enum Spot : int {
  kClose = 1, kStartButton, kMinuteDown, kPowerFirstSpot, kV1Spot, kVrSpot, kTaSpot,
  kFlightLevelSpot, kReducedThrustSpot, kTlSpot, kSkipEventsSpot, kFlightTimeSpot,
  kAutostartSpot, kArrivalElevationSpot, kV2Spot, kHeadingSelectSpot, kPushCallSpot,
  kAssumedTempSpot, kArrivalElevationCoarseSpot, kAnnouncementsSpot, kCallsignSpot,
  kPowerSecondSpot, kRunwaySpot, kRunwaySideSpot, kDestinationSpot, kApuSpot, kCompanyRadioSpot
};

// Start button images.
enum Image : int { kBlank = 0, kWait = 1, kStart = 2, kContinue = 3, kPause = 5 };

constexpr uint32_t kOpenWindow = 0x103CB;
constexpr uint32_t kCloseWindow = 0x103CC;
constexpr uint32_t kCallAnswered = 0x103AE;
constexpr int kTicksPerMinute = 1080;

constexpr uint32_t kDial = 615, kOnGround = 60, kChance = 5, kCallSwitch = 881,
                   kFrequency = 870;

// The radio's packed digits travel in the low 32 bits of the token's 64-bit value field.
inline double packed_frequency(uint32_t digits) {
  uint64_t bits = 0x4000000000000000ull | digits;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::string voice(const std::string &rel) { return "sound\\tarvox\\747\\" + rel; }

class Opsterm : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};

  void SetUp() override {
    h.set_token(kOnGround, 1);
    h.set_crew("timeremain", 45);
    h.load("opsterm");
    h.key_event(kOpenWindow, 22000);  // shown, so the first draw resets the state
    h.run(1);
  }

  host::Gauge &g() { return h.gauge("opsterm"); }
  std::string text(int element) { return g().text(element); }
  int image() { return static_cast<int>(g().icon(kButton)->value); }

  // One left or right press and its release, no cycle in between.
  void left(int spot) {
    h.press_spot("opsterm", spot - 1);
    h.release_spot("opsterm", spot - 1);
  }
  void right(int spot) {
    h.right_press_spot("opsterm", spot - 1);
    h.right_release("opsterm");
  }
  // The start button pressed with the chance token at `roll`; the plug-in reads the token as
  // refreshed at its last pre-update, so one cycle runs first.
  void start(double roll = 0) {
    h.set_token(kChance, roll);
    h.run(1);
    left(kStartButton);
  }

  // The tick at which this plug-in wrote `value` to crew variable `name`, or -1.
  int64_t tick_of_write(const std::string &name, int64_t value) {
    for (const auto &e : h.journal().entries())
      if (e.kind == host::Kind::CrewWrite && e.actor == "opsterm" && e.name == name &&
          e.a == value)
        return e.tick;
    return -1;
  }
  int count_sound(const std::string &rel) {
    int n = 0;
    for (const auto &e : h.journal().of(host::Kind::SoundStart))
      if (e.actor == "opsterm" && e.name.empty() && e.text == voice(rel)) ++n;
    return n;
  }
  int count_key(uint32_t id, int32_t value) {
    int n = 0;
    for (auto [i, v] : h.journal().key_events("opsterm"))
      if (i == id && v == value) ++n;
    return n;
  }
};

// The plug-in's effects as lines "what" at their tick: plain voices, group work, key events,
// key combinations (one line per combination) and crew writes other than the countdown's own.
struct Line {
  int64_t tick;
  std::string what;
  bool operator<(const Line &o) const { return tick != o.tick ? tick < o.tick : what < o.what; }
  bool operator==(const Line &o) const { return tick == o.tick && what == o.what; }
};

inline std::ostream &operator<<(std::ostream &out, const Line &l) {
  return out << l.tick << " " << l.what;
}

inline std::string key_name(int64_t vk) {
  if (vk == 0x09) return "Tab";
  if (vk == 0x10) return "Shift";
  if (vk == 0x11) return "Ctrl";
  return std::string(1, static_cast<char>(vk));
}

inline std::vector<Line> effects(const host::Journal &journal) {
  std::vector<Line> out;
  std::string combination;
  for (const auto &e : journal.entries()) {
    if (e.actor != "opsterm") continue;
    switch (e.kind) {
      case host::Kind::SoundStart:
        if (e.name.empty()) out.push_back({e.tick, "voice " + e.text});
        break;
      case host::Kind::GroupAdd:
        out.push_back({e.tick, "add " + e.name + " " + e.text});
        break;
      case host::Kind::GroupPlay:
        out.push_back({e.tick, "play " + e.name});
        break;
      case host::Kind::KeyEvent: {
        char buf[48];
        std::snprintf(buf, sizeof buf, "key 0x%llX %lld", static_cast<unsigned long long>(e.a),
                      static_cast<long long>(e.b));
        out.push_back({e.tick, buf});
        break;
      }
      case host::Kind::Keystroke:
        if (e.b == 0) {
          combination += (combination.empty() ? "" : "+") + key_name(e.a);
          if (e.a >= 'A' && e.a <= 'Z') {
            out.push_back({e.tick, "keys " + combination});
            combination.clear();
          }
        }
        break;
      case host::Kind::CrewWrite:
        if (e.name != "timeremain")
          out.push_back({e.tick, "crew " + e.name + "=" + std::to_string(e.a)});
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace opsterm_test
