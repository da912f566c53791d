// What a panel's click spot does, for a person hovering it or reading the help: the control
// bar's buttons are printed as "BTX" or "AB"; their names say what they start or open.
#pragma once

#include <string>

namespace live {

// "Before taxi checklist" for deckbar's "BTX"; "" for a spot the table lacks.
std::string spot_title(const std::string &plugin, const std::string &label);

}  // namespace live
