// The restore program's logic on real files, with the registry and the message box stood in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tools/layoutrevert/restore.h"
#include "tools/layoutrevert/standin.h"

namespace {

namespace fs = std::filesystem;
using layoutrevert::StandInSystem;
using layoutrevert::StoredValue;
using layoutrevert::ValueType;

// Must match the name the program opens, backslash at the end included, or the cases with a good
// folder would end in the warning.
const std::string kKey = "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0\\";

// The warning, line by line, as the user reads it.
const std::string kWarning =
    std::string("FS9 is NOT installed correctly, the registry is not pointing to the location "
                "of your fs9.exe file.") +
    "\r\n" + "" + "\r\n" +
    "Before Tarvox - Zentra 747 Edition can restore your original Zentra panel.cfg file you "
    "will need to" +
    "\r\n" + "correctly install Flight Simulator 2004 or fix the FS9 registry entry." + "\r\n" +
    "" + "\r\n" + "(If you need any assistance please contact Tarvox via our forum on Vectorhub) ";

// nullopt means the file could not be opened; a file that is there but empty gives an empty
// string. The tests use value_or so that a missing file shows as a plain mismatch.
std::optional<std::string> slurp(const fs::path &p) {
  std::ifstream in(p);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path &p, const std::string &text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

class Layoutrevert : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/layoutrevert.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs9_ = root_ / "fs9";
    fs::create_directories(fs9_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Takes the folder as an argument because LongestFolderStillRestores installs outside fs9_.
  fs::path panel(const fs::path &folder) const {
    return folder / "Aircraft" / "Zentra747-400" / "panel" / "panel.cfg";
  }
  fs::path backup(const fs::path &folder) const {
    return panel(folder).string() + ".tarvox_backup";
  }
  // Creates the key on first use, so a test that never calls this runs with no key at all.
  void set_folder(const StoredValue &v) { system_.registry[kKey]["EXE Path"] = v; }
  // The two texts differ, so what panel.cfg holds after a run tells whether the backup took its
  // place.
  void install(const fs::path &folder, bool with_backup = true) {
    spit(folder / "fs9.exe", "MZ");
    spit(panel(folder), "add-on panel");
    if (with_backup) spit(backup(folder), "aircraft panel");
  }

  fs::path root_, fs9_;
  StandInSystem system_;
};

enum class Registry { NoKey, NoValue, Empty, Folder, FolderWithBackslash, Expandable, Unterminated };

// What the run finds comes first, then what it must leave behind.
struct Found {
  const char *name;
  Registry registry;
  bool simulator;
  bool panel;
  bool backup;
  // after the run
  const char *panel_after;  // nullptr: no panel.cfg
  bool backup_after;
  // A warned run still exits 0 and must leave both files as they were.
  bool warned;
};

// The four warned rows have a backup waiting, so they show that it is not used while the simulator
// cannot be found. Having no backup is no fault: nothing changes and nothing is shown.
const Found kFound[] = {
    {"restored", Registry::Folder, true, true, true, "aircraft panel", false, false},
    {"no_backup_changes_nothing", Registry::Folder, true, true, false, "add-on panel", false,
     false},
    {"backup_without_panel_becomes_panel", Registry::Folder, true, false, true, "aircraft panel",
     false, false},
    {"folder_ending_in_backslash", Registry::FolderWithBackslash, true, true, true,
     "aircraft panel", false, false},
    {"expandable_string_used_unexpanded", Registry::Expandable, true, true, true,
     "aircraft panel", false, false},
    {"string_stored_without_terminator", Registry::Unterminated, true, true, true,
     "aircraft panel", false, false},
    {"no_key", Registry::NoKey, true, true, true, "add-on panel", true, true},
    {"no_value", Registry::NoValue, true, true, true, "add-on panel", true, true},
    {"empty_value", Registry::Empty, true, true, true, "add-on panel", true, true},
    {"folder_without_simulator", Registry::Folder, false, true, true, "add-on panel", true, true},
};

void PrintTo(const Found &c, std::ostream *os) { *os << c.name; }

// The parameter is added here and not in Layoutrevert, so that the plain tests can share the
// fixture without having one.
class LayoutrevertCases : public Layoutrevert, public testing::WithParamInterface<Found> {};

TEST_P(LayoutrevertCases, EndsWithTheFilesAndMessageExpected) {
  const Found &c = GetParam();
  std::string folder = fs9_.string();
  switch (c.registry) {
    // Nothing is stored, so the registry stays empty.
    case Registry::NoKey: break;
    case Registry::NoValue: system_.registry[kKey]["Other"] = layoutrevert::text_value("x"); break;
    case Registry::Empty: set_folder(layoutrevert::text_value("")); break;
    case Registry::Folder: set_folder(layoutrevert::text_value(folder)); break;
    case Registry::FolderWithBackslash: set_folder(layoutrevert::text_value(folder + "\\")); break;
    case Registry::Expandable:
      // The temporary path has no %NAME% parts, so using it unexpanded leads to the right folder.
      set_folder(layoutrevert::text_value(folder, ValueType::ExpandString));
      break;
    // Built by hand so that the bytes are just the folder's characters, with no terminating zero
    // after them.
    case Registry::Unterminated: set_folder({ValueType::String, folder}); break;
  }
  if (c.simulator) spit(fs9_ / "fs9.exe", "MZ");
  if (c.panel) spit(panel(fs9_), "add-on panel");
  if (c.backup) spit(backup(fs9_), "aircraft panel");

  // The same exit is expected of every row, warned or not; the files and the message tell the
  // outcomes apart.
  EXPECT_EQ(layoutrevert::run(system_), 0);

  auto after = slurp(panel(fs9_));
  if (c.panel_after)
    EXPECT_EQ(after.value_or("<none>"), c.panel_after);
  else
    EXPECT_FALSE(after);
  EXPECT_EQ(fs::exists(backup(fs9_)), c.backup_after);
  if (c.warned) {
    ASSERT_EQ(system_.shown.size(), 1u);
    EXPECT_EQ(system_.shown[0].caption, "Zentra 747 Edition");
    EXPECT_EQ(system_.shown[0].text, kWarning);
  } else {
    EXPECT_TRUE(system_.shown.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Restore, LayoutrevertCases, testing::ValuesIn(kFound),
                         [](const testing::TestParamInfo<Found> &i) { return i.param.name; });

// After the first run the backup's name is free, so the second finds nothing to move and must
// leave the restored panel.cfg alone.
TEST_F(Layoutrevert, SecondRunFindsNoBackupAndChangesNothing) {
  set_folder(layoutrevert::text_value(fs9_.string()));
  install(fs9_);
  EXPECT_EQ(layoutrevert::run(system_), 0);
  EXPECT_EQ(layoutrevert::run(system_), 0);
  EXPECT_EQ(slurp(panel(fs9_)).value_or(""), "aircraft panel");
  EXPECT_FALSE(fs::exists(backup(fs9_)));
  EXPECT_TRUE(system_.shown.empty());
}

// The folder is read once for the configuration's paths and once more for the simulator check:
// a registry that changes between the two reads shows which read each step uses.
class ChangingFolder : public StandInSystem {
 public:
  std::string second;
  int reads = 0;
  // The value is swapped just before the second read is answered, so the first sees the old folder
  // and later ones see second. Reads are counted whatever name is asked for.
  layoutrevert::Query query_value(const char *name, char *out, uint32_t size) override {
    if (++reads == 2) registry[kKey]["EXE Path"] = layoutrevert::text_value(second);
    return StandInSystem::query_value(name, out, size);
  }
};

// Neither folder would do for both steps: fs9_ has the files but no simulator, and other has the
// simulator but no files. Success therefore proves that the paths come from the first read and the
// check from the second.
TEST_F(Layoutrevert, FolderIsReadAgainForTheSimulatorCheck) {
  fs::path other = root_ / "other";
  spit(other / "fs9.exe", "MZ");
  spit(panel(fs9_), "add-on panel");
  spit(backup(fs9_), "aircraft panel");  // fs9_ itself holds no fs9.exe
  ChangingFolder system;
  system.registry[kKey]["EXE Path"] = layoutrevert::text_value(fs9_.string());
  system.second = other.string();
  EXPECT_EQ(layoutrevert::run(system), 0);
  // A further read would go unnoticed in the files, so the count is checked too.
  EXPECT_EQ(system.reads, 2);
  EXPECT_TRUE(system.shown.empty());
  EXPECT_EQ(slurp(panel(fs9_)).value_or("<none>"), "aircraft panel");
  EXPECT_FALSE(fs::exists(backup(fs9_)));
}

// A move that fails must leave the aircraft with the configuration it had.
class FailingMove : public StandInSystem {
 public:
  int moves = 0;
  // Refuses without touching the disk, so whatever changes in the two files was done by the
  // program outside the move.
  bool replace_file(const char *, const char *) override {
    ++moves;
    return false;
  }
};

TEST_F(Layoutrevert, FailedMoveKeepsBothFiles) {
  FailingMove system;
  system.registry[kKey]["EXE Path"] = layoutrevert::text_value(fs9_.string());
  install(fs9_);
  EXPECT_EQ(layoutrevert::run(system), layoutrevert::kExitNotRestored);
  // With panel.cfg still in place after the refusal, the move is not tried a second time.
  EXPECT_EQ(system.moves, 1);
  ASSERT_EQ(system.shown.size(), 1u);
  EXPECT_EQ(system.shown[0].text, layoutrevert::kNotReplaced);
  EXPECT_EQ(slurp(panel(fs9_)).value_or("<none>"), "add-on panel");
  EXPECT_EQ(slurp(backup(fs9_)).value_or("<none>"), "aircraft panel");
}

TEST_F(Layoutrevert, MoveOntoAFolderFailsAndKeepsTheBackup) {
  set_folder(layoutrevert::text_value(fs9_.string()));
  spit(fs9_ / "fs9.exe", "MZ");
  spit(backup(fs9_), "aircraft panel");
  // spit creates the parents of inside, which turns panel.cfg into a folder.
  spit(panel(fs9_) / "inside", "x");  // panel.cfg is a folder that is not empty
  EXPECT_EQ(layoutrevert::run(system_), layoutrevert::kExitNotRestored);
  ASSERT_EQ(system_.shown.size(), 1u);
  EXPECT_EQ(system_.shown[0].text, layoutrevert::kPanelFolder);
  EXPECT_EQ(slurp(backup(fs9_)).value_or("<none>"), "aircraft panel");
  EXPECT_TRUE(fs::is_directory(panel(fs9_)));
}

// Values the program cannot use end with a message saying why, change nothing and exit 1.
struct Unusable {
  const char *name;
  StoredValue value;
  const char *message;
};

// The files are installed once and checked once after the loop, which works because no case may
// change them.
TEST_F(Layoutrevert, UnusableValuesEndWithAMessage) {
  const std::string dword("\x01\x00\x00\x00", 4);
  // The order of the program's checks shows here. Binary data gets kNotText even when it is empty
  // or 300 bytes long, so the type is judged before emptiness and length. An empty text, by
  // contrast, gets the not-installed warning in kFound.
  const Unusable cases[] = {
      {"dword", {ValueType::Other, dword}, layoutrevert::kNotText},
      {"binary", {ValueType::Other, fs9_.string()}, layoutrevert::kNotText},
      {"empty_binary", {ValueType::Other, ""}, layoutrevert::kNotText},
      {"larger_than_buffer", layoutrevert::text_value(std::string(300, 'x')),
       layoutrevert::kTooLong},
      {"large_binary", {ValueType::Other, std::string(300, 'x')}, layoutrevert::kNotText},
      {"buffer_full_without_terminator", {ValueType::String, std::string(260, 'x')},
       layoutrevert::kTooLong},
      {"too_long_for_the_backup_path", layoutrevert::text_value(std::string(207, 'x')),
       layoutrevert::kTooLong},
  };
  install(fs9_);
  for (const Unusable &c : cases) {
    SCOPED_TRACE(c.name);
    StandInSystem system;
    system.registry[kKey]["EXE Path"] = c.value;
    EXPECT_EQ(layoutrevert::run(system), 1);
    ASSERT_EQ(system.shown.size(), 1u);
    EXPECT_EQ(system.shown[0].caption, "Zentra 747 Edition");
    EXPECT_EQ(system.shown[0].text, c.message);
  }
  EXPECT_EQ(slurp(panel(fs9_)).value_or("<none>"), "add-on panel");
  EXPECT_EQ(slurp(backup(fs9_)).value_or("<none>"), "aircraft panel");
}

// The longest folder whose backup path still fits in the path buffers works; one more
// character is refused.
TEST_F(Layoutrevert, LongestFolderStillRestores) {
  // The 1 is the terminating zero. The backup's path is the longest one built, so it sets the
  // limit for the folder.
  const size_t longest = layoutrevert::kPathBytes - 1 -
                         strlen(layoutrevert::kPanelTail) - strlen(layoutrevert::kBackupSuffix);
  // Linux limits a single folder name to 255 bytes, so the length is built from parts of 101
  // characters, slash included. The loop stops while there is still room for at least one more
  // character, which keeps the last name from being empty.
  std::string folder = root_.string() + "/";
  while (folder.size() + 101 < longest) folder += std::string(100, 'd') + "/";
  // Were longest 206, the root and its slash would give 25, one part 126, and 80 letters would
  // fill the rest.
  folder += std::string(longest - folder.size(), 'f');
  // Guards the sum above: an unsigned subtraction would wrap if the root were already too long.
  ASSERT_EQ(folder.size(), longest);
  install(folder);
  set_folder(layoutrevert::text_value(folder));
  EXPECT_EQ(layoutrevert::run(system_), 0);
  EXPECT_TRUE(system_.shown.empty());
  EXPECT_EQ(slurp(panel(folder)).value_or("<none>"), "aircraft panel");

  StandInSystem longer;
  // The extra slash names the same folder on disk, so length is the one reason left to refuse it.
  longer.registry[kKey]["EXE Path"] = layoutrevert::text_value(folder + "/");
  // The first run moved the backup away; it is put back so that the last check can show it was
  // left alone.
  spit(backup(folder), "aircraft panel");
  EXPECT_EQ(layoutrevert::run(longer), 1);
  ASSERT_EQ(longer.shown.size(), 1u);
  EXPECT_EQ(longer.shown[0].text, layoutrevert::kTooLong);
  EXPECT_TRUE(fs::exists(backup(folder)));
}

// The Linux program reads its registry from a regedit export.
TEST_F(Layoutrevert, RegistryFileIsRead) {
  fs::path file = root_ / "registry.reg";
  // A regedit export doubles the backslashes inside a value, so the two before the closing quote
  // stand for one at the end of the folder. The section name has no backslash at its end, though
  // kKey does, and carries the root key's name in front.
  spit(file,
       "Windows Registry Editor Version 5.00\r\n\r\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0]\r\n"
       "\"EXE Path\"=\"" + fs9_.string() + "\\\\\"\r\n"
       "\"Version\"=dword:00000009\r\n");
  // Fatal, since without the registry the checks below would fail for a reason unrelated to the
  // restore.
  ASSERT_TRUE(system_.load_registry(file.string()));
  install(fs9_);
  EXPECT_EQ(layoutrevert::run(system_), 0);
  EXPECT_TRUE(system_.shown.empty());
  EXPECT_EQ(slurp(panel(fs9_)).value_or("<none>"), "aircraft panel");
}

}  // namespace
