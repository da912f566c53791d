// Keeps a flight for the debrief and the logbook while a runner flies it: the aircraft's
// profile once a simulated second (read from the host, never written), and at the end the
// whole record, every expectation judged against the journal.
#pragma once

#include <string>
#include <vector>

#include "live/flight_record.h"
#include "sim/runner.h"
#include "sim/scenario.h"

namespace live {

// "2026-12-18T01:30:00Z": now, in UTC.
std::string utc_now();

class Recorder {
 public:
  // Hooks onto the runner's cycles (before any hook it already has), for as long as the runner
  // lives: the recorder must outlive every cycle it flies. Attach before it flies, after any
  // person is given the runner's lines: each line the person takes becomes a step, with when it
  // came up, the time the day does it at and when the person did it.
  explicit Recorder(sim::Runner &runner);

  // The flight so far: everything kept up to now, with the journal as it stands (a live flight
  // flies on, and may be asked again later).
  FlightRecord record(const sim::Scenario &scenario, const std::string &title);

  // A change the person's input made to the host, in the order made.
  void keep(Act act) { acts_.push_back(std::move(act)); }

 private:
  void sample(bool last);  // once a second, and the flight's last moment
  sim::Runner &runner_;
  std::vector<Sample> samples_;
  std::vector<Step> steps_;
  std::vector<Act> acts_;
  bool person_ = false;
};

}  // namespace live
