// tarvox snapshot: a panel drawn as it looks at a moment of a flight.
#include "app/commands.h"

#include <cstdio>
#include <filesystem>

#include "assets/panelgen/png.h"
#include "host/host.h"
#include "host/windows.h"
#include "sim/snapshot.h"
#include "sim/timeline.h"

namespace app {

namespace fs = std::filesystem;

int snapshot(const Args &a) {
  if (a.positional.size() != 1) throw UsageError("snapshot takes one panel (a plug-in name)");
  if (a.output.empty()) throw UsageError("snapshot needs -o FILE.png");
  const std::string panel = a.positional[0];
  int64_t at = a.at.empty() ? 2 * host::kTicksPerSecond : time_arg("--at", a.at);
  // The panel as it is at that moment of the scenario, or of the built-in flight as tarvox fly
  // flies it.
  sim::Scenario scenario = load_scenario(a.scenario_file);
  sim::RunOptions ro = run_options(a);
  ro.stop_at = at;
  sim::Runner runner(scenario, ro);
  runner.run();
  host::Host &h = runner.host();
  if (!h.has_gauge(panel))
    throw UsageError(panel + " is not loaded by " + (a.scenario_file.empty() ? "the built-in flight" : a.scenario_file) +
                     " at " + sim::format_time(h.tick()));
  if (h.tick() < at) h.run(static_cast<int>(at - h.tick()));
  // A panel whose window is closed then is opened, and drawn once, so there is a picture.
  host::Gauge &g = h.gauge(panel);
  for (const auto &w : h.windows().panels())
    for (const auto &line : w.spec.gauges)
      if (line.module == panel && !w.open) {
        h.key_event(0x103CB, w.spec.ident, "captain");
        h.run(1);
      }
  std::string assets = a.assets.empty() ? std::string(TARVOX_ASSET_DIR) : a.assets;
  picture::Raster r;
  std::string error;
  if (!sim::draw_panel(g, assets, &r, &error)) {
    std::fprintf(stderr, "tarvox snapshot: %s\n", error.c_str());
    return kExitError;
  }
  if (!picture::write_png(a.output, r, &error)) {
    std::fprintf(stderr, "tarvox snapshot: %s\n", error.c_str());
    return kExitError;
  }
  std::printf("%s at %s: %dx%d written to %s\n", panel.c_str(), sim::format_time(h.tick()).c_str(), r.width(),
              r.height(), a.output.c_str());
  return 0;
}

}  // namespace app
