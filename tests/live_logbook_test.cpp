// The logbook: a flight kept comes back whole; a logbook of the first schema opens in this
// build; a writer killed in the middle of a flight leaves the flights before it whole and no
// part of the cut one; files that are no logbook, from a newer build or read-only are refused
// with the reason and never changed.
#include <gtest/gtest.h>

#ifdef TARVOX_LOGBOOK

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "live/logbook.h"

namespace {

namespace fs = std::filesystem;
using host::Entry;
using host::Kind;
using live::Logbook;

// Each test makes its own folder, and all it wrote there goes when the test's scope ends, passed
// or failed.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/tarvox-logbook-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    // The calls that take an error_code report a failure instead of throwing; an exception leaving
    // a destructor would end the whole test program.
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
  std::string file(const std::string &name) const { return (path / name).string(); }
};

// The file's whole content, read in binary so that nothing is translated; the refusal test
// compares it before and after an open.
std::string bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A flight with `entries` journal entries of every kind, a profile, checks of every verdict and
// two guided steps.
live::FlightRecord flight(const std::string &title, size_t entries) {
  // The same arguments give the same record each time, so a test can build the expected flight
  // again instead of keeping it. The killed writer's test needs this, as its flights are made in
  // another process.
  live::FlightRecord r;
  r.scenario = title + ".scn";
  r.title = title;
  r.flown_at = "2026-12-18T01:02:03Z";
  // Entries stand three ticks apart: 500 of them end at tick 1500, the last entry at 1497.
  r.end_tick = static_cast<int64_t>(entries) * 3;
  for (size_t i = 0; i < entries; ++i) {
    // The kind runs through 0 to 16 and begins again, so it takes 17 entries to meet them all; a
    // flight of 10 stops at 9.
    Entry e{static_cast<int64_t>(i) * 3, static_cast<Kind>(i % 17), i % 2 ? "deckbar" : "captain",
            "name " + std::to_string(i), "text \"quoted\" \\ 'single' " + std::to_string(i)};
    // Grows past 32 bits in the long flights: entry 2999 holds 2999008997, above the largest
    // signed 32-bit value, so a column or cast that is too narrow shows up.
    e.a = static_cast<int64_t>(i) * 1000003;
    e.b = -static_cast<int64_t>(i);
    e.c = 0x20000000;
    // Most multiples of 0.1 have no exact binary form, so a store that rounds the value on its way
    // fails the exact comparison in expect_same.
    e.real = 0.1 * static_cast<double>(i);
    r.journal.push_back(e);
  }
  // One sample each 18 ticks, the end itself left out: a flight ending at 1500 has 84, the last at
  // 1494.
  for (int64_t t = 0; t < r.end_tick; t += 18)
    r.samples.push_back({t, t * 1.5, t / 7.0, -2.25, static_cast<int>(t / 18 % 7), t % 36 == 0, t < 100});
  // One check of each verdict, so a logbook's list has to show 4 checks and 3 not on time. Only
  // the late one has a tick at which it came; -1 stands for none.
  r.checks = {{"a.scn:1", "expect sound \"x.wav\" within 1s", live::Verdict::OnTime, 18, -1, ""},
              {"a.scn:2", "expect crew mode = 4000 within 1s", live::Verdict::Late, 36, 90, "crew mode is 1000"},
              {"a.scn:3", "expect no sound \"y.wav\"", live::Verdict::Missed, 40, -1, "it happened at 00:02.0"},
              {"a.scn:4", "wait until window \"W\" open max 10s", live::Verdict::GaveUp, 400, -1, "still waiting after 10.0s"}};
  r.steps = {{"Press FP on the bar", 10, 20, 30}, {"Dial up", 40, 50, -1}};
  // What flies it again: the person's acts of every kind, and the plug-ins' build.
  r.captain = true;
  r.build = "fnv1a64:0123456789abcdef";
  r.acts = {live::press_act("deckbar", 160, 19, false), live::release_act("deckbar", 161, 20, true),
            live::stop_repeat_act("fopanel"), live::key_act(0x10311, -5, "captain"), live::brake_act(true),
            live::note_act("speech", "says \"gear down\"", 3, -4)};
  // Ticks 0, 7, 14 and so on: each act has its own, so acts that come back in another order are
  // noticed.
  for (size_t i = 0; i < r.acts.size(); ++i) r.acts[i].tick = static_cast<int64_t>(i) * 7;
  return r;
}

// An ASSERT here leaves only this function, not the test that called it. The sizes are asserted
// before each loop because the loops index both records by the first one's size.
void expect_same(const live::FlightRecord &a, const live::FlightRecord &b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.scenario, b.scenario);
  EXPECT_EQ(a.flown_at, b.flown_at);
  EXPECT_EQ(a.end_tick, b.end_tick);
  ASSERT_EQ(a.journal.size(), b.journal.size());
  for (size_t i = 0; i < a.journal.size(); ++i) {
    // Entries are compared through their JSON text. The real value is compared once more as a
    // double, so the result does not hang on how many digits the text prints.
    std::ostringstream x, y;
    host::Journal::write_json(x, a.journal[i]);
    host::Journal::write_json(y, b.journal[i]);
    // ASSERT and not EXPECT: one wrong column would otherwise report thousands of entries.
    ASSERT_EQ(x.str(), y.str()) << "entry " << i;
    ASSERT_EQ(a.journal[i].real, b.journal[i].real);
  }
  ASSERT_EQ(a.samples.size(), b.samples.size());
  for (size_t i = 0; i < a.samples.size(); ++i) {
    EXPECT_EQ(a.samples[i].tick, b.samples[i].tick);
    EXPECT_EQ(a.samples[i].altitude_ft, b.samples[i].altitude_ft);
    EXPECT_EQ(a.samples[i].flaps, b.samples[i].flaps);
    EXPECT_EQ(a.samples[i].gear_down, b.samples[i].gear_down);
  }
  ASSERT_EQ(a.checks.size(), b.checks.size());
  for (size_t i = 0; i < a.checks.size(); ++i) {
    EXPECT_EQ(a.checks[i].verdict, b.checks[i].verdict);
    EXPECT_EQ(a.checks[i].what, b.checks[i].what);
    EXPECT_EQ(a.checks[i].at, b.checks[i].at);
    EXPECT_EQ(a.checks[i].why, b.checks[i].why);
  }
  ASSERT_EQ(a.steps.size(), b.steps.size());
  // Reads the second step, so the record passed in must have at least two; flight() gives two. Its
  // -1, never done, has to survive the store as well.
  EXPECT_EQ(a.steps[1].done, b.steps[1].done);
  EXPECT_EQ(a.steps[0].text, b.steps[0].text);
  EXPECT_EQ(a.captain, b.captain);
  EXPECT_EQ(a.build, b.build);
  ASSERT_EQ(a.acts.size(), b.acts.size());
  for (size_t i = 0; i < a.acts.size(); ++i) {
    const live::Act &x = a.acts[i], &y = b.acts[i];
    EXPECT_TRUE(x.op == y.op && x.tick == y.tick && x.gauge == y.gauge && x.x == y.x && x.y == y.y && x.a == y.a &&
                x.b == y.b && x.name == y.name && x.text == y.text)
        << "act " << i << ": " << live::op_name(x.op) << " came back as " << live::op_name(y.op);
  }
}

// The flights are written through one Logbook and read through another opened after the first is
// closed, so what comes back was really in the file.
TEST(Logbook, AFlightKeptComesBackWholeAndCanBeListedExportedAndDeleted) {
  TempDir dir;
  const std::string path = dir.file("sub/folder/logbook.sqlite");  // the folder is made
  auto one = flight("first", 500), two = flight("second", 20);
  {
    Logbook book(path, Logbook::Access::Write);
    live::Summary s;
    s.grade = "B";
    s.score = 87.5;
    EXPECT_EQ(book.add(one, s), 1);
    EXPECT_EQ(book.add(two, {}), 2);
  }
  Logbook book(path, Logbook::Access::Read);
  EXPECT_EQ(book.schema_version(), Logbook::kSchemaVersion);
  auto list = book.list();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].title, "first");
  EXPECT_EQ(list[0].grade, "B");
  // The summary handed to add() was given only a grade and a score, so these counts have to come
  // from the flight's own checks.
  EXPECT_EQ(list[0].checks, 4);
  EXPECT_EQ(list[0].not_on_time, 3);
  auto back = book.load(1);
  ASSERT_TRUE(back);
  expect_same(one, *back);
  // Ids 1 and 2 were given out; an unknown id gives an empty result, not an exception.
  EXPECT_FALSE(book.load(3));

  std::ostringstream out;
  book.export_json(2, out);
  const std::string line = out.str();
  // The first newline is also the last character. An empty export would pass this, as both sides
  // wrap to the same value, but it fails the next check.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one flight, one line";
  // rfind from position 0 can match only at the start, which makes it a test of the prefix.
  EXPECT_EQ(line.rfind("{\"id\":2,", 0), 0u);
  EXPECT_NE(line.find("\"verdict\":\"late\""), std::string::npos);
  EXPECT_NE(line.find("\"journal\":[{\"tick\":0,"), std::string::npos);

  Logbook writer(path, Logbook::Access::Write);
  EXPECT_TRUE(writer.remove(1));
  // The second removal finds no such flight and says so by returning false.
  EXPECT_FALSE(writer.remove(1));
  ASSERT_EQ(writer.list().size(), 1u);
  // Nothing of the deleted flight is left in any table.
  sqlite3 *db = nullptr;
  // Looks with SQLite itself: rows left behind without their flight would not show in list().
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  for (const char *table : {"journal", "samples", "checks", "steps"}) {
    sqlite3_stmt *st = nullptr;
    // SQL cannot bind a table's name as a parameter, so it is joined in; the names are the
    // literals above.
    std::string sql = std::string("SELECT count(*) FROM ") + table + " WHERE flight = 1";
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0) << table;
    // Every statement is finalized before the close, since sqlite3_close refuses a connection that
    // still has one.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

TEST(Logbook, ALogbookOfTheFirstSchemaOpensAndIsBroughtUpToDate) {
  TempDir dir;
  const std::string fixture = std::string(TARVOX_SOURCE_DIR) + "/tests/logbook/v1.sqlite";
  const std::string path = dir.file("old.sqlite");
  // Works on a copy, because opening an old logbook may change it and the fixture has to stay at
  // the first schema for the next run.
  fs::copy_file(fixture, path);
  {
    Logbook book(path, Logbook::Access::Read);
    // Read access is enough to see the current version on an old file. Where the file cannot be
    // written the same open is refused, as the next test checks.
    EXPECT_EQ(book.schema_version(), Logbook::kSchemaVersion);
    auto list = book.list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].title, "builtin.scn");  // the old build kept no title: its scenario stands in
    EXPECT_EQ(list[0].checks, 2);
    EXPECT_EQ(list[0].not_on_time, 1);
    EXPECT_EQ(list[1].scenario, "tests/scenarios/before_start.scn");
    auto r = book.load(1);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->journal.size(), 7u);
    EXPECT_EQ(r->journal[5].kind, Kind::SoundStart);
    EXPECT_EQ(r->journal[5].text, "sound\\tarvox\\747\\pf\\1.wav");
    EXPECT_EQ(r->journal[6].a, 0x103B3);
    ASSERT_EQ(r->checks.size(), 2u);
    EXPECT_EQ(r->checks[0].verdict, live::Verdict::OnTime);
    EXPECT_EQ(r->checks[1].verdict, live::Verdict::Missed);
    EXPECT_EQ(r->checks[1].why, "it did not happen");
    EXPECT_TRUE(r->samples.empty());
    // Kept before what flies a flight again was: no acts, no build (a replay refuses it).
    EXPECT_TRUE(r->acts.empty());
    EXPECT_TRUE(r->build.empty());
    EXPECT_FALSE(r->captain);
    // ... and new flights go in beside the old.
    Logbook writer(path, Logbook::Access::Write);
    // Ids go on from the two old flights.
    EXPECT_EQ(writer.add(flight("new", 10), {}), 3);
  }
  // Opened again, nothing is migrated twice.
  Logbook again(path, Logbook::Access::Write);
  // Two old flights and the new one: a second migration that copied or dropped rows would change
  // the count.
  EXPECT_EQ(again.list().size(), 3u);
}

// What must be refused, with words of the reason, and the file left byte for byte.
TEST(Logbook, FilesThatCannotBeALogbookAreRefusedAndLeftAsTheyAre) {
  TempDir dir;
  struct Case {
    const char *name;
    // The lambdas hold the helpers and the fixture's path by reference, so those must be declared
    // before the table and outlive the loop.
    std::function<void(const std::string &path)> make;  // makes the file
    Logbook::Access access;
    const char *says;
  };
  auto sqlite_file = [](const std::string &path, const char *sql) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  // The stream is a temporary, closed at the end of the statement, so the file is complete when
  // its bytes are first read.
  auto write = [](const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; };
  const std::string fixture = std::string(TARVOX_SOURCE_DIR) + "/tests/logbook/v1.sqlite";
  const std::vector<Case> cases = {
      {"a text file", [&](const std::string &p) { write(p, "flight log\nday 1: fine\n"); }, Logbook::Access::Write,
       "not an SQLite database"},
      {"a file that only begins like one", [&](const std::string &p) { write(p, "SQLite format 2\nrest"); },
       Logbook::Access::Read, "not an SQLite database"},
      {"a newer build's",
       [&](const std::string &p) {
         // The version set here, 9, is the one the refusal has to quote.
         sqlite_file(p, "PRAGMA application_id = 1414682200; CREATE TABLE flights (id INTEGER PRIMARY KEY);"
                        " PRAGMA user_version = 9;");
       },
       Logbook::Access::Write, "newer tarvox (its schema is version 9"},
      {"another program's database",
       [&](const std::string &p) { sqlite_file(p, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('x');"); },
       Logbook::Access::Write, "another program"},
      {"a read-only logbook, to write to",
       [&](const std::string &p) {
         // The temporary Logbook is closed by the end of this line, before the file loses its
         // write permission.
         Logbook(p, Logbook::Access::Write).add(flight("kept", 5), {});
         chmod(p.c_str(), 0444);
       },
       Logbook::Access::Write, "read-only"},
      {"a read-only logbook of the first schema",
       [&](const std::string &p) {
         // An old schema would have to be rewritten to be used, so a file that cannot be written
         // is refused even for reading.
         fs::copy_file(fixture, p);
         chmod(p.c_str(), 0444);
       },
       Logbook::Access::Read, "older tarvox"},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The number is the case's place in the table, from 0. The read-only logbook is the fifth, so
    // case4.sqlite is opened again after the loop; a case put in before it moves that name.
    const std::string path = dir.file("case" + std::to_string(n++) + ".sqlite");
    c.make(path);
    // Taken after the file is made and before the open, so any byte that differs later was changed
    // by Logbook.
    const std::string before = bytes_of(path);
    try {
      Logbook book(path, c.access);
      // Records the failure and goes on, so the bytes are still compared for a file that was
      // wrongly opened.
      ADD_FAILURE() << "opened";
    } catch (const live::LogbookError &e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(bytes_of(path), before);
  }
  // A read-only logbook of this build's schema can still be read.
  const std::string ro = dir.file("case4.sqlite");
  Logbook book(ro, Logbook::Access::Read);
  EXPECT_EQ(book.list().size(), 1u);
}

// The writer is killed (SIGKILL, by its pid) while it writes its third flight: the logbook opens
// whole, with the first two flights complete and nothing of the third; a fourth goes in after.
TEST(Logbook, AWriterKilledInTheMiddleOfAFlightLeavesNoPartOfIt) {
  TempDir dir;
  const std::string path = dir.file("logbook.sqlite");
  // The child sends one byte through this pipe when it is halfway, so the kill waits for a known
  // point and not for a guessed time.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Forked before this test opens any logbook: an SQLite connection must not be carried into a
  // child process.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    try {
      Logbook book(path, Logbook::Access::Write);
      book.add(flight("first", 3000), {});
      book.add(flight("second", 3000), {});
      book.add(flight("cut", 60000), {}, [&](size_t done, size_t total) {
        if (done >= total / 2) {
          char c = 'k';
          if (write(ready[1], &c, 1) != 1) _exit(3);
          // pause() returns after a handled signal, hence the loop. The child never leaves the
          // callback, so add() cannot finish the flight.
          for (;;) pause();  // killed here, half the flight's rows written
        }
      });
    } catch (...) {
    }
    // _exit skips destructors and exit handlers: the child must not remove the folder the parent
    // still uses, nor go on into the other tests.
    _exit(2);  // never reached: the flight must be cut
  }
  // With the parent's own write end open, the read below would wait forever if the child died
  // early; closed, the read returns 0 and the assertion fails.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "the writer never got halfway";
  close(ready[0]);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  // Waits until the process is gone, and its file locks with it, before the file is opened here.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Tells a death by signal from the child's own exits with 2 or 3.
  ASSERT_TRUE(WIFSIGNALED(status));

  // The file is a sound database: SQLite's own check of every page and index.
  {
    sqlite3 *db = nullptr;
    // Opened with plain SQLite first, before Logbook has had a chance to touch what the killed
    // writer left.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // integrity_check answers with the single row "ok" when it finds nothing wrong.
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    // The complete flights have ids 1 and 2, so any row above them would belong to the cut one.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM journal WHERE flight > 2", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  Logbook book(path, Logbook::Access::Write);
  auto list = book.list();
  ASSERT_EQ(list.size(), 2u);
  expect_same(flight("first", 3000), *book.load(list[0].id));
  expect_same(flight("second", 3000), *book.load(list[1].id));
  const int64_t next = book.add(flight("after", 10), {});
  EXPECT_EQ(book.load(next)->journal.size(), 10u);
}

TEST(Logbook, TheDefaultIsUnderTheUsersDataFolder) {
  const char *saved = std::getenv("XDG_DATA_HOME");
  // Copied at once, since setenv may make the pointer from getenv invalid; after this, saved only
  // tells whether the variable was set.
  const std::string keep = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(Logbook::default_path(), "/data/home/tarvox/logbook.sqlite");
  unsetenv("XDG_DATA_HOME");
  // HOME must be set when this runs: a std::string cannot be made from a null pointer.
  EXPECT_EQ(Logbook::default_path(), std::string(std::getenv("HOME")) + "/.local/share/tarvox/logbook.sqlite");
  // The environment belongs to the whole process, so later tests get the old value back; if there
  // was none, the unsetenv above has already restored that. The checks are EXPECTs so that a
  // failed one still reaches this line.
  if (saved) setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

}  // namespace

#endif  // TARVOX_LOGBOOK
