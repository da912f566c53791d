// Puts the aircraft's own panel configuration back: the restore logic, free of any platform.
// The registry, the file system and the message box sit behind `System`, so the same logic
// runs on Windows against the real ones and on Linux against stand-ins.
#pragma once

#include <stdint.h>

namespace layoutrevert {

// Where the simulator records its installation folder (HKEY_LOCAL_MACHINE, read only).
constexpr const char *kSimulatorKey =
    "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0\\";
constexpr const char *kFolderValue = "EXE Path";

constexpr const char *kPanelTail = "\\Aircraft\\Zentra747-400\\panel\\panel.cfg";
constexpr const char *kBackupSuffix = ".tarvox_backup";
constexpr const char *kSimulatorTail = "\\fs9.exe";

constexpr const char *kCaption = "Zentra 747 Edition";
constexpr const char *kNotInstalled =
    "FS9 is NOT installed correctly, the registry is not pointing to the location of your "
    "fs9.exe file.\r\n"
    "\r\n"
    "Before Tarvox - Zentra 747 Edition can restore your original Zentra panel.cfg file you "
    "will need to\r\n"
    "correctly install Flight Simulator 2004 or fix the FS9 registry entry.\r\n"
    "\r\n"
    "(If you need any assistance please contact Tarvox via our forum on Vectorhub) ";
constexpr const char *kNotText =
    "The FS9 registry entry \"EXE Path\" is not a text value, so Tarvox - Zentra 747 Edition "
    "cannot find your Flight Simulator 2004 folder.\r\n"
    "\r\n"
    "Please reinstall Flight Simulator 2004 or fix the FS9 registry entry. Your panel.cfg "
    "files have not been changed.";
constexpr const char *kTooLong =
    "The folder in the FS9 registry entry \"EXE Path\" is too long for Tarvox - Zentra 747 "
    "Edition to build the path of your panel.cfg file.\r\n"
    "\r\n"
    "Please install Flight Simulator 2004 in a shorter folder or fix the FS9 registry entry. "
    "Your panel.cfg files have not been changed.";

// Every path the program builds fits in this many bytes, terminator included: the longest
// path the system's file calls take.
constexpr uint32_t kPathBytes = 260;

// Exit codes: 0 when the program ran through (restored, nothing to restore, or simulator not
// found); 1 when the registry value could not be used.
constexpr int kExitDone = 0;
constexpr int kExitBadValue = 1;

enum class ValueType { String, ExpandString, Other };
enum class QueryStatus {
  Ok,        // the data is in the buffer; `bytes` of it
  Missing,   // no such value (or it cannot be read at all)
  MoreData,  // the value is larger than the buffer; nothing usable was written
};
struct Query {
  QueryStatus status;
  ValueType type;
  uint32_t bytes;
};

class System {
 public:
  virtual ~System() = default;
  // Opens the key under HKEY_LOCAL_MACHINE for reading only; false when it does not exist.
  virtual bool open_key(const char *key) = 0;
  // Reads a value of the open key into `out` (at most `size` bytes). Strings come as stored,
  // with or without a terminator.
  virtual Query query_value(const char *name, char *out, uint32_t size) = 0;
  virtual void close_key() = 0;
  // True when a file (not a folder) exists at the path.
  virtual bool file_exists(const char *path) = 0;
  // Moves `from` onto `to` in one step, replacing `to` if it exists. When it fails both files
  // stay as they were.
  virtual bool replace_file(const char *from, const char *to) = 0;
  // A modal warning with a single OK button; returns once the user has pressed it.
  virtual void warn(const char *caption, const char *text) = 0;
};

// The whole program: returns its exit code.
int run(System &system);

enum class FolderStatus { Ok, NotText, TooLong };

// Reads the installation folder into `out` (kPathBytes). A missing key or value, or an empty
// one, gives the empty folder.
FolderStatus read_folder(System &system, char *out);

}  // namespace layoutrevert
