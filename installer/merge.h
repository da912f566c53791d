// The panel configuration merge: the crew's panel windows added to an aircraft's own panel.cfg.
// Every line of the aircraft's file stays as it was, byte for byte; the crew's titles go at the
// end of its [Window Titles] section and the crew's windows at the end of the file, under window
// numbers the file does not use, with the file's own line endings. A file that already holds a
// crew window (its ident with the crew's gauge in it) keeps it: merging twice changes nothing
// the second time. A crew window whose ident an aircraft window already has is left out and
// reported, never written over.
#pragma once

#include <string>
#include <vector>

#include "panelcfg/reader.h"

namespace installer {

// One of the crew's windows, as the built-in panel has it.
struct CrewWindow {
  std::string title;
  int ident = 0;
  panelcfg::GaugeLine gauge;       // the crew's plug-in the window shows
  std::vector<std::string> body;   // its section's lines: ident, position, size, gauge ...
};

// The built-in panel's windows that hold a gauge: the twelve crew panels, in its order.
const std::vector<CrewWindow> &crew_windows();

struct Clash {
  std::string title;           // the crew window left out
  int ident = 0;
  std::string aircraft_section;  // the aircraft's window that has the ident ("Window07")
  std::string aircraft_title;
};

struct Added {
  std::string section;  // "Window12"
  std::string title;
};

struct MergeResult {
  std::string text;               // the merged file; the aircraft's own when nothing was added
  std::vector<Added> added;       // in the crew's order
  std::vector<std::string> present;  // titles of crew windows the file already held
  std::vector<Clash> clashes;
  bool changed() const { return !added.empty(); }
};

// Throws panelcfg::Error (naming `source` and the line) when the aircraft's file is not one
// the reader takes: then nothing can be merged.
MergeResult merge(const std::string &aircraft, const std::string &source = "panel.cfg");

// "Tarvox Oxygen Test (ident 25000) was left out: the aircraft's window Window03 ("Fuel") has
// that ident."
std::string describe(const Clash &clash);

}  // namespace installer
