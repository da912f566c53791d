// The panel configuration reader on any text: a configuration or a PanelConfigError, nothing
// else, and every window it returns usable as the host uses it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/panel_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  host::PanelConfig config;
  try {
    config = host::parse_panel_config(text, "fuzz.cfg");
  } catch (const host::PanelConfigError &e) {
    if (std::string(e.what()).rfind("fuzz.cfg:", 0) != 0) abort();  // the error names its line
    return 0;
  }
  for (const host::WindowSpec &w : config.windows) {
    if (config.by_ident(w.ident) == nullptr || config.by_title(w.title) == nullptr) abort();
    for (const host::GaugeLine &g : w.gauges)
      if (g.module.empty() && g.gauge.empty()) abort();
  }
  return 0;
}
