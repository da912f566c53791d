/*
 * Looks up the plain-language title of a panel's click spot in a fixed table. Plug-in and label
 * must both match exactly, so a label that is printed differently gets no title, with no error to
 * show it.
 */
#include "live/spot_titles.h"

namespace live {

namespace {

// Plain pointers to literals let the table be a compile-time constant.
struct SpotTitle {
  const char *plugin;
  const char *label;  // as sim/spot_labels.cpp prints it
  const char *title;
};

// A new row needs the label in the exact case it is printed in: "pin" matches, "PIN" does not.
constexpr SpotTitle kTitles[] = {
    {"deckbar", "FP", "Flight planning: opens the dispatch terminal"},
    {"deckbar", "O2", "Oxygen: opens the oxygen mask test"},
    {"deckbar", "PF", "Preflight checklist"},
    {"deckbar", "BS", "Before start checklist"},
    {"deckbar", "BTX", "Before taxi checklist"},
    {"deckbar", "BTO", "Before takeoff checklist"},
    {"deckbar", "T/AT", "Takeoff and after takeoff: the takeoff, its callouts and the flaps up"},
    {"deckbar", "PB", "Pushback: opens the ground crew interphone"},
    {"deckbar", "ES", "Engine start"},
    {"deckbar", "DB", "DB: opens the aircraft's panel window 38000 (no crew panel)"},
    {"deckbar", "CB", "Cruise brief: opens the cruise cabin panel"},
    {"deckbar", "AB", "AB: opens the aircraft's panel window 41000 (no crew panel)"},
    {"deckbar", "DS", "Descent checklist"},
    {"deckbar", "APP", "Approach checklist"},
    {"deckbar", "LDG", "Landing: flaps and gear, the landing checklist and the approach callouts"},
    {"deckbar", "FO", "First officer: opens the panel of orders to the first officer"},
    {"deckbar", "PA", "Passenger address: opens the captain's announcements"},
    {"deckbar", "SH", "Shutdown checklist"},
    {"deckbar", "FA", "FA: opens the aircraft's panel window 53000 (no crew panel)"},
    {"deckbar", "pin", "Pin switch: pins the bar on or off"},
    {"deckbar", "PM", "PM switch: the PM setting on or off"},
    {"deckbar", "lights", "Lights switch: the crew panels' lights on or off"},
};

}  // namespace

std::string spot_title(const std::string &plugin, const std::string &label) {
  // The std::string operands make these comparisons of text, not of pointers. The first matching
  // row wins, so a second row for the same pair would never be reached.
  for (const auto &t : kTitles)
    if (plugin == t.plugin && label == t.label) return t.title;
  return "";
}

}  // namespace live
