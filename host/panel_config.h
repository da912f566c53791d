// The host's panel windows, read from a panel configuration in the simulator's panel.cfg format
// by the reader the installer shares (panelcfg/reader.h, which describes the format). The host
// takes every value strictly: a value it cannot use is an error naming its line.
#pragma once

#include <string>

#include "panelcfg/reader.h"

namespace host {

using PanelConfigError = panelcfg::Error;
using GaugeLine = panelcfg::GaugeLine;
using WindowSpec = panelcfg::WindowSpec;
using PanelConfig = panelcfg::PanelConfig;

// Throws PanelConfigError with "<source>:<line>: <reason>" for a malformed line.
inline PanelConfig parse_panel_config(const std::string &text,
                                      const std::string &source = "panel.cfg") {
  return panelcfg::parse(text, source);
}
inline PanelConfig read_panel_config(const std::string &path) { return panelcfg::read_file(path); }
// The built-in configuration: every window the crew opens or clicks into.
inline const std::string &builtin_panel_config() { return panelcfg::builtin_panel(); }

}  // namespace host
