// Panel windows read from a panel configuration in the simulator's panel.cfg format:
//
//   [Window Titles]
//   Window00=Tarvox Overhead
//   [Window00]
//   ident=23500
//   window_pos=0.10,0.05        screen fractions (or pixels when above 1)
//   window_size=1600,1200       screen fractions (or pixels when above 1)
//   visible=0
//   undocked=1                  this host's addition: the window floats (FS98FLOAT)
//   gauge00=oxytest!oxytest, 0,0,412,323
//
// Comments start with // or ;. Section names and keys are read without case.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace host {

struct PanelConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct GaugeLine {
  std::string module;  // file name without ".gau"
  std::string gauge;   // gauge name inside it
  int x = 0, y = 0, w = 0, h = 0;
};

struct WindowSpec {
  std::string section;  // "Window00"
  std::string title;
  int ident = 0;
  double pos_x = 0, pos_y = 0;    // fractions of the screen, or pixels when above 1
  double size_w = 0, size_h = 0;  // fractions of the screen, or pixels when above 1
  bool visible = false;
  bool undocked = false;
  std::vector<GaugeLine> gauges;
};

struct PanelConfig {
  std::vector<WindowSpec> windows;
  const WindowSpec *by_ident(int ident) const;
  const WindowSpec *by_title(const std::string &title) const;
};

// Throws PanelConfigError with "<source>:<line>: <reason>" for a malformed line.
PanelConfig parse_panel_config(const std::string &text, const std::string &source = "panel.cfg");
PanelConfig read_panel_config(const std::string &path);
// The built-in configuration: every window the crew opens or clicks into.
const std::string &builtin_panel_config();

}  // namespace host
