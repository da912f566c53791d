// A flight as the debrief draws it and the logbook keeps it: what was flown and when, the
// journal, the aircraft's profile once a second, what became of every expectation and wait,
// and (flown by a person) each step the guide asked for with when it was done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/journal.h"
#include "live/acts.h"

namespace live {

// "fnv1a64:0123456789abcdef": the loaded plug-in files' names and bytes, so a flight is flown
// again only by the plug-ins that flew it.
std::string plugins_build(const std::vector<std::pair<std::string, std::string>> &name_and_path);

// The aircraft at one moment, as its tokens and the model show it.
struct Sample {
  int64_t tick = 0;
  double altitude_ft = 0;     // token 74
  double airspeed_kt = 0;     // token 61
  double vertical_speed = 0;  // token 556, the vertical movement the crew reads
  int flaps = 0;              // the flap lever's detent: 0 up, 1, 5, 10, 20, 25, 30 as 1 to 6
  bool gear_down = true;
  bool on_ground = true;
};

// What an expectation or a wait of the flight came to.
enum class Verdict {
  OnTime,   // it held within its time
  Late,     // it did not hold in time, but came later (`at` says when)
  Missed,   // it never came, or what must not happen did
  GaveUp,   // a wait that gave up
};
const char *verdict_name(Verdict v);            // "on time", "late", "missed", "gave up"
bool verdict_from_name(const std::string &name, Verdict *v);

struct Check {
  std::string where;     // file:line
  std::string what;      // the line as written
  Verdict verdict = Verdict::OnTime;
  int64_t due = 0;       // the last tick it could hold at (when it was decided, for one that held)
  int64_t at = -1;       // when it came (late ones; -1 when it never did)
  std::string why;       // what happened instead, in the runner's words
};

// One step the guide asked the person for.
struct Step {
  std::string text;      // what the guide said
  int64_t asked = 0;     // when the guide showed it
  int64_t due = 0;       // the time the built-in day does it at
  int64_t done = -1;     // when the person did it; -1 never
};

struct FlightRecord {
  std::string scenario;          // "builtin", or the scenario file flown
  std::string title;             // how a person names it
  std::string flown_at;          // UTC, ISO 8601, when the flight ended
  int64_t end_tick = 0;
  bool stopped = false;          // the flight stopped before its last line
  std::vector<host::Entry> journal;
  std::vector<Sample> samples;
  std::vector<Check> checks;
  std::vector<Step> steps;
  // What flies it again: whether a person was its captain (the guide waited for the captain's
  // lines), everything the person's input did to the host with its tick, and which build of
  // the plug-ins flew it.
  bool captain = false;
  std::vector<Act> acts;
  std::string build;
};

}  // namespace live
