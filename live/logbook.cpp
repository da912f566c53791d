/*
 * Keeps flights in an SQLite file and reads them back. Opening the logbook checks that the file is
 * one this build can use and brings its schema up to date before a flight is read or written.
 * Adding a flight writes one row in flights and a row for each item of the record in the tables of
 * kFlightTables, tied together by the flight's id; loading gathers them by that id into a record
 * again, which is also what the JSON export prints. The methods share one connection, db_, and
 * each change runs in a transaction that is rolled back when a step of it throws.
 */
#include "live/logbook.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace live {

namespace {

namespace fs = std::filesystem;

// Migration 1 writes the same number in decimal (1414682200). The two must stay equal: a logbook
// made with another value would be refused the next time it is opened.
constexpr int kApplicationId = 0x54525658;  // "TRVX": a logbook of tarvox's, not another program's

// The schema, one migration a version: a new logbook runs them all, an older one the rest.
// Never change one that has shipped; add the next.
constexpr const char *kMigrations[] = {
    // 1: flights, each with its journal and what its expectations came to.
    R"sql(
      CREATE TABLE flights (
        id INTEGER PRIMARY KEY,
        flown_at TEXT NOT NULL,
        scenario TEXT NOT NULL,
        end_tick INTEGER NOT NULL,
        passed INTEGER NOT NULL,
        failed INTEGER NOT NULL);
      CREATE TABLE journal (
        flight INTEGER NOT NULL, seq INTEGER NOT NULL, tick INTEGER NOT NULL, kind TEXT NOT NULL,
        actor TEXT NOT NULL, name TEXT NOT NULL, text TEXT NOT NULL,
        a INTEGER NOT NULL, b INTEGER NOT NULL, c INTEGER NOT NULL, real REAL NOT NULL,
        PRIMARY KEY (flight, seq)) WITHOUT ROWID;
      CREATE TABLE expectations (
        flight INTEGER NOT NULL, seq INTEGER NOT NULL, line TEXT NOT NULL, what TEXT NOT NULL,
        passed INTEGER NOT NULL, tick INTEGER NOT NULL, why TEXT NOT NULL,
        PRIMARY KEY (flight, seq)) WITHOUT ROWID;
      PRAGMA application_id = 1414682200;
    )sql",
    // 2: the debrief's needs: a title, whether the flight stopped early, its grade; the
    // aircraft's profile; expectations judged on time, late, missed or a wait that gave up
    // (those kept before were only passed or failed); the steps a person was guided through.
    R"sql(
      ALTER TABLE flights ADD COLUMN title TEXT NOT NULL DEFAULT '';
      ALTER TABLE flights ADD COLUMN stopped INTEGER NOT NULL DEFAULT 0;
      ALTER TABLE flights ADD COLUMN grade TEXT NOT NULL DEFAULT '';
      ALTER TABLE flights ADD COLUMN score REAL NOT NULL DEFAULT 0;
      UPDATE flights SET title = scenario;
      CREATE TABLE samples (
        flight INTEGER NOT NULL, tick INTEGER NOT NULL, altitude REAL NOT NULL, airspeed REAL NOT NULL,
        vertical REAL NOT NULL, flaps INTEGER NOT NULL, gear INTEGER NOT NULL, on_ground INTEGER NOT NULL,
        PRIMARY KEY (flight, tick)) WITHOUT ROWID;
      CREATE TABLE checks (
        flight INTEGER NOT NULL, seq INTEGER NOT NULL, line TEXT NOT NULL, what TEXT NOT NULL,
        verdict TEXT NOT NULL, due INTEGER NOT NULL, at INTEGER NOT NULL, why TEXT NOT NULL,
        PRIMARY KEY (flight, seq)) WITHOUT ROWID;
      INSERT INTO checks SELECT flight, seq, line, what,
        CASE passed WHEN 0 THEN 'missed' ELSE 'on time' END, tick, -1, why FROM expectations;
      DROP TABLE expectations;
      CREATE TABLE steps (
        flight INTEGER NOT NULL, seq INTEGER NOT NULL, text TEXT NOT NULL, asked INTEGER NOT NULL,
        due INTEGER NOT NULL, done INTEGER NOT NULL,
        PRIMARY KEY (flight, seq)) WITHOUT ROWID;
    )sql",
    // 3: what flies a flight again: whether a person was its captain, the build of the plug-ins
    // that flew it, and every change the person's input made, with its tick. Flights kept
    // before have none of it, and cannot be replayed.
    R"sql(
      ALTER TABLE flights ADD COLUMN captain INTEGER NOT NULL DEFAULT 0;
      ALTER TABLE flights ADD COLUMN build TEXT NOT NULL DEFAULT '';
      CREATE TABLE acts (
        flight INTEGER NOT NULL, seq INTEGER NOT NULL, tick INTEGER NOT NULL, op TEXT NOT NULL,
        gauge TEXT NOT NULL, x INTEGER NOT NULL, y INTEGER NOT NULL, a INTEGER NOT NULL,
        b INTEGER NOT NULL, name TEXT NOT NULL, text TEXT NOT NULL,
        PRIMARY KEY (flight, seq)) WITHOUT ROWID;
    )sql",
};
// kMigrations[v] takes a logbook from version v to v + 1, so the count of migrations is the newest
// version. Adding one without raising kSchemaVersion stops the build here.
static_assert(std::size(kMigrations) == Logbook::kSchemaVersion);

// The tables a flight has rows in, each keyed by `flight`.
constexpr const char *kFlightTables[] = {"journal", "samples", "checks", "steps", "acts"};

// Owns one prepared statement on a connection it borrows. It has to be gone before the connection
// is closed, because sqlite3_close refuses while statements are left. Parameters are numbered from
// 1 in bind, columns from 0 in integer, real and text.
class Statement {
 public:
  Statement(sqlite3 *db, const char *sql) : db_(db) {
    // When this throws, the destructor does not run, but SQLite has left st_ null, so there is
    // nothing to finalize.
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
      throw LogbookError(std::string("logbook: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement &bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Statement &bind(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
  }
  Statement &bind(int i, const std::string &v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string, such as the
    // kind names bound in add, may die before the statement runs.
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while there is a row.
  bool step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw LogbookError(std::string("logbook: ") + sqlite3_errmsg(db_));
  }
  // For statements that give no rows. The reset makes the statement ready for the next row of a
  // loop, and clearing the bindings turns a parameter forgotten there into NULL, which the NOT
  // NULL columns reject, instead of the last row's value.
  void run() {
    step();
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
  double real(int col) const { return sqlite3_column_double(st_, col); }
  std::string text(int col) const {
    // The text is fetched before its length, since fetching may convert the value and the byte
    // count must be that of the converted text. NULL reads as "".
    const unsigned char *t = sqlite3_column_text(st_, col);
    return t ? std::string(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_column_bytes(st_, col))) : "";
  }

 private:
  sqlite3 *db_;
  sqlite3_stmt *st_ = nullptr;
};

// Reads a number from the file's header; 0 when there is no row. A new database has 0 for both
// user_version and application_id. The statement is finalized on return, so no read stays open
// behind it.
int64_t pragma(sqlite3 *db, const char *name) {
  Statement s(db, (std::string("PRAGMA ") + name).c_str());
  return s.step() ? s.integer(0) : 0;
}

// The inverse of host::kind_name, found by trying each kind from 0 up to Note. Note must stay the
// last kind: one placed after it would be written by add but not recognised by load. *kind is left
// alone when the name is unknown.
bool kind_from_name(const std::string &name, host::Kind *kind) {
  for (int k = 0; k <= static_cast<int>(host::Kind::Note); ++k)
    if (name == host::kind_name(static_cast<host::Kind>(k))) {
      *kind = static_cast<host::Kind>(k);
      return true;
    }
  return false;
}

bool read_only_file(const std::string &path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  // A file nobody may write to is kept read-only even for a user (root) the system lets write.
  return access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
}

}  // namespace

std::string Logbook::default_path() {
  const char *data = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A variable that is set but empty counts as unset. With only HOME=/h the path is
  // /h/.local/share/tarvox/logbook.sqlite; with neither variable it starts at the working
  // directory.
  if (data && *data) {
    base = data;
  } else {
    const char *home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/tarvox/logbook.sqlite";
}

// The checks up to the open look at the file without SQLite, so a file refused by them is not
// changed. The later ones need its header and tables, and run before the journal mode or the
// schema is touched.
Logbook::Logbook(const std::string &path, Access access) : path_(path) {
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (exists && !fs::is_regular_file(path, ec)) throw LogbookError("the logbook " + path + " is not a file");
  // An empty file passes, as SQLite takes it for a new database. Otherwise the first 16 bytes must
  // be the 15 characters of the signature and its closing zero byte, which the literal supplies. A
  // file shorter than that fails the read and is refused too.
  if (exists && fs::file_size(path, ec) > 0) {
    char head[16] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    if (!in || std::memcmp(head, "SQLite format 3", 16) != 0)
      throw LogbookError("the logbook " + path + " is not a logbook (not an SQLite database); it is left as it is");
  }
  const bool read_only = exists && read_only_file(path);
  if (access == Access::Write && read_only)
    throw LogbookError("the logbook " + path + " is read-only: no flight can be kept in it (it is left as it is)");
  // Without this, a reader would create an empty logbook, because the open below makes a file that
  // is not there.
  if (!exists && access == Access::Read) throw LogbookError("there is no logbook at " + path + " (tarvox fly --log starts one)");
  if (!exists) {
    // A bare file name has no parent to make. An error from making the folders is not looked at
    // here; the open then fails and gives the reason.
    fs::path dir = fs::path(path).parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
  }
  // The flags follow the file, not `access`: a reader of a writable logbook opens it for writing
  // too, so that an older one can be migrated before it is read.
  int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a connection even when the open fails. It carries the message and
    // must still be closed; it is null only when there was no memory for it, and closing null does
    // nothing.
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw LogbookError("cannot open the logbook " + path + ": " + why);
  }
  // Waits up to 10 seconds for another connection's lock before failing. It is set first because
  // even the header reads below can meet a lock.
  sqlite3_busy_timeout(db_, 10000);
  try {
    const int64_t version = pragma(db_, "user_version");
    const int64_t app = pragma(db_, "application_id");
    int64_t objects = 0;
    {
      // The block finalizes this statement before the journal mode changes below; after one step
      // it still holds its read open, and SQLite will not switch to WAL during one.
      Statement tables(db_, "SELECT count(*) FROM sqlite_master");
      if (tables.step()) objects = tables.integer(0);
    }
    // A new database has version 0 and no objects, and is accepted whatever its application id,
    // which migration 1 then sets. One with id 0 but a single table, or with a version of its own,
    // belongs to something else.
    if (app != kApplicationId && (version != 0 || objects != 0))
      throw LogbookError("the logbook " + path + " is an SQLite database of another program, not a logbook; it is left as it is");
    if (version > kSchemaVersion)
      throw LogbookError("the logbook " + path + " was written by a newer tarvox (its schema is version " +
                         std::to_string(version) + "; this build knows up to " + std::to_string(kSchemaVersion) +
                         "); it is left as it is");
    if (read_only && version < kSchemaVersion)
      throw LogbookError("the logbook " + path + " was written by an older tarvox and must be brought up to date, "
                         "but it is read-only");
    if (!read_only) {
      // WAL lets readers go on while a flight is being written. The mode cannot be changed inside
      // a transaction, so this comes before migrate opens one.
      exec("PRAGMA journal_mode=WAL");
      migrate();
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the connection is closed here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Logbook::~Logbook() { sqlite3_close(db_); }

void Logbook::exec(const char *sql) {
  char *error = nullptr;
  // Runs all the statements in the text, as a migration needs, and stops at the first that fails.
  // The message is SQLite's memory, so it is copied before it is freed.
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw LogbookError("logbook " + path_ + ": " + why);
  }
}

int Logbook::schema_version() const { return static_cast<int>(pragma(db_, "user_version")); }

// Runs the missing migrations and the new version number in one transaction, so a failure leaves
// the logbook at its old version. A logbook at version 1 runs kMigrations[1] and [2] and becomes
// 3; a new one starts from [0].
void Logbook::migrate() {
  if (pragma(db_, "user_version") == kSchemaVersion) return;
  // IMMEDIATE takes the write lock now, so the version read next cannot change before the commit.
  // If it fails no transaction is open, which is why it stands outside the try.
  exec("BEGIN IMMEDIATE");
  try {
    // Read again under the lock: another tarvox may have just brought it up to date.
    for (int64_t v = pragma(db_, "user_version"); v < kSchemaVersion; ++v) exec(kMigrations[v]);
    exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    exec("COMMIT");
  } catch (...) {
    // Called directly and not through exec, which would throw its own error in place of the one
    // being passed on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Keeps the whole flight or nothing of it, and returns its new id. `progress` runs while the write
// lock is held, so a slow one holds up other writers, and an exception from it undoes the flight.
int64_t Logbook::add(const FlightRecord &r, const Summary &s,
                     const std::function<void(size_t, size_t)> &progress) {
  const size_t total = r.journal.size() + r.samples.size() + r.checks.size() + r.steps.size() + r.acts.size();
  size_t done = 0;
  auto row = [&] {
    // Called at each full thousand, not at the end: 2500 rows report 1000 and 2000 of 2500. The
    // row in flights is not counted.
    if (progress && ++done % 1000 == 0) progress(done, total);
  };
  exec("BEGIN IMMEDIATE");
  try {
    int passed = 0;
    // Late, missed and given-up checks all count as failed: of 5 checks with 3 on time and 1 late,
    // 3 passed and 2 failed.
    for (const auto &c : r.checks) passed += c.verdict == Verdict::OnTime ? 1 : 0;
    Statement f(db_,
                "INSERT INTO flights (flown_at, scenario, end_tick, passed, failed, title, stopped, grade, score,"
                " captain, build) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The int64_t{} picks the integer bind; a plain int would fit the integer and the double one
    // equally well and not compile.
    f.bind(1, r.flown_at).bind(2, r.scenario).bind(3, r.end_tick).bind(4, int64_t{passed});
    f.bind(5, static_cast<int64_t>(r.checks.size()) - passed).bind(6, r.title).bind(7, int64_t{r.stopped});
    f.bind(8, s.grade).bind(9, s.score).bind(10, int64_t{r.captain}).bind(11, r.build).run();
    // The id SQLite gave the flights row; every row below carries it as `flight`.
    const int64_t id = sqlite3_last_insert_rowid(db_);

    // This insert and those below name no columns, so the values follow the order of the table's
    // columns. A migration that adds a column to one of these tables must change its insert as
    // well.
    Statement j(db_, "INSERT INTO journal VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The item's place in its list, from 0 again for each table; load sorts by it to restore the
    // order.
    int64_t seq = 0;
    for (const auto &e : r.journal) {
      j.bind(1, id).bind(2, seq++).bind(3, e.tick).bind(4, std::string(host::kind_name(e.kind))).bind(5, e.actor);
      j.bind(6, e.name).bind(7, e.text).bind(8, e.a).bind(9, e.b).bind(10, e.c).bind(11, e.real).run();
      row();
    }
    // Samples have no seq: their key is the tick, so two samples at one tick would fail the insert
    // and with it the whole flight.
    Statement p(db_, "INSERT INTO samples VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto &x : r.samples) {
      p.bind(1, id).bind(2, x.tick).bind(3, x.altitude_ft).bind(4, x.airspeed_kt).bind(5, x.vertical_speed);
      p.bind(6, int64_t{x.flaps}).bind(7, int64_t{x.gear_down}).bind(8, int64_t{x.on_ground}).run();
      row();
    }
    Statement c(db_, "INSERT INTO checks VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    seq = 0;
    for (const auto &k : r.checks) {
      c.bind(1, id).bind(2, seq++).bind(3, k.where).bind(4, k.what).bind(5, std::string(verdict_name(k.verdict)));
      c.bind(6, k.due).bind(7, k.at).bind(8, k.why).run();
      row();
    }
    Statement st(db_, "INSERT INTO steps VALUES (?, ?, ?, ?, ?, ?)");
    seq = 0;
    for (const auto &k : r.steps) {
      st.bind(1, id).bind(2, seq++).bind(3, k.text).bind(4, k.asked).bind(5, k.due).bind(6, k.done).run();
      row();
    }
    Statement ac(db_, "INSERT INTO acts VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    seq = 0;
    for (const auto &k : r.acts) {
      ac.bind(1, id).bind(2, seq++).bind(3, k.tick).bind(4, std::string(op_name(k.op))).bind(5, k.gauge);
      ac.bind(6, int64_t{k.x}).bind(7, int64_t{k.y}).bind(8, k.a).bind(9, k.b).bind(10, k.name).bind(11, k.text).run();
      row();
    }
    exec("COMMIT");
    return id;
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<Logbook::Entry> Logbook::list() {
  // The counts come from checks, not from the passed and failed columns of flights. 'on time' here
  // must be the very text verdict_name gives for Verdict::OnTime, since add stores that name. One
  // query needs no transaction to see a consistent logbook.
  Statement s(db_,
              "SELECT id, flown_at, scenario, title, grade, end_tick, stopped, score,"
              " (SELECT count(*) FROM checks WHERE flight = f.id),"
              " (SELECT count(*) FROM checks WHERE flight = f.id AND verdict != 'on time')"
              " FROM flights f ORDER BY id");
  std::vector<Entry> out;
  while (s.step()) {
    Entry e;
    e.id = s.integer(0);
    e.flown_at = s.text(1);
    e.scenario = s.text(2);
    e.title = s.text(3);
    e.grade = s.text(4);
    e.end_tick = s.integer(5);
    e.stopped = s.integer(6) != 0;
    e.score = s.real(7);
    e.checks = static_cast<int>(s.integer(8));
    e.not_on_time = static_cast<int>(s.integer(9));
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<FlightRecord> Logbook::load(int64_t id) {
  // One read transaction: the flight as it stood, whatever a writer does meanwhile.
  exec("BEGIN");
  // Declared before the statements, so it is destroyed after them: their reads are finished when
  // the transaction ends, on return and on a throw alike. It avoids exec because a destructor must
  // not throw.
  struct End {
    Logbook *book;
    ~End() { sqlite3_exec(book->db_, "COMMIT", nullptr, nullptr, nullptr); }
  } end{this};
  Statement f(db_, "SELECT flown_at, scenario, title, end_tick, stopped, captain, build FROM flights WHERE id = ?");
  f.bind(1, id);
  // No such flight is an answer, not an error; the throws further down are for rows this build
  // cannot interpret.
  if (!f.step()) return std::nullopt;
  FlightRecord r;
  r.flown_at = f.text(0);
  r.scenario = f.text(1);
  r.title = f.text(2);
  r.end_tick = f.integer(3);
  r.stopped = f.integer(4) != 0;
  r.captain = f.integer(5) != 0;
  r.build = f.text(6);
  Statement j(db_, "SELECT tick, kind, actor, name, text, a, b, c, real FROM journal WHERE flight = ? ORDER BY seq");
  j.bind(1, id);
  while (j.step()) {
    host::Entry e;
    e.tick = j.integer(0);
    if (!kind_from_name(j.text(1), &e.kind))
      throw LogbookError("the logbook " + path_ + " has a journal entry of an unknown kind \"" + j.text(1) + "\"");
    e.actor = j.text(2);
    e.name = j.text(3);
    e.text = j.text(4);
    e.a = j.integer(5);
    e.b = j.integer(6);
    e.c = j.integer(7);
    e.real = j.real(8);
    r.journal.push_back(std::move(e));
  }
  Statement p(db_, "SELECT tick, altitude, airspeed, vertical, flaps, gear, on_ground FROM samples WHERE flight = ? ORDER BY tick");
  p.bind(1, id);
  // The values fill Sample by position, so the columns selected must keep the order of its fields.
  while (p.step())
    r.samples.push_back({p.integer(0), p.real(1), p.real(2), p.real(3), static_cast<int>(p.integer(4)),
                         p.integer(5) != 0, p.integer(6) != 0});
  Statement c(db_, "SELECT line, what, verdict, due, at, why FROM checks WHERE flight = ? ORDER BY seq");
  c.bind(1, id);
  while (c.step()) {
    Check k;
    k.where = c.text(0);
    k.what = c.text(1);
    // Unlike an unknown kind or op, an unknown verdict does not stop the load; it is read as
    // missed, so it cannot pass for on time.
    if (!verdict_from_name(c.text(2), &k.verdict)) k.verdict = Verdict::Missed;
    k.due = c.integer(3);
    k.at = c.integer(4);
    k.why = c.text(5);
    r.checks.push_back(std::move(k));
  }
  Statement s(db_, "SELECT text, asked, due, done FROM steps WHERE flight = ? ORDER BY seq");
  s.bind(1, id);
  while (s.step()) r.steps.push_back({s.text(0), s.integer(1), s.integer(2), s.integer(3)});
  Statement ac(db_, "SELECT tick, op, gauge, x, y, a, b, name, text FROM acts WHERE flight = ? ORDER BY seq");
  ac.bind(1, id);
  while (ac.step()) {
    Act k;
    k.tick = ac.integer(0);
    // An act left out would make a replay differ from the flight, so the load fails instead.
    if (!op_from_name(ac.text(1), &k.op))
      throw LogbookError("the logbook " + path_ + " has a captain's act of an unknown kind \"" + ac.text(1) + "\"");
    k.gauge = ac.text(2);
    k.x = static_cast<int>(ac.integer(3));
    k.y = static_cast<int>(ac.integer(4));
    k.a = ac.integer(5);
    k.b = ac.integer(6);
    k.name = ac.text(7);
    k.text = ac.text(8);
    r.acts.push_back(std::move(k));
  }
  return r;
}

// Returns whether there was such a flight; for an unknown id nothing is deleted and the answer is
// false.
bool Logbook::remove(int64_t id) {
  exec("BEGIN IMMEDIATE");
  try {
    // The schema has no foreign keys, so a table missing from kFlightTables would keep its rows.
    // SQLite may give the highest id out again once its flight is removed, and a new flight would
    // then collide with them or take them for its own.
    for (const char *table : kFlightTables) {
      Statement d(db_, (std::string("DELETE FROM ") + table + " WHERE flight = ?").c_str());
      d.bind(1, id).run();
    }
    Statement d(db_, "DELETE FROM flights WHERE id = ?");
    d.bind(1, id).run();
    // Counts the rows of the latest delete, so the one on flights has to come last.
    const bool found = sqlite3_changes(db_) > 0;
    exec("COMMIT");
    return found;
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void Logbook::export_json(int64_t id, std::ostream &out) {
  auto r = load(id);
  // Thrown before anything is written, so `out` stays untouched for an unknown id.
  if (!r) throw LogbookError("the logbook " + path_ + " has no flight " + std::to_string(id));
  // FlightRecord holds neither grade nor score, so they are read separately, after load's
  // transaction has ended. They stay "" and 0 if the row is gone by then.
  std::string grade;
  double score = 0;
  {
    Statement g(db_, "SELECT grade, score FROM flights WHERE id = ?");
    g.bind(1, id);
    if (g.step()) {
      grade = g.text(0);
      score = g.real(1);
    }
  }
  auto q = [](const std::string &s) { return host::json_quoted(s); };
  out << "{\"id\":" << id << ",\"flown_at\":" << q(r->flown_at) << ",\"scenario\":" << q(r->scenario)
      << ",\"title\":" << q(r->title) << ",\"end_tick\":" << r->end_tick << ",\"stopped\":" << (r->stopped ? "true" : "false")
      << ",\"grade\":" << q(grade) << ",\"score\":" << score << ",\"checks\":[";
  for (size_t i = 0; i < r->checks.size(); ++i) {
    const Check &c = r->checks[i];
    out << (i ? "," : "") << "{\"line\":" << q(c.where) << ",\"what\":" << q(c.what) << ",\"verdict\":"
        << q(verdict_name(c.verdict)) << ",\"due\":" << c.due << ",\"at\":" << c.at << ",\"why\":" << q(c.why) << "}";
  }
  out << "],\"steps\":[";
  for (size_t i = 0; i < r->steps.size(); ++i) {
    const Step &s = r->steps[i];
    out << (i ? "," : "") << "{\"text\":" << q(s.text) << ",\"asked\":" << s.asked << ",\"due\":" << s.due
        << ",\"done\":" << s.done << "}";
  }
  out << "],\"captain\":" << (r->captain ? "true" : "false") << ",\"build\":" << q(r->build) << ",\"acts\":[";
  for (size_t i = 0; i < r->acts.size(); ++i) {
    const Act &k = r->acts[i];
    out << (i ? "," : "") << "{\"tick\":" << k.tick << ",\"op\":" << q(op_name(k.op)) << ",\"gauge\":" << q(k.gauge)
        << ",\"x\":" << k.x << ",\"y\":" << k.y << ",\"a\":" << k.a << ",\"b\":" << k.b << ",\"name\":" << q(k.name)
        << ",\"text\":" << q(k.text) << "}";
  }
  out << "],\"profile\":[";
  // Samples are bare arrays in a fixed order, to keep a long profile short:
  // [120,1500,140,-700,5,1,0] is tick, altitude, airspeed, vertical speed, flaps, gear down and on
  // the ground. Readers depend on the positions.
  for (size_t i = 0; i < r->samples.size(); ++i) {
    const Sample &s = r->samples[i];
    out << (i ? "," : "") << "[" << s.tick << "," << s.altitude_ft << "," << s.airspeed_kt << "," << s.vertical_speed
        << "," << s.flaps << "," << (s.gear_down ? 1 : 0) << "," << (s.on_ground ? 1 : 0) << "]";
  }
  out << "],\"journal\":[";
  std::ostringstream e;
  for (size_t i = 0; i < r->journal.size(); ++i) {
    // One stream serves all the entries, so it is emptied before each. A newline at the end of an
    // entry is dropped, which keeps the export on a single line.
    e.str("");
    host::Journal::write_json(e, r->journal[i]);
    std::string line = e.str();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    out << (i ? "," : "") << line;
  }
  out << "]}\n";
}

}  // namespace live
