// The debrief's data: what each expectation came to (a late one found in the journal past its
// deadline), the day's phases read from the journal, the markers, the grade, the chart's data,
// and a page whose every text from a flight is escaped.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/key_events.h"
#include "live/checks.h"
#include "live/debrief.h"
#include "live/live.h"
#include "live/recorder.h"
#include "live/report.h"
#include "live/trainer.h"
#include "sim/phrases.h"
#include "sim/scenario.h"

namespace {

using host::Entry;
using host::Kind;
using live::Verdict;
constexpr int64_t S = host::kTicksPerSecond;

Entry sound(int64_t tick, const std::string &path, const std::string &actor = "deckbar") {
  return {tick, Kind::SoundStart, actor, "v", "sound\\tarvox\\747\\" + path};
}
Entry crew(int64_t tick, const std::string &name, int64_t value) { return {tick, Kind::CrewWrite, "deckbar", name, "", value}; }
Entry token(int64_t tick, int64_t id, double value) {
  Entry e{tick, Kind::TokenSet, "host", "", "", id};
  e.real = value;
  return e;
}
Entry key(int64_t tick, int64_t id, const std::string &actor) { return {tick, Kind::KeyEvent, actor, "", "", id}; }
Entry keystroke(int64_t tick, int64_t vk, bool up) { return {tick, Kind::Keystroke, "deckbar", "", "", vk, up ? 2 : 0}; }

struct JudgeCase {
  const char *name;
  const char *line;             // the scenario's line, flown at 10 s
  bool passed;
  int64_t decided;              // when the runner decided it
  std::vector<Entry> journal;
  Verdict verdict;
  int64_t at;                   // when a late one came
};

TEST(Debrief, EachExpectationIsOnTimeLateMissedOrAWaitThatGaveUp) {
  const std::vector<JudgeCase> cases = {
      {"held", "expect sound \"pf\\1.wav\" within 1s", true, 10 * S + 3, {sound(10 * S + 3, "pf\\1.wav")}, Verdict::OnTime, -1},
      {"came 8 s after its second", "expect sound \"pf\\1.wav\" within 1s", false, 11 * S,
       {sound(19 * S, "pf\\1.wav")}, Verdict::Late, 19 * S},
      {"another voice came, not it", "expect sound \"pf\\1.wav\" within 1s", false, 11 * S,
       {sound(12 * S, "pf\\2.wav")}, Verdict::Missed, -1},
      {"by the wrong actor", "expect sound \"pf\\1.wav\" by groundops within 1s", false, 11 * S,
       {sound(12 * S, "pf\\1.wav", "deckbar")}, Verdict::Missed, -1},
      {"twice asked, the second came late", "expect key FLAPS_DOWN x2 within 2s", false, 12 * S,
       {key(11 * S, 0x100DE, "deckbar"), key(15 * S, 0x100DE, "deckbar")}, Verdict::Late, 15 * S},
      {"what must not happen did", "expect no sound \"misc\\flapspeed.wav\" within 5s", false, 15 * S,
       {sound(12 * S, "misc\\flapspeed.wav"), sound(20 * S, "misc\\flapspeed.wav")}, Verdict::Missed, -1},
      {"a crew value reached later", "expect crew checklist = 3000 within 1s", false, 11 * S,
       {crew(14 * S, "checklist", 2000), crew(16 * S, "checklist", 3000)}, Verdict::Late, 16 * S},
      {"a token reached later", "expect token flap_handle = 16384 within 1s", false, 11 * S,
       {token(13 * S, 328, 16384)}, Verdict::Late, 13 * S},
      {"keys typed later", "expect keys \"Tab+Ctrl+E\" within 1s", false, 11 * S,
       {keystroke(30 * S, 0x09, false), keystroke(30 * S, 0x11, false), keystroke(30 * S, 'E', false),
        keystroke(30 * S + 1, 'E', true), keystroke(30 * S + 1, 0x11, true), keystroke(30 * S + 1, 0x09, true)},
       Verdict::Late, 30 * S + 1},
      {"a window opened later", "expect window \"Tarvox Ground Crew\" open within 1s", false, 11 * S,
       {{40 * S, Kind::WindowOpen, "captain", "Tarvox Ground Crew", "", 27000}}, Verdict::Late, 40 * S},
      {"a wait that gave up", "wait until sound \"pf\\5.wav\" max 10s", false, 20 * S, {sound(25 * S, "pf\\5.wav")},
       Verdict::GaveUp, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sim::Scenario s = sim::parse_scenario(std::string("at 0:10 ") + c.line + "\n", "t.scn");
    sim::Outcome o{"t.scn:1", c.line, c.passed, c.decided, c.passed ? "" : "it did not happen"};
    auto checks = live::judge(s, {o}, c.journal);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].verdict, c.verdict) << live::verdict_name(checks[0].verdict);
    EXPECT_EQ(checks[0].at, c.at);
    EXPECT_EQ(checks[0].due, c.decided);
    EXPECT_EQ(checks[0].what, c.line);
  }
}

TEST(Debrief, ThePhasesOfTheDayComeFromTheJournalInOrder) {
  // The built-in day's milestones, and the noise around them that must not move a phase: the
  // brake set at the start, the dial, a crew value that is no phase.
  const std::vector<Entry> day = {
      token(0, 323, 1),                     // brake set at the gate: not yet "parked"
      crew(100, "checklist", 1000),         // preflight: no phase of its own
      key(2000, 0x103B3, "groundops"),      // the tug starts
      key(2600, 0x103B3, "groundops"),      // ... and stops
      crew(4000, "checklist", 3000),        // before taxi: already taxiing
      crew(6000, "checklist", 5000),        // takeoff
      token(6900, 60, 0),                   // wheels off
      crew(30000, "mode", 4000),            // cruise
      crew(60000, "mode", 5000),            // descent
      crew(60100, "checklist", 10000),      // descent checklist: still the descent
      crew(80000, "checklist", 11000),      // approach
      crew(81000, "checklist", 12000),      // landing
      token(84000, 60, 1),                  // touchdown: still the landing (its roll)
      crew(86000, "mode", 10000),           // taxi in
      token(90000, 323, 1),                 // parked
      key(90100, 0x103B3, "groundops"),     // a tug again: no going back
  };
  auto phases = live::flight_phases(day, 95000);
  std::vector<std::string> names;
  for (const auto &p : phases) names.push_back(p.name + "@" + std::to_string(p.from));
  EXPECT_EQ(names, (std::vector<std::string>{"gate@0", "pushback@2000", "taxi@2600", "takeoff@6000", "climb@6900",
                                             "cruise@30000", "descent@60000", "approach@80000", "landing@81000",
                                             "taxi in@86000", "parked@90000"}));
  for (size_t i = 0; i + 1 < phases.size(); ++i) EXPECT_EQ(phases[i].to, phases[i + 1].from);
  EXPECT_EQ(phases.back().to, 95000);

  // A flight that begins at the takeoff: the gate until then, and no pushback or taxi.
  auto takeoff = live::flight_phases({crew(0, "checklist", 5000), crew(500, "checklist", 60000), token(900, 60, 0)}, 2000);
  names.clear();
  for (const auto &p : takeoff) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"takeoff", "climb"}));
}

TEST(Debrief, MarkersAreTheCaptainsActionsAndTheCrewsCallsWithTheirWords) {
  sim::Phrases phrases;
  phrases.add("pf\\1.wav\tPreflight checklist.\n");
  const uint32_t press = 0x20000000, release = 0x00020000;
  const std::vector<Entry> journal = {
      {90, Kind::Click, "captain", "deckbar", "spot 3", 41, 12, press},
      {91, Kind::Click, "captain", "deckbar", "spot 3", 41, 12, release},   // the release: part of the click
      {100, Kind::Click, "captain", "deckbar", "spot 9", 5, 5, press},     // held on a repeating spot:
      {101, Kind::Click, "captain", "deckbar", "spot 9", 5, 5, press},     // ... one marker
      {102, Kind::Click, "captain", "deckbar", "spot 9", 5, 5, press},
      key(127, host::kDialUp, "captain"),
      key(128, host::kDialUp, "deckbar"),                                   // the crew's own dial work
      sound(130, "pf\\1.wav"),
      sound(140, "startcrew\\us\\pb2.wav", "groundops"),                    // no words in the catalogue
      {150, Kind::Note, "captain", "speech", "flaps ten"},
      {160, Kind::WindowOpen, "captain", "Tarvox Takeoff Card", "", 34000},
      {170, Kind::WindowOpen, "deckbar", "Tarvox Overhead", "", 23500},    // the crew opening a panel
      {180, Kind::Note, "captain", "note", "Pushback"},
  };
  auto markers = live::flight_markers(journal, phrases);
  std::vector<std::string> seen;
  for (const auto &m : markers) seen.push_back(std::to_string(m.tick) + (m.captain ? " C " : " - ") + m.who + ": " + m.text);
  ASSERT_EQ(seen.size(), 7u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0].substr(0, 17), "90 C captain: pre");
  EXPECT_EQ(seen[1].substr(0, 18), "100 C captain: pre");
  EXPECT_EQ(seen[2], "127 C captain: dial up");
  EXPECT_EQ(seen[3], "130 - first officer: \u201cPreflight checklist.\u201d");
  EXPECT_EQ(seen[4], "140 - ground crew: startcrew\\us\\pb2.wav");
  EXPECT_EQ(seen[5], "150 C captain: says: flaps ten");
  EXPECT_NE(seen[6].find("160 C captain: opens \"Tarvox Takeoff Card\""), std::string::npos) << seen[6];
}

TEST(Debrief, TheGradeFollowsItsWrittenRule) {
  struct Case {
    int on_time, late, missed, gave_up;
    const char *grade;
  };
  // Score = (on time + half the late) / all.
  const Case cases[] = {
      {20, 0, 0, 0, "A"},  {19, 0, 1, 0, "A"},  {18, 2, 0, 0, "A"},   // 100, 95, 95
      {18, 1, 1, 0, "B"},  {17, 0, 3, 0, "B"},                        // 92.5, 85
      {16, 1, 3, 0, "C"},  {14, 0, 5, 1, "C"},                        // 82.5, 70
      {13, 0, 6, 1, "D"},  {0, 0, 0, 0, ""},                          // 65, nothing to grade
  };
  for (const auto &c : cases) {
    live::FlightRecord r;
    auto add = [&](int n, Verdict v) {
      for (int i = 0; i < n; ++i) r.checks.push_back({"x", "y", v, 0, -1, ""});
    };
    add(c.on_time, Verdict::OnTime);
    add(c.late, Verdict::Late);
    add(c.missed, Verdict::Missed);
    add(c.gave_up, Verdict::GaveUp);
    auto s = live::summarize(r, {});
    SCOPED_TRACE(std::to_string(c.on_time) + "/" + std::to_string(c.late) + "/" + std::to_string(c.missed));
    EXPECT_EQ(s.grade, c.grade) << s.score;
    EXPECT_EQ(s.on_time + s.late + s.missed + s.gave_up, s.checks);
  }
  // Guided steps count as checks do: one done long after the day's time is late, one never
  // done missed.
  live::FlightRecord r;
  r.steps = {{"click FP", 0, 100, 120}, {"dial up", 200, 300, 300 + live::kStepSlack + 1}, {"click PB", 400, 500, -1}};
  auto s = live::summarize(r, {});
  EXPECT_EQ(s.steps_on_time, 1);
  EXPECT_EQ(s.steps_late, 1);
  EXPECT_EQ(s.steps_missed, 1);
  EXPECT_EQ(s.grade, "D");  // 1.5 of 3
}

TEST(Debrief, TheChartKeepsEveryChangeOfTheProfileAndNoRunOfTheSame) {
  live::FlightRecord r;
  r.end_tick = 100 * S;
  for (int i = 0; i <= 100; ++i) {
    live::Sample x;
    x.tick = i * S;
    x.altitude_ft = i < 50 ? 0 : (i - 50) * 100;  // level, then climbing
    x.flaps = i < 70 ? 2 : 0;
    r.samples.push_back(x);
  }
  sim::Phrases phrases;
  auto d = live::make_debrief(r, phrases);
  std::string j = live::chart_json(d);
  const size_t from = j.find("\"altitude\":["), to = j.find("]]", from);
  ASSERT_NE(to, std::string::npos) << j;
  const std::string alt = j.substr(from, to + 2 - from);
  // The level part is its two ends; the climb is every sample.
  EXPECT_NE(alt.find("[0,0]"), std::string::npos) << alt;
  EXPECT_NE(alt.find("[50,0]"), std::string::npos) << alt;
  EXPECT_EQ(alt.find("[20,0]"), std::string::npos) << alt;
  EXPECT_EQ(alt.find("[49,0]"), std::string::npos) << alt;
  EXPECT_NE(alt.find("[75,2500]"), std::string::npos) << alt;
  EXPECT_NE(alt.find("[100,5000]"), std::string::npos) << alt;
  EXPECT_NE(j.find("\"flaps\":[[0,2],[69,2],[70,0],[100,0]]"), std::string::npos) << j.substr(0, 400);
}

TEST(Debrief, EveryTextFromTheFlightIsEscapedInThePage) {
  std::string why;
  if (!live::report_available(&why)) GTEST_SKIP() << why;
  const std::string evil = "</script><script>alert(1)</script><img src=x onerror=alert(2)>";
  live::FlightRecord r;
  r.title = evil;
  r.scenario = evil + ".scn";
  r.flown_at = "2026-12-18T01:00:00Z";
  r.end_tick = 600;
  r.journal = {{10, Kind::Note, "captain", "speech", evil}, sound(20, "x\\" + evil + ".wav")};
  r.checks = {{"t.scn:3", "expect sound \"" + evil + "\" within 1s", Verdict::Missed, 30, -1, evil}};
  r.steps = {{"click " + evil, 0, 18, 400}};
  sim::Phrases phrases;
  auto d = live::make_debrief(r, phrases);
  const std::string page = live::report_html(d);
  EXPECT_NE(page.find("The slowest steps"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  EXPECT_NE(page.find("&lt;/script&gt;&lt;script&gt;alert(1)"), std::string::npos);
  EXPECT_NE(page.find("\\u003c/script\\u003e"), std::string::npos);  // in the chart's data
  // Only the page's own three scripts; every placeholder filled.
  size_t scripts = 0;
  for (size_t i = page.find("<script"); i != std::string::npos; i = page.find("<script", i + 1)) ++scripts;
  EXPECT_EQ(scripts, 3u);
  for (const char *name : {"{{title}}", "{{summary}}", "{{data}}", "{{chartjs}}", "{{problems}}", "{{events}}"})
    EXPECT_EQ(page.find(name), std::string::npos) << name;
  // The summary and what went wrong are in the page itself, not only drawn by its script.
  EXPECT_NE(page.find("id=\"grade-rule\""), std::string::npos);
  EXPECT_NE(page.find("<td class=\"v\">missed</td>"), std::string::npos);
}

// A flight flown in the live cockpit is handed over, once, when its lines are flown: its checks
// judged, its profile kept up to its last moment and not past it, though the flight flies on.
TEST(Debrief, ALiveFlightIsHandedOverOnceItsLinesAreFlown) {
  using namespace std::chrono_literals;
  const sim::Scenario s = sim::read_scenario(std::string(TARVOX_SOURCE_DIR) + "/tests/debrief/late_and_missed.scn");
  sim::Phrases phrases;
  live::LiveOptions o;
  o.speed = 100;
  o.run.host.sim_root = "";
  std::promise<live::FlightRecord> kept;
  int calls = 0;
  o.flown = [&](const live::FlightRecord &r) {
    if (++calls == 1) kept.set_value(r);
    return std::string("kept");
  };
  live::LiveFlight flight(s, phrases, o);
  std::thread t([&] { flight.run(); });
  auto handed = kept.get_future();
  const bool ready = handed.wait_for(60s) == std::future_status::ready;
  std::this_thread::sleep_for(300ms);  // it flies on
  const int64_t flown_on = flight.tick();
  flight.stop();
  t.join();
  ASSERT_TRUE(ready) << "the flight was never handed over";
  const live::FlightRecord r = handed.get();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(r.stopped);  // its last wait gave up
  std::vector<Verdict> verdicts;
  for (const auto &c : r.checks) verdicts.push_back(c.verdict);
  EXPECT_EQ(verdicts, (std::vector<Verdict>{Verdict::OnTime, Verdict::OnTime, Verdict::Late, Verdict::Missed,
                                            Verdict::OnTime, Verdict::GaveUp}));
  ASSERT_FALSE(r.samples.empty());
  EXPECT_EQ(r.samples.back().tick, r.end_tick);
  EXPECT_GT(flown_on, r.end_tick);
  EXPECT_LE(r.journal.back().tick, r.end_tick);
}

// With a person at the controls, each line the person takes is a step: when it came up, the
// time the day does it at, and when the person did it (late past the slack; never: missed).
TEST(Debrief, ThePersonsStepsAreKeptWithTheirTimes) {
  const sim::Scenario s = sim::parse_scenario(
      "load deckbar\nset crew mode = 1000\nat 0:02 click deckbar PF\nat 0:10 dial up\nrun 20s\n", "steps.scn");
  sim::RunOptions o;
  o.host.sim_root = "";
  o.stop_at = 60 * S;
  sim::Runner runner(s, o);
  const int64_t late_by = live::kStepSlack + 20;
  runner.person_takes = [](const sim::Line &line, int64_t) { return live::captain_line(line); };
  runner.person_done = [&](const sim::Line &line) {
    return line.command.kind == sim::Command::Click && runner.host().tick() >= 2 * S + late_by;  // the dial: never
  };
  live::Recorder recorder(runner);
  runner.run();
  const live::FlightRecord r = recorder.record(s, "steps");
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].text, "at 0:02 click deckbar PF");
  EXPECT_EQ(r.steps[0].due, 2 * S);
  EXPECT_LE(r.steps[0].asked, 2 * S);
  EXPECT_EQ(r.steps[0].done, 2 * S + late_by);
  EXPECT_EQ(r.steps[1].text, "at 0:10 dial up");
  EXPECT_EQ(r.steps[1].due, 10 * S);
  EXPECT_EQ(r.steps[1].asked, 2 * S + late_by);  // it came up when the click was done
  EXPECT_EQ(r.steps[1].done, -1);
  EXPECT_EQ(live::step_took(r.steps[0]), late_by);
  const auto summary = live::summarize(r, {});
  EXPECT_EQ(summary.steps_late, 1);
  EXPECT_EQ(summary.steps_missed, 1);
}

}  // namespace
