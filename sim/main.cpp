// tarvox: fly a flight in the emulated host and see and hear what the crew did.
#include <unistd.h>

#include <pthread.h>

#include <csignal>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/panelgen/png.h"
#include "host/host.h"
#include "host/windows.h"
#include "sim/audio.h"
#include "sim/builtin.h"
#include "sim/chaos.h"
#include "sim/names.h"
#include "sim/phrases.h"
#include "sim/runner.h"
#include "sim/scenario.h"
#include "sim/snapshot.h"
#include "sim/spot_labels.h"
#include "sim/timeline.h"
#ifdef TARVOX_WEB
#include "live/live.h"
#include "live/web.h"
#endif

// Set by AddressSanitizer's runtime where the program runs with it.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

// In a sanitizer build every report ends the program through abort(), which the random driver
// catches to say where it was; leaks are reported too.
extern "C" __attribute__((used)) const char *__asan_default_options() {
  return "abort_on_error=1:detect_leaks=1";
}
extern "C" __attribute__((used)) const char *__ubsan_default_options() {
  // halt_on_error makes the first report final; without it the undefined behaviour runtime may
  // print and carry on.
  return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}

namespace {

namespace fs = std::filesystem;

// fly returns kExitFailed for failed expectations; main turns UsageError and ScenarioError into
// kExitUsage and other exceptions into kExitError.
constexpr int kExitFailed = 1, kExitUsage = 2, kExitError = 3;

// Printed as it stands by main. It repeats defaults held in Args (port 8747, seed 1, 20000
// cycles), so a default changed there has to be changed here too.
const char kHelp[] = R"(tarvox: fly a Tarvox flight in the emulated panel host.

Usage:
  tarvox fly [SCENARIO] [options]       fly a scenario (default: the built-in flight) and
                                        print its timeline
  tarvox snapshot PANEL -o FILE.png [--at TIME] [--scenario FILE] [options]
                                        draw a panel as it looks at a simulator time of
                                        the scenario (default: of the built-in flight)
  tarvox bench [SCENARIO] [--runs N]    update cycles per second over whole flights
  tarvox labels [PANEL]                 the click spot labels a scenario can use
  tarvox chaos [--seed S] [--seeds N] [--ticks T] [--verbose] [--gauges DIR]
                                        the random driver: every plug-in of the panel under
                                        random clicks, dial turns, crew variables, tokens
                                        (NaN and infinities too), windows, screens, damaged
                                        voice and settings files and reloads, seeds S to
                                        S+N-1, T update cycles each (default: seed 1, one
                                        seed, 20000 cycles); a crash, a sanitizer's report or
                                        a hang prints the seed and tick that replay it
  tarvox serve [SCENARIO] [options]     fly it yourself: the crew live in a web page, with
                                        its panels, voices and timeline (default: at the
                                        gate with every panel loaded; a scenario's lines run
                                        and the page can take over at any time)
  tarvox help                           this text

Fly options:
  --journal FILE      write the whole journal as JSON Lines
  --quiet             only voices, the captain's inputs, notes and failures
  --all               everything, down to each sound's end and each key up and down
  --from TIME         show the timeline from this simulator time (1:30, 1:02:03, 90s)
  --to TIME           ... up to this time
  --only WHO,...      only these actors: first officer (fo), captain, cabin, ground crew,
                      ramp, dispatch, ATC, company radio, aircraft, or a plug-in's name
  --realtime          run at the simulator's own pace (18 cycles a second)
  --speed X           with --realtime: X simulator seconds to a second
  --no-progress       no progress line on stderr
  --audio FILE.wav    after the flight, mix the voices it played into one sound file (WAV,
                      or FLAC for FILE.flac), each at its moment, looping and stopping as the
                      sound library did; the part from --from to --to, or:
  --audio-from TIME   ... the sound file starts here instead
  --audio-to TIME     ... and ends here

Serve options:
  --port N            the page's port (default 8747; 0 for any free one)
  --listen ADDR       listen on this address instead of 127.0.0.1 (only this machine); the
                      page then answers to ADDR and the names given with --name
  --name HOST         another host name the page may be opened by (with --listen)
  --pause             start paused
  --speed X           X simulator seconds to a second (default 1: the simulator's pace)

Host options (fly, snapshot, bench, serve):
  --panel FILE        the panel configuration (panel.cfg); default: the built-in one
  --sim-root DIR      the folder standing for the simulator's: voice files under
                      DIR/sound/tarvox/747/..., the settings file under
                      DIR/Tarvox/Zentra 747 Edition/tarvox747.ini; default: this build's
                      simroot (the generated voice pack and settings) when it is there
  --no-sim-root       no such folder: every voice plays 1.5 s, the settings file is missing
  --gauges DIR        where the .gau plug-ins are (default: this build's); the 32-bit
                      tarvox takes ELF and Windows (PE32) plug-ins alike, by each file's header
  --phrases FILE      a phrase catalogue (path<TAB>words) added to the built-in one
  --assets DIR        the panel bitmaps (snapshot; default: this build's)

Scenario files are described in docs/scenarios.md; `tarvox fly --print-builtin` shows the
built-in flight. Exit status: 0 when the flight ran and every expectation held; 1 when an
expectation failed or a wait ran out; 2 for a usage or scenario error; 3 when the flight could
not run (a plug-in that does not load, a missing bitmap).
)";

// What the command line asked for. An empty string means the option was not given, and the
// commands test for that. Times stay text here and become ticks through time_arg() in the command
// that uses them.
struct Args {
  std::string command;
  std::vector<std::string> positional;
  std::string journal, panel, sim_root, gauges, phrases, assets, output, scenario_file;
  std::string from, to, at, only, audio, audio_from, audio_to;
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

// Thrown for a wrong request from any depth of the commands and caught in main, ahead of the
// std::exception handler that would otherwise give it status 3.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One pass over the arguments fills Args for whichever command was named. Options are not checked
// against the command: one that the command does not read is accepted and has no effect. Numbers
// are checked here, file names and times later.
Args parse_args(int argc, char **argv) {
  Args a;
  std::vector<std::string> v(argv + 1, argv + argc);
  if (v.empty()) {
    a.command = "fly";
    return a;
  }
  size_t i = 0;
  // The first word is the command unless it starts with a dash. In the dash cases i stays 0, so
  // "tarvox --quiet" means fly and the loop below still reads --quiet.
  if (v[0].empty() || v[0][0] != '-') a.command = v[i++];
  else if (v[0] == "--help" || v[0] == "-h") a.command = "help";
  else a.command = "fly";
  // Takes the next argument as the option's value and moves the loop's own i onto it, so the
  // loop's ++i then steps past it. The value may itself start with a dash: "--from --to" reads
  // "--to" as the time.
  auto value = [&](const std::string &opt) -> std::string {
    if (i + 1 >= v.size()) throw UsageError(opt + " needs a value");
    return v[++i];
  };
  for (; i < v.size(); ++i) {
    const std::string &o = v[i];
    // Help replaces the command wherever it stands, but parsing goes on, so an unknown option
    // after it is still an error.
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
      // *end refuses trailing text such as "2x". An empty value converts to 0 and falls to the
      // test for a positive number.
      if (!end || *end || a.speed <= 0) throw UsageError("--speed needs a positive number, not " + s);
      // A speed has no meaning for an unpaced flight, so --speed alone turns on the pacing of
      // --realtime in fly.
      a.realtime = true;
    } else if (o == "--runs") {
      std::string s = value(o);
      a.runs = std::atoi(s.c_str());
      // Text without a leading number reads as 0 and is refused by the lower bound.
      if (a.runs < 1 || a.runs > 1000) throw UsageError("--runs needs a number from 1 to 1000, not " + s);
    } else if (o == "--seed" || o == "--seeds" || o == "--ticks") {
      std::string s = value(o);
      char *end = nullptr;
      unsigned long long n = std::strtoull(s.c_str(), &end, 10);
      // strtoull accepts a minus sign and wraps the value round, so "-1" has to be refused by its
      // first character. Zero is a valid seed, but not a valid count of seeds or ticks.
      if (s.empty() || !end || *end || s[0] == '-' || (o != "--seed" && n == 0))
        throw UsageError(o + " needs a whole number" + (o == "--seed" ? "" : " above 0") + ", not " + s);
      // The seed keeps its full 64 bits. The counts are capped before the cast to a signed type:
      // 18446744073709551615 seeds become 1000000000, where a plain cast would give -1.
      if (o == "--seed") a.seed = n;
      else if (o == "--seeds") a.seeds = static_cast<int64_t>(std::min(n, 1000000000ull));
      else a.ticks = static_cast<int64_t>(std::min(n, 1000000000000ull));
    } else if (o == "--port") {
      std::string s = value(o);
      char *end = nullptr;
      long n = std::strtol(s.c_str(), &end, 10);
      // The range is tested on the long, before the cast to int. A number too big for long comes
      // back as the largest long and is refused by the upper bound.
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

// Turns an option's time into simulator ticks. The option's name is passed in just for the
// message, as several options share this check.
int64_t time_arg(const std::string &opt, const std::string &text) {
  auto t = sim::parse_clock(text);
  if (!t) throw UsageError(opt + " needs a simulator time like 1:30, 1:02:03 or 90s, not " + text);
  return *t;
}

// Returns the file's bytes unchanged, with no line end conversion. `what` names the file's role in
// the message. An empty file gives an empty string, not an error.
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
  if (a.no_sim_root) {
    // The contradiction is refused here, before either option is acted on, so neither silently
    // wins.
    if (!a.sim_root.empty()) throw UsageError("--sim-root and --no-sim-root ask for different things");
    *how = "--no-sim-root";
    return "";
  }
  if (!a.sim_root.empty()) {
    if (!fs::is_directory(a.sim_root)) throw UsageError("--sim-root " + a.sim_root + " is not a folder");
    *how = "--sim-root";
    // Made absolute against the current folder, so the root no longer depends on the working
    // directory.
    return fs::absolute(a.sim_root).string();
  }
  // With the error code, a lookup that fails counts as "not there" and does not throw.
  std::error_code ec;
  if (fs::is_directory(TARVOX_SIM_ROOT, ec)) {
    *how = "this build's voice pack";
    return TARVOX_SIM_ROOT;
  }
  *how = "this build's voice pack is not made: build target voice_pack";
  // A missing voice pack is not an error: the empty root lets the flight go on, and `how` carries
  // the reason to the summary.
  return "";
}

// The host settings shared by fly, snapshot, bench and serve; chaos fills its own options. Without
// --gauges or --panel the fields keep their RunOptions defaults. The optional second argument
// receives the origin of the sim root for printing.
sim::RunOptions run_options(const Args &a, std::string *sim_root_how = nullptr) {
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

// The word "builtin" is taken as the built-in flight before any file is looked for, so a file of
// that name has to be given as ./builtin.
sim::Scenario load_scenario(const std::string &path) {
  if (path.empty() || path == "builtin") return sim::parse_scenario(sim::builtin_flight(), "builtin.scn");
  return sim::read_scenario(path);
}

// Flies one scenario in three stages: the options are turned into settings, the runner flies while
// its hooks feed the timeline, and the finished journal is then written out, summed up and mixed
// into sound. The result is kExitFailed when the runner counts a failure.
int fly(const Args &a) {
  if (a.print_builtin) {
    std::cout << sim::builtin_flight();
    return 0;
  }
  if (a.positional.size() > 1) throw UsageError("fly takes one scenario file");
  sim::Scenario scenario = load_scenario(a.positional.empty() ? "" : a.positional[0]);
  sim::Phrases phrases;
  phrases.add(sim::builtin_phrases());
  if (!a.phrases.empty() && !phrases.add_file(a.phrases)) throw UsageError("cannot read the phrase catalogue " + a.phrases);

  sim::TimelineOptions to;
  // --all wins when both --all and --quiet are given.
  to.detail = a.all ? sim::Detail::All : a.quiet ? sim::Detail::Quiet : sim::Detail::Normal;
  if (!a.from.empty()) to.from = time_arg("--from", a.from);
  if (!a.to.empty()) to.to = time_arg("--to", a.to);
  // Splits the list at commas and drops empty pieces: "fo,,cabin" gives fo and cabin. After a
  // trailing comma s equals the size, which substr still allows, and the empty last piece ends the
  // loop.
  for (size_t s = 0; s <= a.only.size() && !a.only.empty();) {
    size_t comma = a.only.find(',', s);
    std::string who = a.only.substr(s, comma == std::string::npos ? std::string::npos : comma - s);
    if (!who.empty()) to.only.push_back(who);
    if (comma == std::string::npos) break;
    s = comma + 1;
  }
  std::string buffer;
  sim::Timeline timeline(phrases, to, [](const std::string &line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
  });

  // The sound file's window, checked before a long flight rather than after it.
  int64_t audio_from = 0, audio_to = -1;
  if (!a.audio.empty()) {
    std::string ext = fs::path(a.audio).extension().string();
    for (auto &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".wav" && ext != ".flac") throw UsageError("--audio needs a .wav or .flac file, not " + a.audio);
    // The sound file follows the timeline's window unless it has bounds of its own.
    audio_from = !a.audio_from.empty() ? time_arg("--audio-from", a.audio_from) : to.from;
    audio_to = !a.audio_to.empty() ? time_arg("--audio-to", a.audio_to) : to.to;
    // A negative end means "to the end of the flight", whose length is not known yet, so it is
    // left out of this test.
    if (audio_to >= 0 && audio_to <= audio_from) throw UsageError("the sound file would end before it starts");
  } else if (!a.audio_from.empty() || !a.audio_to.empty()) {
    throw UsageError("--audio-from and --audio-to go with --audio FILE");
  }

  std::string root_how;
  sim::RunOptions ro = run_options(a, &root_how);
  ro.realtime = a.realtime;
  ro.speed = a.speed;
  // The progress line is for a terminal; with stderr sent to a file or pipe, or with a paced
  // flight, it stays off.
  ro.progress = !a.no_progress && !a.realtime && isatty(STDERR_FILENO);
  sim::Runner runner(scenario, ro);
  bool landed = false;  // the host's own unloading at exit is not part of the flight
  // The hooks have to be in place before run(). This one subscribes the timeline to the journal,
  // so lines are printed as entries arrive and not from the finished journal.
  runner.on_host = [&](host::Host &h) {
    h.journal().subscribe([&](const host::Entry &e) {
      if (!landed) timeline.add(e);
    });
  };
  runner.on_outcome = [&](const sim::Outcome &o) {
    // Quiet drops just the passed checks; failures still go to the timeline.
    if (o.passed && to.detail == sim::Detail::Quiet) return;
    timeline.say(o.tick, "check", (o.passed ? "passed: " : "FAILED: ") + o.what + "  (" + o.where + ")" +
                                      (o.why.empty() ? "" : ": " + o.why));
  };
  // Output to a pipe is normally held back in large blocks. Line buffering lets a reader of a
  // paced flight see each line when it happens.
  if (a.realtime) std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The steady clock is not moved by changes to the system time, so the duration printed below
  // holds.
  auto wall0 = std::chrono::steady_clock::now();
  runner.run();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  landed = true;
  std::fflush(stdout);

  // The host belongs to the runner; h and the references taken from it are good while runner
  // exists.
  host::Host &h = runner.host();
  // Written before the expectations are judged, so a flight that fails them leaves its journal
  // too.
  if (!a.journal.empty()) {
    std::ofstream out(a.journal, std::ios::binary);
    if (!out) throw UsageError("cannot write the journal " + a.journal);
    h.journal().write_jsonl(out);
  }
  int failed = runner.failures();
  // The runner gives the number of failures, and the other outcomes count as passed.
  int passed = static_cast<int>(runner.outcomes().size()) - failed;
  const std::string &root = h.options().sim_root;
  std::printf("\nflight %s at %s (%lld cycles in %.2f s), %zu journal entries, %zu voices started",
              runner.stopped_early() ? "stopped" : "ended", sim::format_time(h.tick()).c_str(),
              static_cast<long long>(h.tick()), wall, h.journal().size(), h.journal().sounds().size());
  if (timeline.missing_voices() > 0)
    std::printf(" (%d voice files not found%s; each played %.1f s)", timeline.missing_voices(),
                root.empty() ? ", no sim root" : " under the sim root", h.options().default_sound_seconds);
  if (root.empty()) std::printf("; no sim root (%s)\n", root_how.c_str());
  else std::printf("; sim root %s (%s)\n", root.c_str(), root_how.c_str());

  if (!a.audio.empty()) {
    sim::AudioOptions ao;
    // The window is cut to the flight that was really flown. With a flight of 1000 ticks, a window
    // from 900 to 5000 becomes 900 to 1000.
    ao.from = std::min(audio_from, h.tick());
    ao.to = audio_to < 0 ? h.tick() : std::min(audio_to, h.tick());
    // The mixer finds the voice files through the host's own path mapping, not by the plug-ins'
    // paths as they stand.
    ao.resolve = [&h](const std::string &path) { return h.map_path(path); };
    // Progress is shown on a terminal when more than ten simulated minutes are mixed, which at 18
    // ticks a second is 10800 ticks.
    const bool show = !a.no_progress && isatty(STDERR_FILENO) && ao.to - ao.from > 10 * 60 * host::kTicksPerSecond;
    auto last = std::chrono::steady_clock::now();
    if (show)
      ao.progress = [&](int64_t tick) {
        auto now = std::chrono::steady_clock::now();
        // Redraws at most five times a second, however often the mixer calls. The carriage return
        // keeps the text on one line.
        if (now - last < std::chrono::milliseconds(200)) return;
        last = now;
        std::fprintf(stderr, "\r  mixing the voices: %s of %s  ", sim::format_time(tick).c_str(),
                     sim::format_time(ao.to).c_str());
        std::fflush(stderr);
      };
    sim::AudioReport r;
    try {
      r = sim::render_audio(sim::voice_spans(h.journal().entries()), ao, a.audio);
    } catch (const sim::AudioError &e) {
      // Sixty spaces between two carriage returns wipe the progress line, so the message starts on
      // an empty one.
      if (show) std::fprintf(stderr, "\r%60s\r", "");
      // Passed on as a usage error, so main prints it and exits with status 2.
      throw UsageError(e.what());
    }
    if (show) std::fprintf(stderr, "\r%60s\r", "");
    std::printf("audio %s: %s to %s (%.1f s, %lld samples at %d Hz), %d voices", a.audio.c_str(),
                sim::format_time(ao.from).c_str(), sim::format_time(ao.to).c_str(),
                static_cast<double>(r.frames) / r.rate, static_cast<long long>(r.frames), r.rate, r.voices);
    if (r.missing > 0) std::printf(" (%d with no voice file: silence for their time)", r.missing);
    // Turns the peak, as a fraction of full scale, into decibels: 1.0 gives 0.0 and 0.5 gives
    // about -6.0. Silence is handled apart and prints as minus infinity.
    std::printf(", peak %.1f dBFS", r.peak > 0 ? 20 * std::log10(r.peak) : -INFINITY);
    if (r.limited > 0) std::printf(", %lld samples softened where voices added up", static_cast<long long>(r.limited));
    std::printf("\n");
  }
  if (!runner.outcomes().empty()) std::printf("expectations: %d passed, %d failed\n", passed, failed);
  // The failures are repeated on stderr with their place in the scenario, so they are seen even
  // when the timeline goes to a file.
  if (failed > 0) {
    for (const auto &o : runner.outcomes())
      if (!o.passed) std::fprintf(stderr, "%s: expectation failed: %s: %s\n", o.where.c_str(), o.what.c_str(), o.why.c_str());
    return kExitFailed;
  }
  return 0;
}

// Flies the scenario up to the wanted tick, makes sure the panel's window is open, then draws the
// plug-in's state into a PNG. Nothing is drawn if the plug-in is not loaded at that moment.
int snapshot(const Args &a) {
  if (a.positional.size() != 1) throw UsageError("snapshot takes one panel (a plug-in name)");
  if (a.output.empty()) throw UsageError("snapshot needs -o FILE.png");
  const std::string panel = a.positional[0];
  // Without --at the picture is taken two simulated seconds into the flight, 36 ticks at 18 a
  // second.
  int64_t at = a.at.empty() ? 2 * host::kTicksPerSecond : time_arg("--at", a.at);
  // The panel as it is at that moment of the scenario, or of the built-in flight as tarvox fly
  // flies it.
  sim::Scenario scenario = load_scenario(a.scenario_file);
  sim::RunOptions ro = run_options(a);
  ro.stop_at = at;
  sim::Runner runner(scenario, ro);
  runner.run();
  host::Host &h = runner.host();
  // Tested after the run, because what is loaded depends on the flight up to this tick.
  if (!h.has_gauge(panel))
    throw UsageError(panel + " is not loaded by " + (a.scenario_file.empty() ? "the built-in flight" : a.scenario_file) +
                     " at " + sim::format_time(h.tick()));
  // A scenario may end before the wanted time; the host then runs on without it. A flight over at
  // tick 1000 with --at at 1620 gets 620 more ticks.
  if (h.tick() < at) h.run(static_cast<int>(at - h.tick()));
  // A panel whose window is closed then is opened, and drawn once, so there is a picture.
  host::Gauge &g = h.gauge(panel);
  // A window can hold several plug-ins, so its gauge lines are searched for this one. Windows that
  // are already open are left alone.
  for (const auto &w : h.windows().panels())
    for (const auto &line : w.spec.gauges)
      if (line.module == panel && !w.open) {
        // The window's ident travels as the key's value and selects which window the event is for.
        h.key_event(0x103CB, w.spec.ident, "captain");
        // One tick gives the opened panel its update. The picture is then a tick later than asked,
        // and the message at the end prints the host's actual tick.
        h.run(1);
      }
  std::string assets = a.assets.empty() ? std::string(TARVOX_ASSET_DIR) : a.assets;
  picture::Raster r;
  std::string error;
  // Drawing and writing report failure by return value, not by exception, so the message and
  // kExitError are given here.
  if (!sim::draw_panel(g, assets, &r, &error)) {
    std::fprintf(stderr, "tarvox snapshot: %s\n", error.c_str());
    return kExitError;
  }
  if (!picture::write_png(a.output, r, &error)) {
    std::fprintf(stderr, "tarvox snapshot: %s\n", error.c_str());
    return kExitError;
  }
  std::printf("%s at %s: %dx%d written to %s\n", panel.c_str(), sim::format_time(h.tick()).c_str(), r.width(),
              r.height(), a.output.c_str());
  return 0;
}

// Flies the same scenario a.runs times and reports the speed of each run, the best and the median.
int bench(const Args &a) {
  if (a.positional.size() > 1) throw UsageError("bench takes one scenario file");
  sim::Scenario scenario = load_scenario(a.positional.empty() ? "" : a.positional[0]);
  std::vector<double> rates;
  int64_t cycles = 0;
  size_t plugins = 0, entries = 0;
  for (int run = 0; run < a.runs; ++run) {
    sim::RunOptions ro = run_options(a);
    // A new runner for each run, so nothing carries over from the one before. It is built before
    // the clock starts, which leaves set-up in the constructor out of the rate.
    sim::Runner runner(scenario, ro);
    auto t0 = std::chrono::steady_clock::now();
    runner.run();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // These three are overwritten by each run; the summary shows the last run's plug-ins and
    // entries.
    cycles = runner.cycles();
    plugins = runner.host().gauges().size();
    entries = runner.host().journal().size();
    rates.push_back(static_cast<double>(cycles) / s);
    std::printf("run %d: %lld cycles (%s simulated) in %.3f s: %.0f cycles/s\n", run + 1,
                static_cast<long long>(cycles), sim::format_time(cycles).c_str(), s, rates.back());
  }
  // Sorting puts the best rate last and the median in the middle. Five runs take index 2; with
  // four runs index 2 is the upper of the two middle rates.
  std::sort(rates.begin(), rates.end());
  double median = rates[rates.size() / 2];
  std::printf("%zu plug-ins loaded, %zu journal entries a run\n", plugins, entries);
  // Two hours are 7200 seconds of 18 cycles, hence 129600. At a median of 64800 cycles a second
  // that prints 2.00 s.
  std::printf("best %.0f cycles/s, median %.0f cycles/s; a two-hour flight (129600 cycles) in %.2f s\n",
              rates.back(), median, 129600.0 / median);
  return 0;
}

// What a crash, a sanitizer's report or a hang leaves on stderr: where the random driver was.
extern "C" void chaos_report_death() {
  // Reached both from the signal handler and from the sanitizer's death callback. The place and
  // the replay command come from what run_chaos() keeps up to date as it goes.
  std::string where = sim::chaos_where(), replay = sim::chaos_replay();
  std::fprintf(stderr, "tarvox chaos: FAILED at %s (replay: %s)\n", where.c_str(), replay.c_str());
}

// Handles the fatal signals and the alarm set around each seed. The place is printed first, since
// neither way out below comes back to the driver.
void chaos_on_signal(int sig) {
  chaos_report_death();
  if (sig == SIGALRM) {
    std::fprintf(stderr, "tarvox chaos: the seed ran past its time limit (a hang)\n");
    // Ends at once, without exit handlers or destructors, which would otherwise run over the state
    // of a seed that is still stuck.
    std::_Exit(1);
  }
  // With the default action back, the raised signal ends the process as if it had not been caught,
  // so the caller sees the true cause: a shell reports 139 (128 + 11) for SIGSEGV on Linux.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Runs the seeds one after another in this process. A crash or hang ends the process through the
// handler above, so there is no count of failed seeds: reaching the end means that the seeds all
// returned.
int chaos(const Args &a) {
  if (!a.positional.empty()) throw UsageError("chaos takes no scenario");
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM}) std::signal(sig, chaos_on_signal);
  // The symbol is weak, so its address is null when no sanitizer runtime is linked in; calling it
  // without this test would then jump to null.
  if (&__sanitizer_set_death_callback) __sanitizer_set_death_callback(chaos_report_death);
  // The process id in the name keeps runs going on at the same time out of each other's folder.
  // The seeds of one run share it.
  fs::path work = fs::temp_directory_path() / ("tarvox-chaos-" + std::to_string(getpid()));
  int64_t ticks = 0, actions = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < a.seeds; ++i) {
    sim::ChaosOptions o;
    // With --seed 7 --seeds 3 the seeds are 7, 8 and 9. The sum is unsigned, so it wraps past the
    // top without undefined behaviour.
    o.seed = a.seed + static_cast<uint64_t>(i);
    o.ticks = a.ticks;
    o.gauge_dir = a.gauges;
    o.work_dir = work.string();
    if (a.verbose)
      o.log = [](int64_t tick, const std::string &what) {
        std::printf("%10lld  %s\n", static_cast<long long>(tick), what.c_str());
      };
    // A seed that runs far slower than the host's worst pace is a hang.
    alarm(static_cast<unsigned>(120 + a.ticks / 500));
    // The alarm set above allows 120 seconds and one more for every 500 ticks: 160 seconds for the
    // default 20000. The cap on --ticks keeps the sum at 2000000120, which fits the unsigned
    // argument.
    sim::ChaosResult r = sim::run_chaos(o);
    // Cancels the alarm, so the limit covers one seed and cannot go off in the printing or
    // clean-up after it.
    alarm(0);
    ticks += r.ticks;
    actions += r.actions;
    std::printf("seed %llu: %lld update cycles clean, %lld actions, %d plug-ins, journal %016llx\n",
                static_cast<unsigned long long>(o.seed), static_cast<long long>(r.ticks),
                static_cast<long long>(r.actions), r.plugins,
                static_cast<unsigned long long>(r.journal_digest));
    // Flushed seed by seed, so the finished seeds' lines are already out if a later one ends the
    // process.
    std::fflush(stdout);
  }
  // A folder that cannot be removed does not turn the result into a failure. A run that crashed or
  // hung does not get here, so its folder stays.
  std::error_code ec;
  fs::remove_all(work, ec);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("chaos: %lld seeds from %llu, %lld update cycles and %lld actions run clean in %.1f s\n",
              static_cast<long long>(a.seeds), static_cast<unsigned long long>(a.seed),
              static_cast<long long>(ticks), static_cast<long long>(actions), s);
  return 0;
}

// Serves a live flight from three threads: this one flies it in live.run(), one answers the web
// page, and one waits for a stop signal. When live.run() returns, the web server is stopped and
// its thread joined. A build without the web server refuses the command as a usage error.
int serve(const Args &a) {
#ifndef TARVOX_WEB
  (void)a;
  throw UsageError("this tarvox was built without its web server (it is built for 64-bit Linux only)");
#else
  if (a.positional.size() > 1) throw UsageError("serve takes one scenario file");
  // --name adds to the names allowed with --listen, so alone it is refused and not ignored.
  if (!a.names.empty() && a.listen.empty()) throw UsageError("--name goes with --listen");
  sim::Scenario scenario = a.positional.empty() ? sim::parse_scenario(sim::gate_flight(), "gate.scn")
                                                : load_scenario(a.positional[0]);
  sim::Phrases phrases;
  phrases.add(sim::builtin_phrases());
  if (!a.phrases.empty() && !phrases.add_file(a.phrases)) throw UsageError("cannot read the phrase catalogue " + a.phrases);
  sim::LiveOptions lo;
  // The page's choice of flights: the scenario given (flown first), by hand at the gate, the
  // built-in day with the person as captain or flown by its own lines, and the project's
  // scenario files.
  using Choice = sim::FlightChoice;
  if (!a.positional.empty()) {
    // Copied into the lambda by value, because the lambda is kept in lo.flights after this block
    // ends. It reads the file again whenever it is called, so an edited scenario is picked up.
    std::string file = a.positional[0];
    lo.flights.push_back({Choice::Lines, "Scenario " + fs::path(file).filename().string(),
                          [file] { return load_scenario(file); }});
  }
  lo.flights.push_back({Choice::Gate, "By hand at the gate",
                        [] { return sim::parse_scenario(sim::gate_flight(), "gate.scn"); }});
  lo.flights.push_back({Choice::Captain, "The built-in day, you as captain",
                        [] { return sim::parse_scenario(sim::builtin_flight(), "builtin.scn"); }});
  lo.flights.push_back({Choice::Lines, "The built-in day, flown by its own lines",
                        [] { return sim::parse_scenario(sim::builtin_flight(), "builtin.scn"); }});
  std::vector<fs::path> files;
  // With the error code, a scenario folder that is not there leaves the list empty and the page
  // still has its built-in choices.
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(TARVOX_SCENARIO_DIR, ec))
    if (e.path().extension() == ".scn") files.push_back(e.path());
  // A directory iterator promises no order; sorting keeps the page's list the same from one start
  // to the next.
  std::sort(files.begin(), files.end());
  for (const auto &f : files)
    lo.flights.push_back({Choice::Lines, "Scenario " + f.filename().string(),
                          [f] { return sim::read_scenario(f.string()); }});
  std::string root_how;
  lo.run = run_options(a, &root_how);
  lo.speed = a.speed;
  lo.paused = a.pause;
  lo.asset_dir = a.assets.empty() ? std::string(TARVOX_ASSET_DIR) : a.assets;
  // Declared before the web server that is given it, so it is also destroyed after it.
  sim::LiveFlight live(scenario, phrases, lo);
  sim::WebOptions wo;
  if (!a.listen.empty()) wo.listen = a.listen;
  wo.port = a.port;
  wo.names = a.names;
  sim::WebServer web(live, wo);

  // Ctrl+C and a plain kill end the flight and the server in order, from a thread of their own.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Has to come before the threads are started: they inherit this mask, and a thread with the
  // signals unblocked could take Ctrl+C with its default action and kill the process. sigwait()
  // needs them blocked as well.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    // Bound before the address is printed, since with port 0 the system picks the port here. A
    // port already in use is reported now, before a thread exists.
    web.bind();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "tarvox serve: %s\n", e.what());
    return kExitError;
  }
  std::printf("tarvox serve: the cockpit is at %s\n", web.url().c_str());
  std::printf("  %s; sim root %s (%s); Ctrl+C stops\n",
              a.positional.empty() ? "at the gate, every panel loaded" : ("scenario " + a.positional[0]).c_str(),
              lo.run.host.sim_root.empty() ? "none" : lo.run.host.sim_root.c_str(), root_how.c_str());
  std::fflush(stdout);
  std::thread http([&web] { web.serve(); });
  std::thread signals([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    // Just asks the flight to stop; the orderly shutdown happens on the main thread once
    // live.run() has returned.
    live.stop();
  });
  // Detached and not joined, because if the flight ends without a signal this thread is still in
  // sigwait() and a join would wait forever.
  signals.detach();
  live.run();
  // The server has to be told to stop before the join, which otherwise waits on a serve() that is
  // still running.
  web.stop();
  http.join();
  std::printf("tarvox serve: stopped at %s\n", sim::format_time(live.tick()).c_str());
  return 0;
#endif
}

// Prints the labels of the panels named, or of the labelled plug-ins when none is named. An
// unknown panel ends the command with a usage error after the ones before it have been printed.
int labels(const Args &a) {
  std::vector<std::string> panels = a.positional.empty() ? sim::labelled_plugins() : a.positional;
  for (const auto &p : panels) {
    const auto &l = sim::spot_labels(p);
    if (l.empty()) throw UsageError("no spot labels for " + p);
    std::printf("%s:\n", p.c_str());
    // The number after # is the spot's index in the plug-in's list, counted from 0. The joined
    // alias text is a temporary that lives until printf returns, so its c_str() may be passed
    // directly.
    for (size_t i = 0; i < l.size(); ++i)
      std::printf("  #%-3zu %-22s %s\n", i, l[i].label, l[i].aliases[0] ? (std::string("also: ") + l[i].aliases).c_str() : "");
  }
  return 0;
}

}  // namespace

// Hands over to the command's function, whose result is the exit status. Exceptions end here and
// become a message on stderr and a status.
int main(int argc, char **argv) {
  try {
    Args a = parse_args(argc, argv);
    if (a.command == "help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (a.command == "fly") return fly(a);
    if (a.command == "snapshot") return snapshot(a);
    if (a.command == "bench") return bench(a);
    if (a.command == "labels") return labels(a);
    if (a.command == "chaos") return chaos(a);
    if (a.command == "serve") return serve(a);
    throw UsageError("unknown command \"" + a.command + "\" (see tarvox --help)");
  } catch (const UsageError &e) {
    std::fprintf(stderr, "tarvox: %s\n", e.what());
    return kExitUsage;
  } catch (const sim::ScenarioError &e) {
    // Lines already printed may still be in stdout's buffer; flushing them first keeps the error
    // message after them when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "tarvox: %s\n", e.what());
    return kExitUsage;
  } catch (const std::exception &e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tarvox: %s\n", e.what());
    return kExitError;
  }
}
