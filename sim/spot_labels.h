// The labels of each plug-in's click spots, in list order, as a pilot reads them on the panel.
// A scenario names a spot by its label or one of its other names; the timeline prints the label.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct SpotLabel {
  const char *label;    // as printed on the panel ("T/AT", "FLT LEVEL")
  const char *aliases;  // other names, separated by '|' ("" for none)
};

// The labels of a plug-in's spots in list order; empty for a plug-in the table lacks.
const std::vector<SpotLabel> &spot_labels(const std::string &plugin);
// Every plug-in the table knows.
std::vector<std::string> labelled_plugins();
// The index of the spot a name stands for (label or alias, without case, blanks or
// punctuation; "#3" is spot 3), or -1.
int find_spot(const std::string &plugin, std::string_view name);
// The label of spot `index`, or "spot N" when the table has none.
std::string spot_label(const std::string &plugin, int index);

}  // namespace sim
