// The tarvox command's options, read once from the command line and shared by every subcommand,
// and the helpers that turn them into what the flight runner takes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/runner.h"
#include "sim/scenario.h"

namespace app {

// Exit codes: 0 when the work ran and every expectation held.
constexpr int kExitFailed = 1, kExitUsage = 2, kExitError = 3;

struct Args {
  std::string command;
  std::vector<std::string> positional;
  std::string journal, panel, sim_root, gauges, phrases, assets, output, scenario_file;
  std::string from, to, at, only, audio, audio_from, audio_to;
  std::string report, logbook;  // the debrief page to write; the logbook file (default: the user's)
  std::string replay;           // serve: a journal file (tarvox fly --journal) to replay
  bool log = false;             // keep the flight in the logbook
  bool captain = false;         // serve: the scenario given is flown with the person as its captain
  bool quiet = false, all = false, realtime = false, no_progress = false, print_builtin = false;
  bool no_sim_root = false;
  double speed = 1.0;
  int runs = 5;
  uint64_t seed = 1;
  int64_t seeds = 1, ticks = 20000;
  bool verbose = false;
  bool pause = false;
  int port = 8747;
  std::string listen;
  std::vector<std::string> names;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Args parse_args(int argc, char **argv);

// A simulator time given with an option (1:30, 1:02:03, 90s).
int64_t time_arg(const std::string &opt, const std::string &text);
// A whole file, or a usage error naming what it was meant to be.
std::string read_text(const std::string &path, const char *what);
// The folder standing for the simulator's, and in `how` where it came from.
std::string sim_root(const Args &a, std::string *how);
// The host's options from --gauges, --sim-root and --panel.
sim::RunOptions run_options(const Args &a, std::string *sim_root_how = nullptr);
// A scenario file, or the built-in flight for "" and "builtin".
sim::Scenario load_scenario(const std::string &path);

}  // namespace app
