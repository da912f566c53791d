// The timeline a pilot reads, the runner that flies scenario lines in the host, and the small
// aircraft model behind them.
#include <gtest/gtest.h>

#include <set>

#include "host/aircraft.h"
#include "sim/runner.h"
#include "sim/timeline.h"
#include "tests/support/harness.h"

namespace {

using host::Entry;
using host::Kind;

// A second is 18 ticks and the tenths are cut, not rounded: 17 ticks are 0.944 s and read as .9,
// while 18 * 75 + 9 ticks are 75.5 s and read as 01:15.5.
TEST(Timeline, TimesReadAsMinutesSecondsAndTenths) {
  EXPECT_EQ(sim::format_time(0), "00:00.0");
  EXPECT_EQ(sim::format_time(17), "00:00.9");
  EXPECT_EQ(sim::format_time(18 * 75 + 9), "01:15.5");
  EXPECT_EQ(sim::format_time(18 * 3600 * 2), "120:00.0") << "minutes go on past the hour";
}

// The callback made here captures this, so a Printed has to stay where it is for as long as its
// timeline is in use.
struct Printed {
  std::vector<std::string> lines;
  sim::Phrases phrases;
  sim::Timeline make(sim::TimelineOptions o = {}) {
    // The phrase's key is the path below the sound\tarvox\747 folder, a tab parts it from the
    // words, and the timeline shortens the full path to match.
    phrases.add("misc\\oxy2.wav\tOxygen flowing\n");
    return sim::Timeline(phrases, o, [this](const std::string &l) { lines.push_back(l); });
  }
};

TEST(Timeline, ReadableLinesForEachKindOfEntry) {
  Printed p;
  auto t = p.make();
  t.add({36, Kind::SoundStart, "oxytest", "oxy2", "sound\\tarvox\\747\\misc\\oxy2.wav", 1});
  // The same module is printed as ground crew here and as dispatch for its crew write below, so
  // for a sound the folder in the path decides who speaks.
  t.add({40, Kind::SoundStart, "opsterm", "", "sound\\tarvox\\747\\startcrew\\us\\pb2.wav", 0});
  t.add({41, Kind::KeyEvent, "deckbar", "", "", 0x100DE, 0});
  t.add({42, Kind::KeyEvent, "deckbar", "", "", 0x103CB, 23500});  // shown by its window line
  t.add({42, Kind::WindowOpen, "deckbar", "Tarvox Overhead", "", 23500});
  // The last number packs a Windows mouse position, y in the high word and x in the low one, hence
  // "at 1330,928". The button going down and coming up again make one line together.
  t.add({43, Kind::Post, "deckbar", "Tarvox Overhead", "", 0x0201, 1, (928 << 16) | 1330});
  t.add({43, Kind::Post, "deckbar", "Tarvox Overhead", "", 0x0202, 1, (928 << 16) | 1330});
  // Flag 2 is a key release. Three presses and their releases in reverse order come out as the
  // single chord Tab+Ctrl+E.
  for (auto [vk, flags] : {std::pair{0x09, 0}, {0x11, 0}, {'E', 0}, {'E', 2}, {0x11, 2}, {0x09, 2}})
    t.add({44, Kind::Keystroke, "deckbar", "", "", vk, flags});
  t.add({45, Kind::CrewWrite, "opsterm", "mode", "", 1000, 0});
  t.add({46, Kind::Click, "captain", "deckbar", "spot 6", 441, 20, 0x20000000});
  // A missing voice file prints no line of its own; it only shows in the count checked at the end.
  t.add({47, Kind::Note, "oxytest", "voice", "voice file missing"});
  const std::vector<std::string> want = {
      "  00:02.0  oxygen test     plays misc\\oxy2.wav  \"Oxygen flowing\"  (repeating)",
      "  00:02.2  ground crew     says startcrew\\us\\pb2.wav",
      "  00:02.2  first officer   key FLAPS_DOWN (0x100DE)",
      "  00:02.3  first officer   opens \"Tarvox Overhead\" (23500)",
      "  00:02.3  first officer   clicks \"Tarvox Overhead\" at 1330,928",
      "  00:02.4  first officer   types Tab+Ctrl+E",
      "  00:02.5  dispatch        sets mode = 1000 (was 0)",
      "  00:02.5  captain         presses deckbar T/AT",
  };
  EXPECT_EQ(p.lines, want);
  EXPECT_EQ(t.missing_voices(), 1);
}

TEST(Timeline, FiltersByActorTimeAndDetail) {
  Printed p;
  sim::TimelineOptions o;
  // Each entry has to pass both filters. Ticks 5 and 25 fall outside 10 to 20, and the atc voice
  // at tick 13 is in time but belongs to neither actor.
  o.only = {"fo", "ramp"};
  o.from = 10;
  o.to = 20;
  auto t = p.make(o);
  t.add({5, Kind::SoundStart, "deckbar", "", "sound\\tarvox\\747\\pf\\1.wav"});
  t.add({12, Kind::SoundStart, "deckbar", "", "sound\\tarvox\\747\\pf\\2.wav"});
  t.add({12, Kind::SoundStart, "rampagent", "", "sound\\tarvox\\747\\ramp\\pax.wav"});
  t.add({13, Kind::SoundStart, "opsterm", "", "sound\\tarvox\\747\\atc\\7a.wav"});
  t.add({25, Kind::SoundStart, "deckbar", "", "sound\\tarvox\\747\\pf\\4.wav"});
  ASSERT_EQ(p.lines.size(), 2u);
  EXPECT_NE(p.lines[0].find("pf\\2.wav"), std::string::npos);
  EXPECT_NE(p.lines[1].find("ramp\\pax.wav"), std::string::npos);

  Printed q;
  sim::TimelineOptions quiet;
  quiet.detail = sim::Detail::Quiet;
  auto u = q.make(quiet);
  u.add({1, Kind::CrewWrite, "opsterm", "mode", "", 1000, 0});
  u.add({1, Kind::KeyEvent, "deckbar", "", "", 0x10312, 0});
  u.add({1, Kind::SoundStart, "deckbar", "", "sound\\tarvox\\747\\pf\\1.wav"});
  EXPECT_EQ(q.lines.size(), 1u) << "quiet keeps the voices";
}

// Runs scenario text against the real plug-ins and returns the runner's outcomes.
struct Flown {
  std::vector<sim::Outcome> outcomes;
  int failures = 0;
  int64_t tick = 0;
};

// Errors from parsing or running pass through to the caller, and the script's name comes back in
// each outcome's place and each error text.
Flown fly(const std::string &text) {
  auto scenario = sim::parse_scenario(text, "test.scn");
  sim::RunOptions o;
  o.host = testing_support::options();
  sim::Runner r(scenario, o);
  r.run();
  return {r.outcomes(), r.failures(), r.host().tick()};
}

TEST(Runner, ExpectationsPassAndFailOnTheJournal) {
  auto f = fly(R"(load oxytest
window "Tarvox Oxygen Test" open
+1s click oxytest mask
expect sound "oxy2.wav" by oxygen within 1s
expect crew oxygentested = 1 within 1s
expect no sound "misc\oxy1.wav" within 2s
expect sound "misc\oxy1.wav" within 2s
+3s hold oxytest lever for 1s
expect sound "misc\oxy1.wav" within 1s
expect window 25000 open
+2s click oxytest close
expect window "Tarvox Oxygen Test" closes within 1s
)");
  // Only the seven expect lines give outcomes, and the run carries on after the failed one.
  ASSERT_EQ(f.outcomes.size(), 7u);
  EXPECT_EQ(f.failures, 1);
  for (const auto &o : f.outcomes)
    if (!o.passed) {
      EXPECT_EQ(o.where, "test.scn:7");
      EXPECT_EQ(o.why, "it did not happen");
    }
}

TEST(Runner, WaitsAndErrorsNameTheLine) {
  auto f = fly("load oxytest\nwait until crew oxygentested = 1 max 2s\nnote never here\n");
  ASSERT_EQ(f.outcomes.size(), 1u);
  EXPECT_FALSE(f.outcomes[0].passed);
  // Two seconds at 18 ticks each make 36.
  EXPECT_EQ(f.tick, 36) << "the flight stops where the wait gave up";

  auto error = [](const std::string &text) {
    try {
      fly(text);
    } catch (const std::exception &e) {
      return std::string(e.what());
    }
    // A text that no message matches, so a script that wrongly runs through fails its check.
    return std::string("no error");
  };
  EXPECT_EQ(error("load oxytest\nclick oxytest handle\n"),
            "test.scn:2: oxytest has no spot \"handle\" (its spots: reset/test lever, mask, close)");
  EXPECT_EQ(error("click deckbar PF\n"), "test.scn:1: deckbar is not loaded (load it first)");
  EXPECT_EQ(error("at 0:10 note a\nat 0:05 note b\n"),
            "test.scn:2: 00:05.0 has already passed (the flight is at 00:10.0)");
  // Only the place is checked here, not the wording of the load error.
  EXPECT_NE(error("load nosuchplugin\n").find("test.scn:1: "), std::string::npos);
}

TEST(AircraftModel, FlapsGearTrimAndTheCallSwitch) {
  host::Host h{testing_support::options()};
  host::Aircraft a{h};
  EXPECT_EQ(h.token(60), 1) << "parked at the gate";
  EXPECT_EQ(h.token(323), 1);
  for (int i = 0; i < 4; ++i) h.key_event(0x100DE, 0);
  EXPECT_EQ(a.flap_detent(), 4);
  // The handle token fits 16384 * detent / 6: detent 4 gives 10922.67, cut to 10922, and detent 3
  // gives 8192.
  EXPECT_EQ(static_cast<int>(h.token(328)), 10922) << "flaps 20, as the crew reads the handle";
  h.key_event(0x100DF, 0);
  EXPECT_EQ(static_cast<int>(h.token(328)), 8192);
  // Nine steps from detent 3 would reach 12, so this runs well past the end stop.
  for (int i = 0; i < 9; ++i) h.key_event(0x100DE, 0);
  EXPECT_EQ(a.flap_detent(), 6) << "the lever stops at flaps 30";
  h.key_event(0x1003B, 0);
  EXPECT_EQ(h.token(328), 0);
  h.key_event(0x1021F, 0);
  EXPECT_FALSE(a.gear_down());
  h.key_event(0x10220, 0);
  EXPECT_TRUE(a.gear_down());
  h.set_token(783, 0.045);
  h.key_event(0x1004F, 0);
  // One trim event has to move 0.045 by a little over 0.007, as the product is cut to a whole 52.
  EXPECT_EQ(static_cast<int>(static_cast<float>(h.token(783)) * 1000.0f), 52) << "into the band after landing";
  h.set_token(881, 1);
  h.key_event(0x103AE, 0);
  EXPECT_EQ(h.token(881), 0) << "the crew's answer puts the call switch back";
}

TEST(AircraftModel, PushbackTurnsTheHeadingThroughEveryWholeDegree) {
  host::Host h{testing_support::options()};
  host::Aircraft a{h};
  h.set_token(81, 350);
  h.key_event(0x103B3, 0);
  h.run(30);
  EXPECT_EQ(h.token(81), 350) << "a straight push keeps the heading";
  // The same event starts and stops the push, so this one ends the straight push and the next
  // begins a new one that can be turned.
  h.key_event(0x103B3, 0);
  h.key_event(0x103B3, 0);
  h.key_event(0x10002, 0);  // tail left: the nose comes round to the right
  std::set<int> seen;
  // 900 ticks are 50 seconds, so 90 degrees come to 0.1 a tick. Each whole degree lasts about ten
  // ticks, and looking after every single tick shows a skipped one.
  for (int i = 0; i < 900; ++i) {
    h.run(1);
    seen.insert(static_cast<int>(h.token(81)));
  }
  EXPECT_NEAR(h.token(81), 80, 0.5) << "90 degrees in 50 seconds, through north";
  for (int d : {355, 359, 0, 1, 79}) EXPECT_TRUE(seen.count(d)) << d;
  h.key_event(0x103B3, 0);
  double stopped = h.token(81);
  h.run(20);
  EXPECT_EQ(h.token(81), stopped);
  EXPECT_FALSE(a.pushing());
}

TEST(AircraftModel, ClockTokens) {
  host::Host h{testing_support::options()};
  host::AircraftSettings s;
  // One second before midnight, so the 18 ticks below wrap the clock to zero.
  s.clock_start = 23 * 3600 + 59 * 60 + 59;
  host::Aircraft a{h, s};
  h.run(18);
  EXPECT_EQ(h.token(3), 0) << "past midnight";
  EXPECT_EQ(h.token(5), 0);
  EXPECT_NEAR(h.token(557), 0, 1e-9);
  // The clock is set in seconds since midnight: 12:00:30 and 15 seconds of ticks give hour 12 and
  // second 45.
  a.set_clock(12 * 3600 + 30);
  h.run(18 * 15);
  EXPECT_EQ(h.token(3), 12);
  EXPECT_EQ(h.token(5), 45);
}

}  // namespace
