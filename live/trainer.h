// A flight with a person as its captain: the scenario's own lines fly the aircraft, the day and
// dispatch as `tarvox fly` does, while each line that is the captain's own action (a click on a
// panel, the dial, a window opened or closed) waits for the person to do it. The trainer says
// what comes next and where, and follows what the flight's journal and state show: it never
// acts for the person, and an action taken in another order is the person's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host.h"
#include "sim/phrases.h"
#include "sim/scenario.h"

namespace live {

// Whether a line is an action of the captain's (rather than the simulator's, the day's or a
// check): clicks, presses, holds and releases on a panel, the dial, a window opened or closed.
bool captain_line(const sim::Line &line);

class Trainer {
 public:
  // The phrase catalogue, where given, words the crew's calls the guide waits for and the
  // checklist item the first officer reads.
  explicit Trainer(const sim::Scenario &scenario, const sim::Phrases *phrases = nullptr);

  // The runner's hooks: each line as it comes up (true: the person's to do), and whether the
  // flight now shows the person did it.
  bool comes_up(const sim::Line &line, int64_t due, host::Host &h);
  bool done(const sim::Line &line, host::Host &h);
  // The scenario's lines are all flown; or they stopped (a line that could not be carried out).
  void finish() { finished_ = true; }
  void stop(const std::string &why) {
    finished_ = true;
    stopped_ = why;
  }

  // The captain's line the flight waits for (nullptr while the simulator's part runs), and the
  // tick its written time names.
  const sim::Line *waiting_for() const { return waiting_ ? current_ : nullptr; }
  int64_t due() const { return due_; }
  int steps() const { return total_; }
  // The clock's seconds (0 to 59) at which the line the flight waits for was written to be
  // done, for a line whose moment the author pinned ("at 3:23"): dispatch and the cabin pick
  // the day's events from the seconds a button is pressed at. -1 for every other line.
  int second() const { return waiting_ ? second_ : -1; }

  // What the page's guide shows, as JSON: {"text", "section", "gauge", "spot", "control",
  // "now" (the day waits on the person), "wait" (simulator seconds until the step is due, -1
  // when the day waits for something of its own), "until" (what it waits for, in a pilot's
  // words), "second", "missed" (a moment on the clock missed, and what it changes), "item"
  // (the checklist item the first officer read last), "step", "of", "done"}.
  std::string guide_json(host::Host &h) const;

  // The window's own close (its x on the page) on a panel whose step now is its close spot
  // does what that spot does: the spot's point on its gauge, or nothing for any other window
  // or step.
  struct SpotPoint {
    std::string gauge;
    int x = 0, y = 0;
  };
  std::optional<SpotPoint> close_spot(int ident, host::Host &h) const;

 private:
  std::string action_text(const sim::Line &line, host::Host &h) const;
  const sim::Line *next_captain_line(size_t from) const;
  // The day's own wait that stands before the next captain's line, if any.
  const sim::Line *wait_before_next() const;
  // Simulator ticks until the next captain's line is due, while the simulator's part runs; -1
  // when a wait of the day's own stands before it.
  int64_t ticks_to_next(host::Host &h) const;
  // Whether the wait the day is at is one the person brings about (a window to open whose call
  // has come).
  bool waits_on_person(host::Host &h) const;
  std::string item_json(host::Host &h) const;
  void note_missed(int64_t at_tick, host::Host &h);

  const sim::Scenario &scenario_;
  const sim::Phrases *phrases_ = nullptr;
  int total_ = 0;             // the captain's lines in the flight
  int step_ = 0;              // the captain's lines come up so far
  const sim::Line *current_ = nullptr;  // the line the flight is at
  bool waiting_ = false;      // ... and it is the person's
  int64_t due_ = 0;           // the tick the line the flight waits for is written for
  int64_t line_due_ = 0;      // ... and the tick of the line the flight is at, whoever's it is
  int second_ = -1;           // the clock's seconds the line's moment reads (written with "at")
  size_t cursor_ = 0;         // the journal entries before this are spent
  int seen_ = 0;              // actions of the current line seen so far
  std::string section_;       // the last note: what part of the day it is
  std::string missed_;        // a moment on the clock the person missed, and what it changes
  bool finished_ = false;
  std::string stopped_;
};

}  // namespace live
