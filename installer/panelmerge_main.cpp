// panelmerge: the installation step on the aircraft, as a console program the installer runs
// (and a person may run by hand after unpacking the archive).
//
//   panelmerge check   <simulator folder>   whether the aircraft's panel.cfg can take the crew
//   panelmerge install <simulator folder>   save panel.cfg as panel.cfg.tarvox_backup (never
//                                           over one there) and add the crew's windows to it
//   panelmerge restore <simulator folder>   put the aircraft's own panel.cfg back, as the
//                                           restore program does, in this folder
//
// It prints what happened, for the person, and ends with one of the codes of install_step.h.
#include <cstdio>
#include <string>

#include "installer/install_step.h"
#include "installer/restore_folder.h"

#if defined(_WIN32)
#include "tools/layoutrevert/windows_system.h"
using PlatformSystem = layoutrevert::WindowsSystem;
#else
#include "tools/layoutrevert/standin.h"
using PlatformSystem = layoutrevert::StandInSystem;
#endif

namespace {

constexpr const char kUsage[] =
    "Usage: panelmerge check|install|restore <simulator folder>\n"
    "  check    whether the Zentra 747-400's panel.cfg can take the Tarvox crew's windows\n"
    "  install  keep the aircraft's panel.cfg as panel.cfg.tarvox_backup and add the crew's\n"
    "           windows to panel.cfg\n"
    "  restore  put the aircraft's own panel.cfg back (as layoutrevert does)\n";

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 || argv[2][0] == '\0') {
    std::fputs(kUsage, stderr);
    return installer::kUsage;
  }
  const std::string command = argv[1], folder = argv[2];
  if (command == "restore") {
    PlatformSystem files;
    installer::FolderSystem system(files, folder);
    return layoutrevert::run(system);
  }
  installer::Report report;
  if (command == "check") {
    report = installer::check(folder);
  } else if (command == "install") {
    report = installer::install(folder);
  } else {
    std::fputs(kUsage, stderr);
    return installer::kUsage;
  }
  if (!report.text.empty()) std::printf("%s\n", report.text.c_str());
  return report.code;
}
