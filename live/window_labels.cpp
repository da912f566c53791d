/*
 * Turns a window's ident into wording for a person by searching a small fixed table from the top,
 * with an empty string for an ident that has no row.
 */
#include "live/window_labels.h"

namespace live {

namespace {

struct WindowLabel {
  int ident;
  const char *label;
};

constexpr WindowLabel kLabels[] = {
    {24, "Overhead panel (the first officer's switches)"},
    {23500, "Upper overhead panel (the first officer's switches)"},
    {31500, "Radio panel (the first officer sets it)"},
    {32000, "Gear lever panel"},
    {37000, "Throttle quadrant (fuel control switches)"},
    {47000, "First officer's EFIS control panel"},
    {46000, "Cabin interphone (the cabin is calling)"},
    {26000, "Departure clearance printout"},
    {28000, "Fuel log printout"},
    {29000, "Loadsheet printout"},
    {34000, "Before-start page (the first officer's)"},
    {49000, "Maintenance message (after the ramp call)"},
    {50000, "Company message printout"},
};

}  // namespace

std::string window_label(int ident) {
  // Rows need no order by ident, but the first match wins, so a repeated ident would hide its
  // later row.
  for (const auto &l : kLabels)
    if (l.ident == ident) return l.label;
  return "";
}

}  // namespace live
