// The installation's step on the aircraft: its panel.cfg saved as panel.cfg.tarvox_backup (never
// over a backup already there) and the merged configuration put in its place. The aircraft's
// file is whole at every moment: each new file is written beside it and moved into place in one
// step, and a failure removes what the step had made.
#pragma once

#include <string>

namespace installer {

// The add-on's panel folder and files, under the simulator's folder.
struct AircraftPaths {
  std::string panel_folder;  // <simulator>\Aircraft\Zentra747-400\panel
  std::string panel;         // ...\panel.cfg
  std::string backup;        // ...\panel.cfg.tarvox_backup
  std::string fresh;         // ...\panel.cfg.tarvox_new: the merged file before it moves in
  std::string fresh_backup;  // ...\panel.cfg.tarvox_backup.new: the copy before it moves in
};
AircraftPaths aircraft_paths(const std::string &simulator_folder);

// Exit codes of the helper, and what the installer tells the person for each.
enum Code {
  kDone = 0,             // the crew's windows are in panel.cfg (added now, or already there)
  kUsage = 1,
  kNoAddOn = 2,          // no Aircraft\Zentra747-400\panel folder
  kNoPanel = 3,          // panel.cfg missing (or a folder of that name)
  kReadOnly = 4,         // panel.cfg read-only
  kUnreadable = 5,       // panel.cfg cannot be read or is no panel configuration
  kNotWritten = 6,       // a new file could not be written or moved in (space, locks)
  kDoneWithNotes = 10,   // done, with something the person should know (backup kept, clashes)
};

struct Report {
  int code = kDone;
  std::string text;  // for the person: what happened, and what to do when it failed
};

// Whether the aircraft's panel.cfg can take the crew: it is there, readable, a configuration
// the reader takes, and not read-only. Changes nothing.
Report check(const std::string &simulator_folder);
// check(), then the backup and the merged panel.cfg.
Report install(const std::string &simulator_folder);

}  // namespace installer
