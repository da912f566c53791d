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
constexpr const char *kBackupEmpty =
    "The backup of your original Zentra panel.cfg file (panel.cfg.tarvox_backup) is empty, so "
    "Tarvox - Zentra 747 Edition cannot restore it.\r\n"
    "\r\n"
    "Please reinstall the Zentra 747-400 to get its panel.cfg file back. Your panel.cfg files "
    "have not been changed.";
constexpr const char *kBackupUnreadable =
    "The backup of your original Zentra panel.cfg file (panel.cfg.tarvox_backup) cannot be "
    "read, so Tarvox - Zentra 747 Edition cannot restore it.\r\n"
    "\r\n"
    "Please check that you may read the file and that no other program is using it, then run "
    "this program again. Your panel.cfg files have not been changed.";
constexpr const char *kPanelFolder =
    "There is a folder named panel.cfg where your Zentra panel.cfg file should be, so Tarvox - "
    "Zentra 747 Edition cannot put your original panel.cfg file back.\r\n"
    "\r\n"
    "Please move that folder away and run this program again. Your panel.cfg files have not "
    "been changed.";
constexpr const char *kPanelReadOnly =
    "Your Zentra panel.cfg file is read-only, so Tarvox - Zentra 747 Edition cannot replace it "
    "with your original panel.cfg file.\r\n"
    "\r\n"
    "Please clear its read-only attribute and run this program again. Your panel.cfg files "
    "have not been changed.";
constexpr const char *kNotReplaced =
    "Tarvox - Zentra 747 Edition could not replace your Zentra panel.cfg file with your "
    "original one. Another program, such as Flight Simulator 2004, may be using one of them.\r\n"
    "\r\n"
    "Please close Flight Simulator 2004 and run this program again. Your panel.cfg files have "
    "not been changed.";
constexpr const char *kPanelMissing =
    "Tarvox - Zentra 747 Edition removed your Zentra panel.cfg file but could not put your "
    "original one in its place.\r\n"
    "\r\n"
    "Your original panel.cfg file is kept whole as panel.cfg.tarvox_backup in the aircraft's "
    "panel folder: please close Flight Simulator 2004 and run this program again, or rename "
    "that file to panel.cfg.";

// Every path the program builds fits in this many bytes, terminator included: the longest
// path the system's file calls take.
constexpr uint32_t kPathBytes = 260;

// Exit codes: 0 when the program ran through (restored, nothing to restore, or simulator not
// found); 1 when the registry value could not be used; 2 when the backup was there but could
// not be put in place.
constexpr int kExitDone = 0;
constexpr int kExitBadValue = 1;
constexpr int kExitNotRestored = 2;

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

// What the program needs to know of a file before it moves it.
struct FileInfo {
  bool exists;     // a file or a folder is there
  bool folder;
  bool readable;   // a file that opens for reading
  bool read_only;  // a file the system will not let be replaced
  uint64_t bytes;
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
  virtual FileInfo file_info(const char *path) = 0;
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
