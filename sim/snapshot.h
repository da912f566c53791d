// A panel as the host would draw it now: background, lit overlay when shown, each icon's
// current image, each visible string's text in its box; hidden elements are left out. Bitmaps
// come from the panel generator's output, <asset_dir>/<plug-in>/<ID>.bmp (ID in hex).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <map>
#include <memory>

#include "assets/panelgen/raster.h"
#include "assets/panelgen/text.h"
#include "host/host.h"

namespace sim {

// What a panel's picture is made of at a moment, kept apart from the gauge (a replay keeps one
// for each moment the panel changed and draws any of them later).
struct ElementLook {
  int kind = 0;
  bool hidden = false;
  int resource_id = 0;
  int x = 0, y = 0;
  int index = 0;            // an icon's image
  uint32_t colour = 0;      // a string's
  int box_w = 0, box_h = 0;
  std::string font;
  int weight = 0;
  std::string text;
};
struct PanelLook {
  std::string plugin;
  std::vector<ElementLook> elements;
};
PanelLook look_of(const host::Gauge &gauge);
// Bitmaps and fonts read once for many pictures (a replay draws many looks of the same panels).
// Not for two drawings at once.
struct DrawCache {
  std::map<std::string, picture::Raster> bitmaps;
  std::map<std::string, std::unique_ptr<picture::Font>> fonts;
};
bool draw_look(const PanelLook &look, const std::string &asset_dir, picture::Raster *out, std::string *error,
               DrawCache *cache = nullptr);

// Draws the gauge; on a missing bitmap or font, returns false with the reason in *error.
bool draw_panel(const host::Gauge &gauge, const std::string &asset_dir, picture::Raster *out, std::string *error);

// What the picture depends on, as a string: two calls give the same string exactly when
// draw_panel would draw the same picture (the bitmaps on disk aside). Cheap enough to take
// every cycle, so a live view redraws a panel only when it changed.
std::string panel_look(const host::Gauge &gauge);

// The TrueType file standing in for a panel font face ("Courier New", "Quartz",
// "LTFeltpen Regular").
std::string substitute_font(const std::string &face, int weight);

}  // namespace sim
