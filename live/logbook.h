// The logbook: every flight kept, in one SQLite database (WAL), each flight's record written in
// one transaction so a crash or a kill never leaves half of one. It keeps the journal, the
// aircraft's profile, what became of each expectation and wait, the guided steps and the grade.
//
// A database written by an older build is brought up to this build's schema when opened for
// writing, one migration after another. A file that is not a logbook, one from a newer build,
// and a read-only one opened for writing are refused with the reason, and left as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "live/debrief.h"
#include "live/flight_record.h"

struct sqlite3;

namespace live {

struct LogbookError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Logbook {
 public:
  static constexpr int kSchemaVersion = 3;
  // ${XDG_DATA_HOME:-~/.local/share}/tarvox/logbook.sqlite
  static std::string default_path();

  enum class Access { Read, Write };
  // Opens (for writing: creates, with its folder) the logbook at `path`. Throws LogbookError.
  Logbook(const std::string &path, Access access);
  ~Logbook();
  Logbook(const Logbook &) = delete;
  Logbook &operator=(const Logbook &) = delete;

  const std::string &path() const { return path_; }
  int schema_version() const;

  // Keeps a flight; returns its number. `progress` (may be empty) hears how many of the
  // record's rows are written, now and then, inside the transaction.
  int64_t add(const FlightRecord &r, const Summary &s,
              const std::function<void(size_t done, size_t total)> &progress = {});

  struct Entry {
    int64_t id = 0;
    std::string flown_at, scenario, title, grade;
    int64_t end_tick = 0;
    bool stopped = false;
    double score = 0;
    int checks = 0, not_on_time = 0;
  };
  std::vector<Entry> list();
  std::optional<FlightRecord> load(int64_t id);
  // Whether there was such a flight.
  bool remove(int64_t id);
  // One flight as one line of JSON (its summary, checks, steps, profile and journal).
  void export_json(int64_t id, std::ostream &out);

 private:
  void exec(const char *sql);
  void migrate();
  std::string path_;
  sqlite3 *db_ = nullptr;
};

}  // namespace live
