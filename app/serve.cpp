// tarvox serve: the live cockpit, the host in real time behind a local web page.
#include "app/commands.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "sim/builtin.h"
#include "sim/phrases.h"
#include "sim/timeline.h"
#ifdef TARVOX_WEB
#include "live/live.h"
#include "live/replay.h"
#include "live/web.h"
#endif
#ifdef TARVOX_LOGBOOK
#include "live/debrief.h"
#include "live/logbook.h"
#endif

namespace app {

namespace fs = std::filesystem;

int serve(const Args &a) {
#ifndef TARVOX_WEB
  (void)a;
  throw UsageError("this tarvox was built without its web server (it is built for 64-bit Linux only)");
#else
  if (a.positional.size() > 1) throw UsageError("serve takes one scenario file");
  if (!a.names.empty() && a.listen.empty()) throw UsageError("--name goes with --listen");
  sim::Scenario scenario = a.positional.empty() ? sim::parse_scenario(sim::gate_flight(), "gate.scn")
                                                : load_scenario(a.positional[0]);
  sim::Phrases phrases;
  phrases.add(sim::builtin_phrases());
  if (!a.phrases.empty() && !phrases.add_file(a.phrases)) throw UsageError("cannot read the phrase catalogue " + a.phrases);
  live::LiveOptions lo;
  // The page's choice of flights: the scenario given (flown first), by hand at the gate, the
  // built-in day with the person as captain or flown by its own lines, and the project's
  // scenario files.
  using Choice = live::FlightChoice;
  if (a.captain && a.positional.empty()) throw UsageError("--captain goes with a scenario file");
  if (!a.positional.empty()) {
    std::string file = a.positional[0];
    lo.flights.push_back({a.captain ? Choice::Captain : Choice::Lines,
                          "Scenario " + fs::path(file).filename().string() + (a.captain ? ", you as captain" : ""),
                          [file] { return load_scenario(file); }});
  }
  lo.flights.push_back({Choice::Gate, "By hand at the gate",
                        [] { return sim::parse_scenario(sim::gate_flight(), "gate.scn"); }});
  lo.flights.push_back({Choice::Captain, "The built-in day, you as captain",
                        [] { return sim::parse_scenario(sim::builtin_flight(), "builtin.scn"); }});
  lo.flights.push_back({Choice::Lines, "The built-in day, flown by its own lines",
                        [] { return sim::parse_scenario(sim::builtin_flight(), "builtin.scn"); }});
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(TARVOX_SCENARIO_DIR, ec))
    if (e.path().extension() == ".scn") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto &f : files)
    lo.flights.push_back({Choice::Lines, "Scenario " + f.filename().string(),
                          [f] { return sim::read_scenario(f.string()); }});
  std::string root_how;
  lo.run = run_options(a, &root_how);
  lo.speed = a.speed;
  lo.paused = a.pause;
  lo.asset_dir = a.assets.empty() ? std::string(TARVOX_ASSET_DIR) : a.assets;
  // Each flight whose lines are all flown is kept in the logbook, with its debrief's grade.
  const bool log = a.log || !a.logbook.empty();
#ifdef TARVOX_LOGBOOK
  std::unique_ptr<live::Logbook> book;
  if (log) {
    book = open_logbook_to_write(a);
    lo.flown = [&book, &phrases](const live::FlightRecord &r) {
      const live::Debrief d = live::make_debrief(r, phrases);
      const int64_t id = book->add(r, d.summary);
      return "kept in the logbook as flight " + std::to_string(id) + ", grade " +
             (d.summary.grade.empty() ? std::string("none") : d.summary.grade) + " (tarvox logbook show " +
             std::to_string(id) + ")";
    };
  }
#else
  if (log) throw UsageError("this build keeps no logbook (install libsqlite3-dev, then configure and build again)");
#endif
  // A journal file to replay: the cockpit opens at the gate beside it.
  if (!a.replay.empty()) {
    if (!fs::is_regular_file(a.replay)) throw UsageError("cannot read the journal " + a.replay);
    if (!a.positional.empty()) lo.flights.erase(lo.flights.begin());
    scenario = sim::parse_scenario(sim::gate_flight(), "gate.scn");
  }
  live::LiveFlight live(scenario, phrases, lo);
  live::WebOptions wo;
  if (!a.listen.empty()) wo.listen = a.listen;
  wo.port = a.port;
  wo.names = a.names;
  // A flight kept is flown again on the scenario it was flown on (the built-in day, or its
  // file as it is now: a file changed since is found out when the journals differ), by a
  // process of its own on this server's host options.
  if (!a.replay.empty()) {
    wo.replay = [&a](int64_t flight) -> std::shared_ptr<live::Replay> {
      if (flight != 0) return nullptr;
      std::vector<std::string> what = {"--replay", fs::absolute(a.replay).string()};
      if (!a.positional.empty()) what.push_back(fs::absolute(a.positional[0]).string());
      return replay_in_child(a, what);
    };
  }
#ifdef TARVOX_LOGBOOK
  if (book) {
    wo.logbook = book->path();
    auto from_file = std::move(wo.replay);
    wo.replay = [&a, from_file, path = book->path()](int64_t flight) -> std::shared_ptr<live::Replay> {
      if (flight == 0) return from_file ? from_file(0) : nullptr;
      return replay_in_child(a, {std::to_string(flight), "--logbook", fs::absolute(path).string()});
    };
  }
#endif
  live::WebServer web(live, wo);

  // Ctrl+C and a plain kill end the flight and the server in order, from a thread of their own.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    web.bind();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "tarvox serve: %s\n", e.what());
    return kExitError;
  }
  std::printf("tarvox serve: the cockpit is at %s\n", web.url().c_str());
  if (!a.replay.empty()) std::printf("  the journal %s is replayed at %sreplay?flight=0\n", a.replay.c_str(), web.url().c_str());
  std::printf("  %s; sim root %s (%s); Ctrl+C stops\n",
              a.positional.empty() ? "at the gate, every panel loaded" : ("scenario " + a.positional[0]).c_str(),
              lo.run.host.sim_root.empty() ? "none" : lo.run.host.sim_root.c_str(), root_how.c_str());
#ifdef TARVOX_LOGBOOK
  if (book) std::printf("  each flight flown is kept in the logbook %s\n", book->path().c_str());
#endif
  std::fflush(stdout);
  std::thread http([&web] { web.serve(); });
  std::thread signals([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    live.stop();
  });
  signals.detach();
  live.run();
  web.stop();
  http.join();
  std::printf("tarvox serve: stopped at %s\n", sim::format_time(live.tick()).c_str());
  return 0;
#endif
}

}  // namespace app
