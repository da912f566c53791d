// tarvox logbook: the flights kept with `tarvox fly --log`: list them, show one (its debrief
// page and journal written again), export them as JSON Lines, delete one.
#include "app/commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#ifdef TARVOX_LOGBOOK
#include "host/journal.h"
#include "live/debrief.h"
#include "live/logbook.h"
#include "live/report.h"
#include "sim/phrases.h"
#include "sim/timeline.h"
#endif

namespace app {

#ifdef TARVOX_LOGBOOK
// The logbook a flight is kept in (--logbook FILE, else the user's), opened to write; a file
// that cannot be one is a usage error naming why.
std::unique_ptr<live::Logbook> open_logbook_to_write(const Args &a) {
  try {
    return std::make_unique<live::Logbook>(a.logbook.empty() ? live::Logbook::default_path() : a.logbook,
                                           live::Logbook::Access::Write);
  } catch (const live::LogbookError &e) {
    throw UsageError(e.what());
  }
}


namespace {

// Reads the whole text as a decimal number above zero. "12x" is refused because the parse stops at
// the x, and "0" because flights are numbered from 1 up. A number too large for the type becomes
// the largest one and is then looked up like any other.
int64_t flight_number(const std::string &text) {
  char *end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || !end || *end || n <= 0) throw UsageError("a flight is named by its number in the list, not " + text);
  return n;
}

std::string path_of(const Args &a) { return a.logbook.empty() ? live::Logbook::default_path() : a.logbook; }

// Having no logbook yet is a normal state here, not an error: a missing file and an empty logbook
// each get a message and status 0.
int list(const Args &a) {
  const std::string path = path_of(a);
  std::error_code ec;
  // Checked before opening, so that merely listing never depends on a file that is not there.
  if (!std::filesystem::exists(path, ec)) {
    std::printf("no flights kept yet: there is no logbook at %s (tarvox fly --log keeps one)\n", path.c_str());
    return 0;
  }
  live::Logbook book(path, live::Logbook::Access::Read);
  const auto flights = book.list();
  if (flights.empty()) {
    std::printf("no flights kept yet in %s\n", path.c_str());
    return 0;
  }
  std::printf("%5s  %-20s  %-24s  %9s  %-7s  %s\n", "no.", "flown (UTC)", "flight", "time", "grade", "checks");
  for (const auto &f : flights) {
    // The list keeps the count of checks that were not on time, so 12 checks with 3 of those read
    // "9 of 12 on time". A flight without checks says "none" rather than 0 of 0.
    std::string checks = f.checks == 0 ? "none"
                                       : std::to_string(f.checks - f.not_on_time) + " of " + std::to_string(f.checks) + " on time";
    std::string grade = f.grade.empty() ? "-" : f.grade;
    std::printf("%5lld  %-20s  %-24s  %9s  %-7s  %s%s\n", static_cast<long long>(f.id), f.flown_at.c_str(),
                f.title.c_str(), live::clock_text(f.end_tick).c_str(), grade.c_str(), checks.c_str(),
                f.stopped ? " (stopped early)" : "");
  }
  std::printf("%zu %s in %s\n", flights.size(), flights.size() == 1 ? "flight" : "flights", path.c_str());
  return 0;
}

// positional[0] is the word show itself, so one flight number makes two. Everything printed or
// written comes from the one record loaded, and the flight is not flown again.
int show(const Args &a) {
  if (a.positional.size() != 2) throw UsageError("logbook show takes one flight's number");
  const int64_t id = flight_number(a.positional[1]);
  live::Logbook book(path_of(a), live::Logbook::Access::Read);
  auto record = book.load(id);
  if (!record) throw UsageError("the logbook " + book.path() + " has no flight " + std::to_string(id));
  sim::Phrases phrases;
  phrases.add(sim::builtin_phrases());
  if (!a.phrases.empty() && !phrases.add_file(a.phrases)) throw UsageError("cannot read the phrase catalogue " + a.phrases);
  // The debrief is worked out afresh from the kept record, so --phrases given now affects it,
  // whatever was used when the flight was kept.
  const live::Debrief d = live::make_debrief(*record, phrases);
  const live::Summary &s = d.summary;
  std::printf("flight %lld: %s, flown %s (%s)\n", static_cast<long long>(id), record->title.c_str(),
              record->flown_at.c_str(), record->scenario.c_str());
  std::printf("  flight time %s", live::clock_text(s.flight_ticks).c_str());
  // A negative time means the flight has no such figure, and it is left out of the line.
  if (s.block_ticks >= 0) std::printf(", block time %s", live::clock_text(s.block_ticks).c_str());
  if (s.air_ticks >= 0) std::printf(", air time %s", live::clock_text(s.air_ticks).c_str());
  std::printf("%s\n", record->stopped ? " (stopped early)" : "");
  std::printf("  phases:");
  for (const auto &p : d.phases) std::printf(" %s %s", p.name.c_str(), live::clock_text(p.from).c_str());
  std::printf("\n  checks: %d on time, %d late, %d missed, %d %s gave up (of %d)\n", s.on_time, s.late, s.missed,
              s.gave_up, s.gave_up == 1 ? "wait" : "waits", s.checks);
  if (s.steps > 0)
    std::printf("  steps: %d on time, %d late, %d missed (of %d)\n", s.steps_on_time, s.steps_late, s.steps_missed, s.steps);
  if (s.grade.empty()) std::printf("  grade: none (no checks)\n");
  else std::printf("  grade: %s (%.1f %%). %s\n", s.grade.c_str(), s.score, live::kGradeRule);
  for (const live::Check *c : d.problems) {
    std::printf("  %s %-7s %s  (%s)", sim::format_time(c->due).c_str(), live::verdict_name(c->verdict), c->what.c_str(),
                c->where.c_str());
    // A late check has a moment to show; any other problem is explained by its reason.
    if (c->verdict == live::Verdict::Late) std::printf(": came at %s\n", sim::format_time(c->at).c_str());
    else std::printf(": %s\n", c->why.c_str());
  }
  // A negative done marks a step that was never carried out, so there is no time taken to work
  // out.
  for (const live::Step *st : d.slowest)
    std::printf("  step %s %s: %s\n", sim::format_time(st->due).c_str(), st->text.c_str(),
                st->done < 0 ? "never done" : ("done at " + sim::format_time(st->done) + ", took " +
                                               live::clock_text(live::step_took(*st))).c_str());
  if (!a.report.empty()) {
    live::write_report(a.report, d);
    std::printf("debrief %s\n", a.report.c_str());
  }
  if (!a.journal.empty()) {
    std::ofstream out(a.journal, std::ios::binary);
    if (!out) throw UsageError("cannot write the journal " + a.journal);
    // Written entry by entry because the record holds plain entries, not a host's journal that
    // could write itself.
    for (const auto &e : record->journal) host::Journal::write_json(out, e);
    std::printf("journal %s: %zu entries\n", a.journal.c_str(), record->journal.size());
  }
  return 0;
}

// Exports the flights named, in the order given, or all of them in the list's order. A number
// given twice is exported twice.
int export_flights(const Args &a) {
  live::Logbook book(path_of(a), live::Logbook::Access::Read);
  std::vector<int64_t> ids;
  // Starts at 1 to skip the word export.
  for (size_t i = 1; i < a.positional.size(); ++i) ids.push_back(flight_number(a.positional[i]));
  if (ids.empty())
    for (const auto &f : book.list()) ids.push_back(f.id);
  std::ofstream file;
  if (!a.output.empty()) {
    file.open(a.output, std::ios::binary);
    if (!file) throw UsageError("cannot write " + a.output);
  }
  // Without -o the lines go to stdout; the file stream then stays unopened and unused.
  std::ostream &out = a.output.empty() ? std::cout : file;
  for (int64_t id : ids) book.export_json(id, out);
  out.flush();
  // The flush comes first so that a write still held in the buffer, as on a full disk, shows up in
  // this test. This is a runtime error, so main returns kExitError, not the usage status.
  if (!out) throw std::runtime_error("cannot write the export");
  // Said only when a file was written, so that stdout carries nothing but JSON Lines otherwise.
  if (!a.output.empty()) std::printf("%zu %s exported to %s\n", ids.size(), ids.size() == 1 ? "flight" : "flights", a.output.c_str());
  return 0;
}

int remove(const Args &a) {
  if (a.positional.size() != 2) throw UsageError("logbook delete takes one flight's number");
  const int64_t id = flight_number(a.positional[1]);
  live::Logbook book(path_of(a), live::Logbook::Access::Write);
  // remove() reports whether the flight was there, so an unknown number is an error rather than a
  // silent success.
  if (!book.remove(id)) throw UsageError("the logbook " + book.path() + " has no flight " + std::to_string(id));
  std::printf("flight %lld deleted from %s\n", static_cast<long long>(id), book.path().c_str());
  return 0;
}

struct Action {
  const char *name;
  int (*run)(const Args &);
};
// A new action needs an entry here and its name in the message at the end of logbook().
constexpr Action kActions[] = {{"list", list}, {"show", show}, {"export", export_flights}, {"delete", remove}};

}  // namespace

// Picks the action by the first word, with list when there is none. The actions let LogbookError
// through, and it is turned into a usage error here in one place; other exceptions go on to main.
int logbook(const Args &a) {
  const std::string action = a.positional.empty() ? "list" : a.positional[0];
  for (const auto &x : kActions)
    if (action == x.name) {
      try {
        return x.run(a);
      } catch (const live::LogbookError &e) {
        throw UsageError(e.what());
      }
    }
  throw UsageError("logbook " + action + ": unknown (list, show N, export [N...], delete N)");
}

#else

// Keeps the subcommand in builds without the logbook, so main's table is the same in both and the
// user learns how to get it.
int logbook(const Args &) {
  throw UsageError("this build keeps no logbook (install libsqlite3-dev, then configure and build again)");
}

#endif

}  // namespace app
