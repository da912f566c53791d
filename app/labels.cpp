// tarvox labels: the click spots a scenario can name.
#include "app/commands.h"

#include <cstdio>
#include <filesystem>

#include "sim/spot_labels.h"

namespace app {

namespace fs = std::filesystem;

int labels(const Args &a) {
  // With no panel named, every plug-in that labelled_plugins() gives is listed.
  std::vector<std::string> panels = a.positional.empty() ? sim::labelled_plugins() : a.positional;
  for (const auto &p : panels) {
    const auto &l = sim::spot_labels(p);
    // Panels are printed as they are reached, so an unknown name stops the command after the lists
    // before it.
    if (l.empty()) throw UsageError("no spot labels for " + p);
    std::printf("%s:\n", p.c_str());
    for (size_t i = 0; i < l.size(); ++i)
      std::printf("  #%-3zu %-22s %s\n", i, l[i].label, l[i].aliases[0] ? (std::string("also: ") + l[i].aliases).c_str() : "");
  }
  return 0;
}

}  // namespace app
