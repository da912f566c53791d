// The installation's step on the aircraft (installer/install_step.h) on real files in a folder
// standing for the simulator's: the backup and the merged panel.cfg, each fault a person can
// meet refused with nothing changed, and the restore program's logic undoing it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "installer/install_step.h"
#include "installer/merge.h"
#include "installer/restore_folder.h"
#include "tests/support/harness.h"
#include "tools/layoutrevert/standin.h"

namespace {

namespace fs = std::filesystem;
using namespace installer;

const std::string kAircraft = "[Window Titles]\r\nWindow00=Main Panel\r\n\r\n[Window00]\r\n"
                              "ident=100\r\ngauge00=Zentra747!ADI, 0,0,100,100\r\n";

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every file under a folder with its bytes (folders as "<folder>").
std::map<std::string, std::string> snapshot(const std::string &root) {
  std::map<std::string, std::string> out;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    out[rel] = e.is_directory() ? "<folder>" : slurp(e.path().string());
  }
  return out;
}

struct Simulator {
  std::string root = testing_support::temp_dir();
  AircraftPaths p = aircraft_paths(root);
  explicit Simulator(bool with_panel = true) {
    fs::create_directories(p.panel_folder);
    testing_support::write_file(root + "/fs9.exe", "MZ");
    if (with_panel) testing_support::write_file(p.panel, kAircraft);
  }
};

TEST(PanelInstall, InstallsOnceAndTheRestoreUndoesIt) {
  Simulator sim;
  Report r = install(sim.root);
  EXPECT_EQ(r.code, kDone) << r.text;
  EXPECT_NE(r.text.find("Tarvox Oxygen Test as Window03"), std::string::npos) << r.text;
  EXPECT_EQ(slurp(sim.p.backup), kAircraft);
  EXPECT_EQ(slurp(sim.p.panel), merge(kAircraft).text);
  EXPECT_FALSE(fs::exists(sim.p.fresh));
  EXPECT_FALSE(fs::exists(sim.p.fresh_backup));

  // A second run finds the crew's windows there and touches nothing.
  auto before = snapshot(sim.root);
  r = install(sim.root);
  EXPECT_EQ(r.code, kDone) << r.text;
  EXPECT_NE(r.text.find("already holds"), std::string::npos) << r.text;
  EXPECT_EQ(snapshot(sim.root), before);

  // The restore program's own logic, on this folder.
  layoutrevert::StandInSystem files;
  FolderSystem system(files, sim.root);
  EXPECT_EQ(layoutrevert::run(system), layoutrevert::kExitDone);
  EXPECT_EQ(slurp(sim.p.panel), kAircraft);
  EXPECT_FALSE(fs::exists(sim.p.backup));
}

TEST(PanelInstall, ABackupAlreadyThereIsKeptAndNamed) {
  Simulator sim;
  testing_support::write_file(sim.p.backup, "the aircraft's file of an earlier installation");
  Report r = install(sim.root);
  EXPECT_EQ(r.code, kDoneWithNotes);
  EXPECT_NE(r.text.find("was already there"), std::string::npos) << r.text;
  EXPECT_EQ(slurp(sim.p.backup), "the aircraft's file of an earlier installation");
  EXPECT_EQ(slurp(sim.p.panel), merge(kAircraft).text);
}

TEST(PanelInstall, AClashingWindowIsNamedAndTheRestInstalled) {
  Simulator sim;
  const std::string aircraft = "[Window Titles]\nWindow00=Fuel Panel\n[Window00]\nident=25000\n";
  testing_support::write_file(sim.p.panel, aircraft);
  Report r = install(sim.root);
  EXPECT_EQ(r.code, kDoneWithNotes);
  EXPECT_NE(r.text.find("Tarvox Oxygen Test (ident 25000) was left out"), std::string::npos) << r.text;
  EXPECT_EQ(slurp(sim.p.backup), aircraft);
  EXPECT_EQ(slurp(sim.p.panel), merge(aircraft).text);
  // Installing again says so again, and changes nothing.
  r = install(sim.root);
  EXPECT_EQ(r.code, kDoneWithNotes);
  EXPECT_NE(r.text.find("already holds"), std::string::npos) << r.text;
  EXPECT_EQ(slurp(sim.p.panel), merge(aircraft).text);
}

TEST(PanelInstall, FaultsChangeNothingAndSayWhatToDo) {
  struct Case {
    const char *what;
    int code;
    const char *says;
    void (*arrange)(const Simulator &);
  } cases[] = {
      {"no add-on", kNoAddOn, "Install the Zentra 747-400 first",
       [](const Simulator &s) { fs::remove_all(s.root + "/Aircraft"); }},
      {"no panel.cfg", kNoPanel, "panel.cfg file is missing",
       [](const Simulator &s) { fs::remove(s.p.panel); }},
      {"a folder named panel.cfg", kNoPanel, "panel.cfg file is missing",
       [](const Simulator &s) {
         fs::remove(s.p.panel);
         fs::create_directory(s.p.panel);
       }},
      {"read-only panel.cfg", kReadOnly, "read-only",
       [](const Simulator &s) { chmod(s.p.panel.c_str(), 0444); }},
      {"not a panel configuration", kUnreadable, "panel.cfg:2: expected key=value",
       [](const Simulator &s) { testing_support::write_file(s.p.panel, "[Window00]\nwords\n"); }},
      // Writing the copy fails (as on a full disk): nothing is left behind.
      {"the backup cannot be written", kNotWritten, "could not save a copy",
       [](const Simulator &s) { fs::create_directory(s.p.fresh_backup); }},
      // Writing the new panel.cfg fails: the backup just made goes too.
      {"the new panel.cfg cannot be written", kNotWritten, "could not write the new panel.cfg",
       [](const Simulator &s) { fs::create_directory(s.p.fresh); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Simulator sim;
    c.arrange(sim);
    auto before = snapshot(sim.root);
    Report r = install(sim.root);
    EXPECT_EQ(r.code, c.code) << r.text;
    EXPECT_NE(r.text.find(c.says), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("Nothing was changed."), std::string::npos) << r.text;
    EXPECT_EQ(snapshot(sim.root), before);
    if (c.code != kNotWritten) {
      EXPECT_EQ(check(sim.root).code, c.code);
    }
  }
}

}  // namespace
