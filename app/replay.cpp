// tarvox replay-fly: a flight kept, flown again for the live cockpit's replay and handed over
// as its moments. `tarvox serve` runs it as a process of its own (the host's seam answers one
// host a process, and the live flight's host is flying), then reads what it wrote.
#include "app/commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/builtin.h"
#include "sim/phrases.h"
#ifdef TARVOX_WEB
#include "live/replay.h"
#endif
#ifdef TARVOX_LOGBOOK
#include "live/logbook.h"
#endif

// Handed to posix_spawn below, so the child runs with this process's environment.
extern char **environ;

namespace app {

namespace fs = std::filesystem;

#ifdef TARVOX_WEB
namespace {

// Follows on from the exit codes 1 to 3 in options.h. replay_in_child treats it like any other
// non-zero exit and goes by the text on stderr.
constexpr int kExitRefused = 4;  // the flight cannot be replayed; stderr says why

// A file that cannot be opened gives an empty string, not an error.
std::string whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace
#endif

// Gathers a record, its scenario and, for --replay, the journal's lines, builds one live::Replay
// from them and saves it to the -o file. Usage errors leave as exceptions. Any other exception on
// the way to the replay becomes kExitRefused with its bare message on stderr, which
// replay_in_child passes on.
int replay_fly(const Args &a) {
#ifndef TARVOX_WEB
  (void)a;
  throw UsageError("this tarvox was built without the live cockpit, which replays");
#else
  if (a.output.empty()) throw UsageError("replay-fly needs -o FILE");
  sim::Phrases phrases;
  phrases.add(sim::builtin_phrases());
  if (!a.phrases.empty() && !phrases.add_file(a.phrases)) throw UsageError("cannot read the phrase catalogue " + a.phrases);
  sim::RunOptions run = run_options(a);
  const std::string assets = a.assets.empty() ? std::string(TARVOX_ASSET_DIR) : a.assets;
  // Stays empty without a simulator folder; joining regardless would name /sound at the root of
  // the disk.
  const std::string voices = run.host.sim_root.empty() ? "" : run.host.sim_root + "/sound";
  std::shared_ptr<live::Replay> replay;
  try {
    live::FlightRecord record;
    sim::Scenario lines;
    std::vector<std::string> journal;
    if (!a.replay.empty()) {
      // A journal file, flown again on its scenario.
      if (a.positional.size() > 1) throw UsageError("replay-fly --replay takes one scenario");
      std::ifstream in(a.replay, std::ios::binary);
      if (!in) throw UsageError("cannot read the journal " + a.replay);
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) journal.push_back(line);
      lines = load_scenario(a.positional.empty() ? "" : a.positional[0]);
      // Only the title is set here; the rest of the record keeps its defaults.
      record.title = fs::path(a.replay).filename().string();
    } else {
#ifndef TARVOX_LOGBOOK
      throw UsageError("this build keeps no logbook");
#else
      if (a.positional.size() != 1 || a.logbook.empty()) throw UsageError("replay-fly takes a flight's number and --logbook");
      const int64_t id = std::stoll(a.positional[0]);
      live::Logbook book(a.logbook, live::Logbook::Access::Read);
      auto kept = book.load(id);
      if (!kept) throw live::ReplayError("there is no flight " + std::to_string(id) + " in the logbook");
      record = std::move(*kept);
      // The built-in day is parsed from memory under this name, so it is picked out before the
      // check for a file on disk.
      if (record.scenario == "builtin.scn") {
        lines = sim::parse_scenario(sim::builtin_flight(), "builtin.scn");
      } else {
        std::error_code ec;
        if (!fs::is_regular_file(record.scenario, ec))
          throw live::ReplayError("its scenario " + record.scenario + " is not there any more");
        lines = sim::read_scenario(record.scenario);
      }
#endif
    }
    replay = std::make_shared<live::Replay>(record, lines, phrases, run, assets, voices,
                                            a.replay.empty() ? nullptr : &journal);
  } catch (const UsageError &) {
    // UsageError is a std::exception too, so it has to be caught first or the handler below would
    // turn it into a refusal.
    throw;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return kExitRefused;
  }
  std::ofstream out(a.output, std::ios::binary);
  replay->save(out);
  // Closing flushes what is still buffered, so a full disk may show only now; the stream is tested
  // after it.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", a.output.c_str());
    return kExitError;
  }
  return 0;
#endif
}

#ifdef TARVOX_WEB
// Runs replay-fly in a child, blocks until it ends and loads the file it wrote. `what` holds the
// arguments that pick the flight: --replay with a journal and perhaps a scenario, or a number with
// --logbook.
std::shared_ptr<live::Replay> replay_in_child(const Args &a, const std::vector<std::string> &what) {
  char out_name[] = "/tmp/tarvox-replay-XXXXXX";
  char err_name[] = "/tmp/tarvox-replay-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  // Closes and deletes both files on every way out, throws included. It stands before the check
  // below so that when only one file could be made, that one still goes.
  struct Gone {
    int out_fd, err_fd;
    const char *out, *err;
    ~Gone() {
      if (out_fd >= 0) close(out_fd), unlink(out);
      if (err_fd >= 0) close(err_fd), unlink(err);
    }
  } gone{out_fd, err_fd, out_name, err_name};
  if (out_fd < 0 || err_fd < 0) throw live::ReplayError("cannot make a file for the replay in /tmp");
  // The same host as the live flight's: its plug-ins, simulator folder, panel and phrases.
  std::vector<std::string> argv = {"/proc/self/exe", "replay-fly"};
  argv.insert(argv.end(), what.begin(), what.end());
  // An option not given is left out, so the child settles it as this process did.
  auto pass = [&](const char *opt, const std::string &v) {
    if (!v.empty()) argv.insert(argv.end(), {opt, v});
  };
  pass("--gauges", a.gauges);
  pass("--sim-root", a.sim_root);
  pass("--panel", a.panel);
  pass("--phrases", a.phrases);
  pass("--assets", a.assets);
  if (a.no_sim_root) argv.push_back("--no-sim-root");
  argv.insert(argv.end(), {"-o", out_name});
  // These point into the strings of argv, which must not change or grow from here until the spawn.
  std::vector<char *> args;
  for (auto &s : argv) args.push_back(s.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's messages go to a file, not a pipe: nobody reads while waitpid blocks, and a full
  // pipe would hang both.
  posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw live::ReplayError("cannot start the replay's flight");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string err = whole(err_name);
  while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
  // A child killed by a signal has no exit status and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // Drops the command's own prefix: "tarvox replay-fly: no journal" becomes "no journal".
    if (err.rfind("tarvox", 0) == 0 && err.find(": ") != std::string::npos) err = err.substr(err.find(": ") + 2);
    throw live::ReplayError(err.empty() ? "the replay's flight ended without a word" : err);
  }
  std::ifstream in(out_name, std::ios::binary);
  return live::Replay::load(in);
}
#endif

}  // namespace app
