// The debrief of a flight, as data: the day's phases read from the journal, every captain's
// action and crew call as a marker with its words, what went wrong, and a summary with a grade
// whose rule is written beside it. report.h turns it into a page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live/flight_record.h"
#include "sim/phrases.h"

namespace live {

// A stretch of the day: gate, pushback, taxi, takeoff, climb, cruise, descent, approach,
// landing, taxi in, parked. Each begins at the journal entry that shows it (the tug starting,
// the takeoff phase on the bar, the wheels leaving the ground ...); a flight may skip some.
struct Phase {
  std::string name;
  int64_t from = 0, to = 0;
};
std::vector<Phase> flight_phases(const std::vector<host::Entry> &journal, int64_t end_tick);

// A captain's action (a click or press on a panel, a dial step, a window opened or closed, a
// spoken command) or a crew call (a voice started), with its words.
struct Marker {
  int64_t tick = 0;
  bool captain = false;  // the captain's own; else a call
  std::string who, text;
};
std::vector<Marker> flight_markers(const std::vector<host::Entry> &journal, const sim::Phrases &phrases);

// How a flight is graded: the share of its checks (and guided steps) on time, a late one
// counting half and a missed one or a wait that gave up nothing, against these bounds.
struct GradeBound {
  const char *grade;
  double min_percent;
};
constexpr GradeBound kGrades[] = {{"A", 95}, {"B", 85}, {"C", 70}, {"D", 0}};
extern const char *const kGradeRule;

struct Summary {
  int64_t flight_ticks = 0;
  int64_t block_ticks = -1;  // from the tug starting to the brake set at the arrival gate
  int64_t air_ticks = -1;    // wheels off to wheels on
  int checks = 0, on_time = 0, late = 0, missed = 0, gave_up = 0;
  int steps = 0, steps_on_time = 0, steps_late = 0, steps_missed = 0;
  double score = 0;          // percent
  std::string grade;         // "" when there was nothing to grade
};
// A step done more than this after the time the built-in day does it at is late.
constexpr int64_t kStepSlack = 10 * 18;
// How long the person took over a step: from when it was asked for, or its time came if that
// was later, to when it was done; -1 for a step never done.
int64_t step_took(const Step &s);
Summary summarize(const FlightRecord &r, const std::vector<Phase> &phases);

// Points into the record it was made from, which must outlive it.
struct Debrief {
  const FlightRecord *record = nullptr;
  Summary summary;
  std::vector<Phase> phases;
  std::vector<Marker> markers;
  std::vector<const Check *> problems;   // every check not on time, by when it was due
  std::vector<const Step *> slowest;     // the guided steps that took longest, slowest first
};
Debrief make_debrief(const FlightRecord &r, const sim::Phrases &phrases);

// The chart's data as JSON, safe to place inside a page's <script> element: the profile
// (seconds, altitude, airspeed, vertical speed, flap detent, gear), the phases and the markers.
std::string chart_json(const Debrief &d);

// "1:02:03" (or "12:03") for a tick count.
std::string clock_text(int64_t ticks);

}  // namespace live
