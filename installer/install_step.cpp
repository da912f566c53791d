/*
 * Adds the crew's panel windows to the aircraft's panel.cfg and keeps the aircraft's own file as a
 * backup. install() first runs the same checks as check(), merges in memory, secures the backup
 * and only then replaces the file. Both files are written under a temporary name and moved into
 * place, so a failed write leaves panel.cfg as it was. The outcome travels as a code with a text
 * for the user, including notes on clashing idents or a backup that was already there.
 */
#include "installer/install_step.h"

#include "installer/files.h"
#include "installer/merge.h"

namespace installer {
namespace {

constexpr const char *kNothingChanged = " Nothing was changed.";

// Appends the assurance to each failure, so it may be used only where panel.cfg is still the old
// one and a backup made in this run has been taken away.
Report fail(int code, const std::string &text) { return {code, text + kNothingChanged}; }

// check() on the files themselves; `text` receives panel.cfg when it passes.
Report check_files(const AircraftPaths &p, std::string *text) {
  // The checks run from the outside in and the first failure decides the message, so a missing
  // folder is not reported as a missing file.
  if (!files::is_folder(p.panel_folder))
    return fail(kNoAddOn, "The Zentra 747-400 is not installed in this simulator: its panel folder " +
                              p.panel_folder +
                              " is missing. Install the Zentra 747-400 first, then run this installer again.");
  if (!files::exists(p.panel) || files::is_folder(p.panel))
    return fail(kNoPanel, "The Zentra 747-400's panel.cfg file is missing from " + p.panel_folder +
                              ". Reinstall the Zentra 747-400 (or put its panel.cfg back), then run "
                              "this installer again.");
  if (!files::read(p.panel, text))
    return fail(kUnreadable, "The Zentra 747-400's panel.cfg file (" + p.panel +
                                 ") cannot be read. Close any program that is using it and check "
                                 "that you may read it, then run this installer again.");
  try {
    // The parsed result is dropped; only whether it throws matters here, so that a file merge()
    // could not handle is refused before anything is written.
    panelcfg::parse(*text, p.panel, panelcfg::Values::Tolerant);
  } catch (const panelcfg::Error &e) {
    return fail(kUnreadable, std::string("The Zentra 747-400's panel.cfg file is not one this installer can "
                                         "read: ") + e.what() +
                                 ". Put the aircraft's own panel.cfg back, then run this installer again.");
  }
  if (files::is_read_only(p.panel))
    return fail(kReadOnly, "The Zentra 747-400's panel.cfg file (" + p.panel +
                               ") is read-only. Clear its read-only attribute (Properties in "
                               "Explorer), then run this installer again.");
  return {};
}

// Gives text such as "First as Window05, Second as Window06", with no comma before the first
// entry.
std::string list(const std::vector<Added> &added) {
  std::string out;
  for (const auto &a : added) out += (out.empty() ? "" : ", ") + a.title + " as " + a.section;
  return out;
}

}  // namespace

// All the names lie in the panel folder, so each later move stays within one folder and needs no
// copying between disks.
AircraftPaths aircraft_paths(const std::string &simulator_folder) {
  AircraftPaths p;
  p.panel_folder = files::join(
      files::join(files::join(simulator_folder, "Aircraft"), "Zentra747-400"), "panel");
  p.panel = files::join(p.panel_folder, "panel.cfg");
  p.backup = p.panel + ".tarvox_backup";
  p.fresh = p.panel + ".tarvox_new";
  p.fresh_backup = p.backup + ".new";
  return p;
}

// Writes nothing; the text that was read is thrown away, and install() reads it afresh.
Report check(const std::string &simulator_folder) {
  std::string text;
  return check_files(aircraft_paths(simulator_folder), &text);
}

Report install(const std::string &simulator_folder) {
  const AircraftPaths p = aircraft_paths(simulator_folder);
  std::string text;
  Report report = check_files(p, &text);
  if (report.code != kDone) return report;

  MergeResult merged;
  try {
    merged = merge(text, p.panel);
  } catch (const panelcfg::Error &e) {  // check_files read the same text: not expected
    return fail(kUnreadable, std::string("The Zentra 747-400's panel.cfg file is not one this "
                                         "installer can read: ") + e.what() + ".");
  }
  // Clashes do not stop the installation. They are gathered as notes, and any note turns the final
  // code into kDoneWithNotes.
  std::string notes;
  for (const Clash &c : merged.clashes) notes += " " + describe(c);
  if (!merged.clashes.empty())
    notes += " Those crew panels will not open until the aircraft's window gives up its ident.";

  // With nothing to add, neither the backup nor panel.cfg is touched, so running the installer
  // twice does no second round of changes.
  if (!merged.changed()) {
    report.text = "The Zentra 747-400's panel.cfg already holds the crew's panel windows; it was "
                  "left as it was." + notes;
    report.code = notes.empty() ? kDone : kDoneWithNotes;
    return report;
  }

  // The aircraft's own file, kept whole under the backup's name: never over a backup there.
  bool made_backup = false;
  // An existing backup must win: after an earlier installation panel.cfg may already hold the
  // added windows, and copying it would lose the aircraft's own version.
  if (files::exists(p.backup)) {
    notes += " A backup of the aircraft's panel.cfg was already there (" + p.backup +
             "); it was kept as it was, and the restore program will put that one back.";
  } else {
    std::string why;
    // Saves the text as it was read, before the merge. The spare name keeps an incomplete copy
    // from being taken for a backup by a later run.
    if (!files::write_whole(p.fresh_backup, text, &why))
      return fail(kNotWritten, "The installer could not save a copy of the Zentra 747-400's "
                               "panel.cfg file in " + p.panel_folder + ": " + why +
                               ". Make room on the disk or close the program using the folder, "
                               "then run this installer again.");
    // Refuses to replace, so a backup that turned up since the check above survives, and the spare
    // copy is removed.
    if (!files::move_new(p.fresh_backup, p.backup)) {
      files::remove(p.fresh_backup);
      return fail(kNotWritten, "The installer could not save a copy of the Zentra 747-400's "
                               "panel.cfg file as " + p.backup +
                               ". Close any program using the folder, then run this installer again.");
    }
    made_backup = true;
  }

  std::string why;
  bool placed = files::write_whole(p.fresh, merged.text, &why);
  // The only step that changes panel.cfg. It comes last, when both the backup and the complete new
  // file are on the disk.
  if (placed && !files::move_over(p.fresh, p.panel)) {
    files::remove(p.fresh);
    placed = false;
    why = "another program, such as the simulator, may be using it";
  }
  if (!placed) {
    // Removes only a backup made in this run; one that was there before may be the sole copy of
    // the aircraft's own file.
    if (made_backup) files::remove(p.backup);
    return fail(kNotWritten, "The installer could not write the new panel.cfg file for the Zentra "
                             "747-400: " + why +
                             ". Close the simulator and make room on the disk, then run this "
                             "installer again.");
  }
  report.text = "Added the crew's panel windows to " + p.panel + ": " + list(merged.added) + "." +
                (made_backup ? " The aircraft's own file is kept as " + p.backup + "." : "") + notes;
  report.code = notes.empty() ? kDone : kDoneWithNotes;
  return report;
}

}  // namespace installer
