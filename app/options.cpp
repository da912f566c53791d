/*
 * Turns the command line into an Args and then, for the subcommands, turns parts of it into what
 * they work with: times, file texts, host options and a scenario. parse_args runs first and checks
 * only the form of each word and number; whether files and folders exist is found out later, when
 * a subcommand asks for them through the other functions. Bad input is thrown as UsageError, which
 * main prints and answers with the usage status.
 */
#include "app/options.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/builtin.h"
#include "sim/timeline.h"

namespace app {

namespace fs = std::filesystem;

// One pass from left to right, so an option given twice keeps its last value, except --name, which
// gathers them all. An option is accepted for any command, whether that command reads it or not.
Args parse_args(int argc, char **argv) {
  Args a;
  std::vector<std::string> v(argv + 1, argv + argc);
  if (v.empty()) {
    a.command = "fly";
    return a;
  }
  size_t i = 0;
  // Only a first word without a dash is taken as the command. When the line starts with an option
  // the command is fly, and i stays at 0 so that the loop below still reads that option.
  if (v[0].empty() || v[0][0] != '-') a.command = v[i++];
  else if (v[0] == "--help" || v[0] == "-h") a.command = "help";
  else a.command = "fly";
  // Steps i on to the value, so the loop does not read it again. The next word is taken whatever
  // it looks like, even with a leading dash.
  auto value = [&](const std::string &opt) -> std::string {
    if (i + 1 >= v.size()) throw UsageError(opt + " needs a value");
    return v[++i];
  };
  for (; i < v.size(); ++i) {
    const std::string &o = v[i];
    if (o == "--help" || o == "-h") a.command = "help";
    else if (o == "--journal") a.journal = value(o);
    else if (o == "--panel") a.panel = value(o);
    else if (o == "--sim-root") a.sim_root = value(o);
    else if (o == "--gauges") a.gauges = value(o);
    else if (o == "--phrases") a.phrases = value(o);
    else if (o == "--assets") a.assets = value(o);
    else if (o == "-o" || o == "--output") a.output = value(o);
    else if (o == "--scenario") a.scenario_file = value(o);
    else if (o == "--from") a.from = value(o);
    else if (o == "--to") a.to = value(o);
    else if (o == "--at") a.at = value(o);
    else if (o == "--only") a.only = value(o);
    else if (o == "--audio") a.audio = value(o);
    else if (o == "--audio-from") a.audio_from = value(o);
    else if (o == "--audio-to") a.audio_to = value(o);
    else if (o == "--report") a.report = value(o);
    else if (o == "--logbook") a.logbook = value(o);
    else if (o == "--replay") a.replay = value(o);
    else if (o == "--log") a.log = true;
    else if (o == "--captain") a.captain = true;
    else if (o == "--no-sim-root") a.no_sim_root = true;
    else if (o == "--quiet" || o == "-q") a.quiet = true;
    else if (o == "--all") a.all = true;
    else if (o == "--realtime") a.realtime = true;
    else if (o == "--no-progress") a.no_progress = true;
    else if (o == "--print-builtin") a.print_builtin = true;
    else if (o == "--speed") {
      std::string s = value(o);
      char *end = nullptr;
      a.speed = std::strtod(s.c_str(), &end);
      // An unread rest such as the x in "2x" is refused, and so is text with no number, which
      // reads as 0.
      if (!end || *end || a.speed <= 0) throw UsageError("--speed needs a positive number, not " + s);
      // A speed has meaning only against the clock, so --speed alone turns on real time.
      a.realtime = true;
    } else if (o == "--runs") {
      std::string s = value(o);
      a.runs = std::atoi(s.c_str());
      // atoi gives 0 for a word that is no number, and the lower limit then refuses it.
      if (a.runs < 1 || a.runs > 1000) throw UsageError("--runs needs a number from 1 to 1000, not " + s);
    } else if (o == "--seed" || o == "--seeds" || o == "--ticks") {
      std::string s = value(o);
      char *end = nullptr;
      unsigned long long n = std::strtoull(s.c_str(), &end, 10);
      // strtoull would turn "-1" into a huge number without complaint, hence the test for a minus.
      // Zero is a valid seed, but no seeds or no ticks would leave nothing to run.
      if (s.empty() || !end || *end || s[0] == '-' || (o != "--seed" && n == 0))
        throw UsageError(o + " needs a whole number" + (o == "--seed" ? "" : " above 0") + ", not " + s);
      if (o == "--seed") a.seed = n;
      else if (o == "--seeds") a.seeds = static_cast<int64_t>(std::min(n, 1000000000ull));
      else a.ticks = static_cast<int64_t>(std::min(n, 1000000000000ull));
    } else if (o == "--port") {
      std::string s = value(o);
      char *end = nullptr;
      long n = std::strtol(s.c_str(), &end, 10);
      if (s.empty() || !end || *end || n < 0 || n > 65535) throw UsageError("--port needs a port number from 0 to 65535, not " + s);
      a.port = static_cast<int>(n);
    } else if (o == "--listen") a.listen = value(o);
    else if (o == "--name") a.names.push_back(value(o));
    else if (o == "--pause") a.pause = true;
    else if (o == "--verbose" || o == "-v") a.verbose = true;
    else if (!o.empty() && o[0] == '-') throw UsageError("unknown option " + o + " (see tarvox --help)");
    else a.positional.push_back(o);
  }
  return a;
}

int64_t time_arg(const std::string &opt, const std::string &text) {
  auto t = sim::parse_clock(text);
  if (!t) throw UsageError(opt + " needs a simulator time like 1:30, 1:02:03 or 90s, not " + text);
  return *t;
}

// Read in binary so the text arrives byte for byte; what only names the file's role in the error.
std::string read_text(const std::string &path, const char *what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError(std::string("cannot read the ") + what + " " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folder standing for the simulator's: --sim-root, else this build's generated one when it
// has been made. Says in `how` where it came from.
std::string sim_root(const Args &a, std::string *how) {
  // Asking for a folder and for none is refused rather than letting one win.
  if (a.no_sim_root) {
    if (!a.sim_root.empty()) throw UsageError("--sim-root and --no-sim-root ask for different things");
    *how = "--no-sim-root";
    return "";
  }
  if (!a.sim_root.empty()) {
    if (!fs::is_directory(a.sim_root)) throw UsageError("--sim-root " + a.sim_root + " is not a folder");
    *how = "--sim-root";
    // Made absolute so the path no longer depends on the current folder.
    return fs::absolute(a.sim_root).string();
  }
  std::error_code ec;
  if (fs::is_directory(TARVOX_SIM_ROOT, ec)) {
    *how = "this build's voice pack";
    return TARVOX_SIM_ROOT;
  }
  *how = "this build's voice pack is not made: build target voice_pack";
  return "";
}

// Fields whose option was not given keep the host's own defaults. A caller that does not report
// where the sim root came from may leave sim_root_how null.
sim::RunOptions run_options(const Args &a, std::string *sim_root_how) {
  sim::RunOptions o;
  if (!a.gauges.empty()) {
    std::error_code ec;
    if (!fs::is_directory(a.gauges, ec)) throw UsageError("--gauges " + a.gauges + " is not a folder");
    o.host.gauge_dir = a.gauges;
  }
  std::string how;
  o.host.sim_root = sim_root(a, &how);
  if (sim_root_how) *sim_root_how = how;
  if (!a.panel.empty()) o.host.panel_cfg = read_text(a.panel, "panel configuration");
  return o;
}

sim::Scenario load_scenario(const std::string &path) {
  // An empty path and the word builtin mean the same flight; builtin.scn is only the name given to
  // its text, not a file that is opened.
  if (path.empty() || path == "builtin") return sim::parse_scenario(sim::builtin_flight(), "builtin.scn");
  return sim::read_scenario(path);
}

}  // namespace app
