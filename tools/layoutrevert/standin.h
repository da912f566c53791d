// The restore program's Linux side: a registry held in memory, the real file system with
// Windows paths mapped to POSIX ones, and a message box that records what it would show.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/layoutrevert/restore.h"

namespace layoutrevert {

struct StoredValue {
  ValueType type;
  std::string data;  // as stored: strings carry their terminator unless a test leaves it out
};

// A registry value holding a text, stored the way the system stores one (with its terminator).
StoredValue text_value(const std::string &text, ValueType type = ValueType::String);

class StandInSystem : public System {
 public:
  // Keys are the full key path under HKEY_LOCAL_MACHINE, as the program opens it.
  std::map<std::string, std::map<std::string, StoredValue>> registry;

  struct Shown {
    std::string caption, text;
  };
  std::vector<Shown> shown;  // every message box, in order

  // Faults of the file system that real files on Linux do not show. The read-only attribute is
  // the owner's write bit and an unreadable file one without the owner's read bit, as under
  // Wine, whoever runs the tests (root reads and replaces anything).
  enum class MoveFault {
    None,
    Fails,                     // refused, both files as they were
    FailsAfterRemovingTarget,  // the old file removed, the backup not moved
    FailsAfterMoving,          // the move done, and failure reported all the same
  };
  MoveFault move_fault = MoveFault::None;
  int faulty_moves = 1;          // how many moves, from the first, suffer it
  int moves = 0;                 // moves asked for
  std::set<std::string> locked;  // files held open by another program: neither moved nor replaced

  // Reads a registry in the regedit export format: [HKEY_LOCAL_MACHINE\key] lines, then
  // "name"="text" (backslashes and quotes escaped with a backslash), "name"=dword:hex or
  // "name"=hex:bytes,... lines. False when the file cannot be read.
  bool load_registry(const std::string &file);

  // Windows paths on the POSIX file system: every backslash becomes a slash.
  static std::string posix_path(const char *path);

  bool open_key(const char *key) override;
  Query query_value(const char *name, char *out, uint32_t size) override;
  void close_key() override;
  bool file_exists(const char *path) override;
  FileInfo file_info(const char *path) override;
  bool replace_file(const char *from, const char *to) override;
  void warn(const char *caption, const char *text) override;

 private:
  const std::map<std::string, StoredValue> *open_ = nullptr;
};

}  // namespace layoutrevert
