// tarvox fly: a flight from its scenario to its timeline, journal and sound file.
#include "app/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "host/host.h"
#include "live/debrief.h"
#include "live/recorder.h"
#include "live/report.h"
#ifdef TARVOX_LOGBOOK
#include "live/logbook.h"
#endif
#include "sim/audio.h"
#include "sim/builtin.h"
#include "sim/phrases.h"
#include "sim/timeline.h"

namespace app {

namespace fs = std::filesystem;

// Works in three stages: check every option that can be refused early, fly with the listeners
// attached, then write the outputs from the host's journal and the runner's outcomes. The runner
// has to stay alive to the end, because the journal, the sound file and the debrief are all read
// from it after the flight. Returns 0, or kExitFailed when an expectation failed; usage errors
// leave as exceptions for main to report.
int fly(const Args &a) {
  if (a.print_builtin) {
    std::cout << sim::builtin_flight();
    return 0;
  }
  if (a.positional.size() > 1) throw UsageError("fly takes one scenario file");
  sim::Scenario scenario = load_scenario(a.positional.empty() ? "" : a.positional[0]);
  sim::Phrases phrases;
  phrases.add(sim::builtin_phrases());
  // Added after the built-in phrases, so the user's catalogue extends them rather than standing
  // alone.
  if (!a.phrases.empty() && !phrases.add_file(a.phrases)) throw UsageError("cannot read the phrase catalogue " + a.phrases);

  sim::TimelineOptions to;
  // --all wins when --quiet is given too.
  to.detail = a.all ? sim::Detail::All : a.quiet ? sim::Detail::Quiet : sim::Detail::Normal;
  if (!a.from.empty()) to.from = time_arg("--from", a.from);
  if (!a.to.empty()) to.to = time_arg("--to", a.to);
  // Splits the --only list at its commas and drops empty names. For "fo,,atc" the commas at 2 and
  // 3 give "fo" and an empty piece, and the last piece, with no comma after it, gives "atc" and
  // ends the loop. An empty option never enters the loop, so to.only stays as it was.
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
    // The ending is compared in lower case, so FLIGHT.WAV is accepted. The cast to unsigned char
    // is needed because tolower is undefined for negative char values.
    for (auto &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".wav" && ext != ".flac") throw UsageError("--audio needs a .wav or .flac file, not " + a.audio);
    // Without limits of its own the sound file covers the same window as the timeline.
    audio_from = !a.audio_from.empty() ? time_arg("--audio-from", a.audio_from) : to.from;
    audio_to = !a.audio_to.empty() ? time_arg("--audio-to", a.audio_to) : to.to;
    // A negative end stands for the end of the flight, which is not known yet, so only a given end
    // can be compared with the start.
    if (audio_to >= 0 && audio_to <= audio_from) throw UsageError("the sound file would end before it starts");
  } else if (!a.audio_from.empty() || !a.audio_to.empty()) {
    throw UsageError("--audio-from and --audio-to go with --audio FILE");
  }

  // The debrief page and the logbook are checked before a long flight rather than after it.
  std::string why;
  if (!a.report.empty() && !live::report_available(&why)) throw UsageError("--report: " + why);
  if (!a.report.empty()) {
    std::error_code ec;
    // Made absolute first because a bare name such as day.html has an empty parent path; this way
    // its folder is the current one.
    const fs::path folder = fs::absolute(a.report, ec).parent_path();
    if (!fs::is_directory(folder, ec)) throw UsageError("--report " + a.report + ": there is no folder " + folder.string());
  }
  const bool log = a.log || !a.logbook.empty();
#ifdef TARVOX_LOGBOOK
  std::unique_ptr<live::Logbook> book;
  if (log) {
    // Opening the logbook now means a file that cannot be used stops the command before the
    // flight, not after it.
    book = open_logbook_to_write(a);
  }
#else
  if (log) throw UsageError("this build keeps no logbook (install libsqlite3-dev, then configure and build again)");
#endif

  std::string root_how;
  sim::RunOptions ro = run_options(a, &root_how);
  ro.realtime = a.realtime;
  ro.speed = a.speed;
  // The progress line is for a person watching: it is left out when stderr goes to a file or pipe,
  // and in real time.
  ro.progress = !a.no_progress && !a.realtime && isatty(STDERR_FILENO);
  sim::Runner runner(scenario, ro);
  bool landed = false;  // the host's own unloading at exit is not part of the flight
  // The host is handed over through this callback during the run, so the subscription has to be
  // arranged before run() to catch the journal from its start.
  runner.on_host = [&](host::Host &h) {
    h.journal().subscribe([&](const host::Entry &e) {
      if (!landed) timeline.add(e);
    });
  };
  runner.on_outcome = [&](const sim::Outcome &o) {
    // Under --quiet a passed check is dropped, but a failed one is still shown.
    if (o.passed && to.detail == sim::Detail::Quiet) return;
    timeline.say(o.tick, "check", (o.passed ? "passed: " : "FAILED: ") + o.what + "  (" + o.where + ")" +
                                      (o.why.empty() ? "" : ": " + o.why));
  };
  std::unique_ptr<live::Recorder> recorder;
  // Attached before run() so it can follow the flight; its record is taken only after the flight
  // has ended.
  if (!a.report.empty() || log) recorder = std::make_unique<live::Recorder>(runner);
  // Line buffering makes each timeline line appear at its moment, even when stdout is a pipe.
  if (a.realtime) std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto wall0 = std::chrono::steady_clock::now();
  runner.run();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  landed = true;
  std::fflush(stdout);

  host::Host &h = runner.host();
  if (!a.journal.empty()) {
    std::ofstream out(a.journal, std::ios::binary);
    if (!out) throw UsageError("cannot write the journal " + a.journal);
    h.journal().write_jsonl(out);
  }
  int failed = runner.failures();
  // Outcomes hold passes and failures together, so the passes are what is left: 12 outcomes with 2
  // failures give 10.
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
    // Both ends are held to the flight's real length. If it stopped at tick 7200 and the window
    // was 9000 to 12000, both become 7200 and the window is empty.
    ao.from = std::min(audio_from, h.tick());
    ao.to = audio_to < 0 ? h.tick() : std::min(audio_to, h.tick());
    ao.resolve = [&h](const std::string &path) { return h.map_path(path); };
    // Mixing progress is shown only for more than ten minutes of sound; at 18 ticks a second that
    // is over 10800 ticks.
    const bool show = !a.no_progress && isatty(STDERR_FILENO) && ao.to - ao.from > 10 * 60 * host::kTicksPerSecond;
    auto last = std::chrono::steady_clock::now();
    if (show)
      ao.progress = [&](int64_t tick) {
        auto now = std::chrono::steady_clock::now();
        // Redraws at most five times a second, however often the mixer reports.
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
      // Sixty spaces between two carriage returns wipe the progress line, so the error message
      // starts on a clean one.
      if (show) std::fprintf(stderr, "\r%60s\r", "");
      throw UsageError(e.what());
    }
    if (show) std::fprintf(stderr, "\r%60s\r", "");
    std::printf("audio %s: %s to %s (%.1f s, %lld samples at %d Hz), %d voices", a.audio.c_str(),
                sim::format_time(ao.from).c_str(), sim::format_time(ao.to).c_str(),
                static_cast<double>(r.frames) / r.rate, static_cast<long long>(r.frames), r.rate, r.voices);
    if (r.missing > 0) std::printf(" (%d with no voice file: silence for their time)", r.missing);
    // A peak of 0.5 prints as -6.0 dBFS. Silence has no logarithm to print, so a zero peak is
    // given as minus infinity.
    std::printf(", peak %.1f dBFS", r.peak > 0 ? 20 * std::log10(r.peak) : -INFINITY);
    if (r.limited > 0) std::printf(", %lld samples softened where voices added up", static_cast<long long>(r.limited));
    std::printf("\n");
  }
  if (!runner.outcomes().empty()) std::printf("expectations: %d passed, %d failed\n", passed, failed);
  if (recorder) {
    // A scenario file gives the flight its name without folder or ending: flights/short.scn
    // becomes "short".
    const std::string title = a.positional.empty() || a.positional[0] == "builtin"
                                  ? "the built-in day"
                                  : fs::path(a.positional[0]).stem().string();
    const live::FlightRecord record = recorder->record(scenario, title);
    // One debrief serves both outputs, so the summary in the logbook and the grade on the page
    // agree.
    const live::Debrief debrief = live::make_debrief(record, phrases);
#ifdef TARVOX_LOGBOOK
    if (book) {
      const int64_t id = book->add(record, debrief.summary);
      std::printf("logbook %s: kept as flight %lld\n", book->path().c_str(), static_cast<long long>(id));
    }
#endif
    if (!a.report.empty()) {
      live::write_report(a.report, debrief);
      std::printf("debrief %s: grade %s\n", a.report.c_str(),
                  debrief.summary.grade.empty() ? "none (no checks)" : debrief.summary.grade.c_str());
    }
  }
  if (failed > 0) {
    // Failures are repeated on stderr, each starting with its place in the scenario, so they can
    // be found when stdout is redirected or the timeline was narrowed.
    for (const auto &o : runner.outcomes())
      if (!o.passed) std::fprintf(stderr, "%s: expectation failed: %s: %s\n", o.where.c_str(), o.what.c_str(), o.why.c_str());
    return kExitFailed;
  }
  return 0;
}

}  // namespace app
