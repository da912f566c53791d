// The restore program under every fault its system can give it: what it says, how it ends, and
// that the aircraft keeps a whole configuration, the one it had or the backup, whatever happens.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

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
using MoveFault = StandInSystem::MoveFault;

const std::string kKey = "SOFTWARE\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0\\";
// Sizes differ, so that a file cut short or swapped shows.
const std::string kOld = "[Window Titles]\nWindow00=Main Panel\nWindow01=Tarvox bar\n";
const std::string kBackup = "[Window Titles]\nWindow00=Main Panel\n";

// A missing file and a folder both give nullopt, while an empty file gives an empty string. A file
// that exists but cannot be opened gives an empty string too, since nothing is read from the
// failed stream.
std::optional<std::string> slurp(const fs::path &p) {
  if (!fs::is_regular_file(p)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parent folders are made first, so writing a backup also creates the aircraft's panel folder. The
// temporary stream closes at the end of the statement, which puts the text in the file before the
// program runs.
void spit(const fs::path &p, const std::string &text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Missing keeps the key but not the value, NoKey has neither, and Empty is a text of no
// characters. Dword and Binary share one stored type and differ in their bytes.
enum class Value { Folder, Missing, NoKey, Empty, Dword, Binary, TooLong, TooLongForBackup };
// Missing still has the panel folder around the absent file; NoAircraft lacks that folder as well.
enum class Panel { Old, Missing, ReadOnly, Locked, Folder, FolderNotEmpty, NoAircraft };
enum class Backup { Whole, Missing, Empty, Unreadable, Locked, Folder };
// What the aircraft's panel folder holds afterwards.
enum class After {
  Old,         // panel.cfg as it was, the backup (if there was one) as it was
  Restored,    // panel.cfg is the backup's content, the backup gone
  BackupKept,  // no usable panel.cfg, the backup whole under its own name
  Nothing,     // no aircraft folder, before and after
};

// The fields down to faulty_moves set the scene, and the rest say what must come of it.
struct Fault {
  // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
  // and underscores, or gtest refuses it.
  const char *name;
  Value value;
  bool simulator;
  Panel panel;
  Backup backup;
  MoveFault move;
  // How many moves suffer the fault. With FailsAfterRemovingTarget, 1 lets a second move succeed
  // and the case ends restored; 2 spoils that one as well and the backup stays under its own name.
  // Rows without a move fault use 0.
  int faulty_moves;
  // 0 does not mean silence: the kNotInstalled rows show a message and still exit 0. Unusable
  // registry values exit 1, and a backup that is there but could not be restored exits 2.
  int exit;
  const char *message;  // nullptr: no message
  After after;
};

using layoutrevert::kBackupEmpty;
using layoutrevert::kBackupUnreadable;
using layoutrevert::kNotInstalled;
using layoutrevert::kNotReplaced;
using layoutrevert::kNotText;
using layoutrevert::kPanelFolder;
using layoutrevert::kPanelMissing;
using layoutrevert::kPanelReadOnly;
using layoutrevert::kTooLong;
constexpr MoveFault kNone = MoveFault::None;

// Rows start from no_fault and change one condition. aircraft_folder_missing has to drop the
// backup as well, because writing one would create the folder whose absence is being tested.
const Fault kFaults[] = {
    {"no_fault", Value::Folder, true, Panel::Old, Backup::Whole, kNone, 0, 0, nullptr,
     After::Restored},
    // The backup
    {"backup_missing", Value::Folder, true, Panel::Old, Backup::Missing, kNone, 0, 0, nullptr,
     After::Old},
    {"backup_empty", Value::Folder, true, Panel::Old, Backup::Empty, kNone, 0, 2, kBackupEmpty,
     After::Old},
    {"backup_unreadable", Value::Folder, true, Panel::Old, Backup::Unreadable, kNone, 0, 2,
     kBackupUnreadable, After::Old},
    {"backup_held_open", Value::Folder, true, Panel::Old, Backup::Locked, kNone, 0, 2,
     kNotReplaced, After::Old},
    {"backup_a_folder", Value::Folder, true, Panel::Old, Backup::Folder, kNone, 0, 0, nullptr,
     After::Old},
    // panel.cfg and the aircraft's folder
    {"panel_missing", Value::Folder, true, Panel::Missing, Backup::Whole, kNone, 0, 0, nullptr,
     After::Restored},
    {"panel_read_only", Value::Folder, true, Panel::ReadOnly, Backup::Whole, kNone, 0, 2,
     kPanelReadOnly, After::Old},
    {"panel_held_open", Value::Folder, true, Panel::Locked, Backup::Whole, kNone, 0, 2,
     kNotReplaced, After::Old},
    {"panel_an_empty_folder", Value::Folder, true, Panel::Folder, Backup::Whole, kNone, 0, 2,
     kPanelFolder, After::BackupKept},
    {"panel_a_folder", Value::Folder, true, Panel::FolderNotEmpty, Backup::Whole, kNone, 0, 2,
     kPanelFolder, After::BackupKept},
    {"aircraft_folder_missing", Value::Folder, true, Panel::NoAircraft, Backup::Missing, kNone, 0,
     0, nullptr, After::Nothing},
    // The move itself
    {"move_refused", Value::Folder, true, Panel::Old, Backup::Whole, MoveFault::Fails, 2, 2,
     kNotReplaced, After::Old},
    {"move_removes_panel_then_fails_once", Value::Folder, true, Panel::Old, Backup::Whole,
     MoveFault::FailsAfterRemovingTarget, 1, 0, nullptr, After::Restored},
    {"move_removes_panel_then_fails_twice", Value::Folder, true, Panel::Old, Backup::Whole,
     MoveFault::FailsAfterRemovingTarget, 2, 2, kPanelMissing, After::BackupKept},
    {"move_done_but_reported_failed", Value::Folder, true, Panel::Old, Backup::Whole,
     MoveFault::FailsAfterMoving, 1, 0, nullptr, After::Restored},
    // The registry and the simulator
    {"key_missing", Value::NoKey, true, Panel::Old, Backup::Whole, kNone, 0, 0, kNotInstalled,
     After::Old},
    {"value_missing", Value::Missing, true, Panel::Old, Backup::Whole, kNone, 0, 0, kNotInstalled,
     After::Old},
    {"value_empty", Value::Empty, true, Panel::Old, Backup::Whole, kNone, 0, 0, kNotInstalled,
     After::Old},
    {"value_a_dword", Value::Dword, true, Panel::Old, Backup::Whole, kNone, 0, 1, kNotText,
     After::Old},
    {"value_binary", Value::Binary, true, Panel::Old, Backup::Whole, kNone, 0, 1, kNotText,
     After::Old},
    {"value_longer_than_the_buffer", Value::TooLong, true, Panel::Old, Backup::Whole, kNone, 0, 1,
     kTooLong, After::Old},
    {"value_too_long_for_the_backup_path", Value::TooLongForBackup, true, Panel::Old,
     Backup::Whole, kNone, 0, 1, kTooLong, After::Old},
    {"simulator_missing", Value::Folder, false, Panel::Old, Backup::Whole, kNone, 0, 0,
     kNotInstalled, After::Old},
};

// gtest finds this by argument lookup, so it must stay in Fault's namespace; without it a failing
// case is printed as raw bytes.
void PrintTo(const Fault &f, std::ostream *os) { *os << f.name; }

class LayoutrevertFaults : public testing::TestWithParam<Fault> {
 protected:
  // mkdtemp writes the unique ending into its argument, so the pattern has to be a writable array.
  // If it fails, the fatal assertion keeps the test body from running.
  void SetUp() override {
    char pattern[] = "/tmp/layoutrevert-fault.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "fs9");
  }
  void TearDown() override {
    // Give back the bits a case took away, so that the folder can be removed.
    for (const auto &e : fs::recursive_directory_iterator(root_))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  fs::path folder() const { return root_ / "fs9"; }
  fs::path panel() const {
    return folder() / "Aircraft" / "Zentra747-400" / "panel" / "panel.cfg";
  }
  // The suffix is joined as text because the path operator / would make it a child of panel.cfg
  // instead of a longer name beside it.
  fs::path backup() const { return panel().string() + ".tarvox_backup"; }

  fs::path root_;
};

TEST_P(LayoutrevertFaults, EndsWithItsMessageAndAWholeConfiguration) {
  const Fault &f = GetParam();
  StandInSystem system;
  // Indexing creates the key, so Missing starts from a key that exists. The reference dies when
  // NoKey clears the registry and must not be used after the switch.
  auto &values = system.registry[kKey];
  switch (f.value) {
    case Value::Folder: values["EXE Path"] = layoutrevert::text_value(folder().string()); break;
    case Value::Missing: values["Version"] = layoutrevert::text_value("9"); break;
    case Value::NoKey: system.registry.clear(); break;
    case Value::Empty: values["EXE Path"] = layoutrevert::text_value(""); break;
    // The length is given because the string would otherwise stop at the first zero byte and hold
    // one byte instead of four.
    case Value::Dword: values["EXE Path"] = {ValueType::Other, std::string("\x09\0\0\0", 4)}; break;
    // The bytes spell a folder that would work, so the stored type alone must cause the refusal.
    case Value::Binary: values["EXE Path"] = {ValueType::Other, folder().string()}; break;
    case Value::TooLong:
      values["EXE Path"] = layoutrevert::text_value(folder().string() + std::string(300, 'x'));
      break;
    case Value::TooLongForBackup:
      // 207 characters, 39 more down to panel.cfg and 14 for the backup suffix make 260 before a
      // terminating zero. The path of panel.cfg itself would be 246, so it is the backup's name
      // that goes over.
      values["EXE Path"] = layoutrevert::text_value(std::string(207, 'x'));
      break;
  }
  if (f.simulator) spit(folder() / "fs9.exe", "MZ");
  switch (f.panel) {
    case Panel::Old: spit(panel(), kOld); break;
    case Panel::Missing: fs::create_directories(panel().parent_path()); break;
    case Panel::ReadOnly:
      spit(panel(), kOld);
      fs::permissions(panel(), fs::perms::owner_write | fs::perms::group_write |
                                   fs::perms::others_write, fs::perm_options::remove);
      break;
    case Panel::Locked:
      spit(panel(), kOld);
      system.locked.insert(panel().string());
      break;
    case Panel::Folder: fs::create_directories(panel()); break;
    // panel.cfg itself becomes a folder here, made by spit as the parent of the file inside it.
    case Panel::FolderNotEmpty: spit(panel() / "panel.cfg", kOld); break;
    case Panel::NoAircraft: break;
  }
  switch (f.backup) {
    case Backup::Whole: spit(backup(), kBackup); break;
    case Backup::Missing: break;
    case Backup::Empty: spit(backup(), ""); break;
    case Backup::Unreadable:
      spit(backup(), kBackup);
      fs::permissions(backup(), fs::perms::owner_read | fs::perms::group_read |
                                    fs::perms::others_read, fs::perm_options::remove);
      break;
    case Backup::Locked:
      spit(backup(), kBackup);
      system.locked.insert(backup().string());
      break;
    // slurp gives nullopt for a folder, so the checks below see this case as one without a backup.
    case Backup::Folder: fs::create_directories(backup()); break;
  }
  // Both snapshots are taken after the scene is set and before the run, so they hold what the
  // program found.
  const std::optional<std::string> panel_before = slurp(panel());
  const std::optional<std::string> backup_before = slurp(backup());
  system.move_fault = f.move;
  system.faulty_moves = f.faulty_moves;

  EXPECT_EQ(layoutrevert::run(system), f.exit);
  if (f.message) {
    // Fatal, because the next lines index the first message and would read past the end of an
    // empty list.
    ASSERT_EQ(system.shown.size(), 1u);
    EXPECT_EQ(system.shown[0].caption, "Zentra 747 Edition");
    EXPECT_EQ(system.shown[0].text, f.message);
  } else {
    // The text after << is evaluated only when the check fails, and then there is a first message
    // to print.
    EXPECT_TRUE(system.shown.empty()) << system.shown[0].text;
  }

  // Whatever the fault, never neither file and never a part of one.
  const std::optional<std::string> panel_after = slurp(panel());
  const std::optional<std::string> backup_after = slurp(backup());
  const bool old_kept = panel_before && panel_after == panel_before;
  // The backup counts as whole under either name. In move_removes_panel_then_fails_twice panel.cfg
  // is gone and the second half of the check below holds; after a restore the text is found in
  // panel.cfg.
  const bool backup_whole = backup_after == backup_before || panel_after == backup_before;
  // Nothing has neither file to begin with, so the rule cannot apply to it.
  if (f.after != After::Nothing) {
    EXPECT_TRUE(old_kept || (backup_before && backup_whole));
  }

  switch (f.after) {
    case After::Old:
      EXPECT_EQ(panel_after, panel_before);
      EXPECT_EQ(backup_after, backup_before);
      break;
    case After::Restored:
      EXPECT_EQ(panel_after.value_or("<none>"), kBackup);
      EXPECT_FALSE(fs::exists(backup()));
      break;
    case After::BackupKept:
      // Holds both for a panel.cfg that is gone and for a folder in its place, since slurp gives
      // nullopt for either.
      EXPECT_FALSE(panel_after);
      EXPECT_EQ(backup_after.value_or("<none>"), kBackup);
      break;
    case After::Nothing:
      // The run must not create the aircraft's folders on its way to finding no backup.
      EXPECT_FALSE(fs::exists(folder() / "Aircraft"));
      break;
  }
  // A folder in panel.cfg's place stays as it was, with what it held.
  if (f.panel == Panel::FolderNotEmpty) {
    EXPECT_EQ(slurp(panel() / "panel.cfg").value_or("<none>"), kOld);
  }
}

INSTANTIATE_TEST_SUITE_P(Restore, LayoutrevertFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault> &i) { return i.param.name; });

}  // namespace
