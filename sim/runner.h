// Flies a scenario in the emulated host: runs its lines at their simulator times, drives the
// aircraft model, and checks its expectations against the journal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/aircraft.h"
#include "host/host.h"
#include "sim/scenario.h"

namespace speech {
struct SpokenCommand;
}

namespace sim {

struct RunOptions {
  host::Options host;
  host::AircraftSettings aircraft;
  bool realtime = false;
  double speed = 1.0;         // with realtime: simulator seconds per wall-clock second
  bool progress = false;      // a progress line on stderr
  int64_t stop_at = -1;       // stop the flight at this tick (snapshots), -1 for the end
};

struct Outcome {
  std::string where;    // file:line
  std::string what;     // the line as written
  bool passed = false;
  int64_t tick = 0;     // when it was decided
  std::string why;      // for a failure
};

class Runner {
 public:
  Runner(const Scenario &scenario, RunOptions options);
  ~Runner();

  // Called once the host exists, before anything runs (the timeline subscribes here).
  std::function<void(host::Host &)> on_host;
  // Called with each expectation's outcome as it is decided.
  std::function<void(const Outcome &)> on_outcome;

  // Called after every update cycle the runner makes, with its own actions done (a live host
  // takes its user's input and keeps its pace here; an exception thrown here ends the flight).
  std::function<void()> on_step;

  // A person flying a part of the flight (the live cockpit's trainer): asked for each line as
  // it comes up, with the tick its time names. For a line it returns true for, the runner does
  // not carry it out but flies on, cycle after cycle, until `person_done` says the flight shows
  // it done. With a person at the controls, a time written with "at" that has already passed
  // runs at once instead of stopping the flight, and a "wait until" waits as long as it takes.
  std::function<bool(const Line &, int64_t due)> person_takes;
  std::function<bool(const Line &)> person_done;

  // Flies the whole scenario. Throws ScenarioError for a line that cannot be carried out
  // ("<file>:<line>: <reason>"); expectations that fail do not stop the flight (a wait that
  // times out does).
  void run();
  // After run(): goes on flying, one cycle after another, until on_step throws.
  void fly_on();
  host::Host &host();
  host::Aircraft &aircraft();
  const std::vector<Outcome> &outcomes() const { return outcomes_; }
  int failures() const;
  int64_t cycles() const { return cycles_; }
  bool stopped_early() const { return stopped_; }

 private:
  struct Pending;
  void ensure_host();
  void execute(const Line &line);
  // A spoken command, or null for speech not understood: a line in the timeline, then its click
  // or dial step.
  void act_on_speech(const Line &line, const speech::SpokenCommand *said);
  void advance_to(int64_t tick);
  void step();
  void run_actions();
  void schedule(int64_t tick, std::function<void()> action);
  void check_pending();
  bool check(Pending &p, bool final);
  void decide(Pending &p, bool passed, const std::string &why);
  int spot_of(const Line &line, const std::string &panel, const std::string &spot);
  host::Gauge &gauge_of(const Line &line, const std::string &panel);
  std::string window_title(const Condition &c);

  const Scenario &scenario_;
  RunOptions options_;
  std::unique_ptr<host::Host> host_;
  std::unique_ptr<host::Aircraft> aircraft_;
  std::multimap<int64_t, std::function<void()>> actions_;
  std::vector<std::unique_ptr<Pending>> pending_;
  std::vector<Outcome> outcomes_;
  int64_t cycles_ = 0;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point wall_start_, last_progress_;
  int64_t wall_tick0_ = 0;
  int64_t end_tick_ = 0;
};

}  // namespace sim
