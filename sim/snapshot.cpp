/*
 * Takes a gauge's elements as they stand and paints them into a raster. look_of copies what the
 * picture needs out of the gauge, draw_look paints such a copy without needing the gauge, and
 * draw_panel runs one after the other. Painting follows list order, so a later element covers an
 * earlier one, and element 0 is the background the rest is pasted on. panel_look walks the gauge
 * on its own to build a string for spotting changes, so its rules for hiding elements and clamping
 * icon values have to match look_of's.
 */
#include "sim/snapshot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "assets/panelgen/bmp.h"
#include "assets/panelgen/text.h"

namespace sim {

namespace {

constexpr const char kFontDir[] = "/usr/share/fonts/truetype/dejavu/";

// The ID is written in capital hex without prefix or leading zeros: 0x1A0 gives 1A0.bmp.
std::string bitmap_path(const std::string &asset_dir, const std::string &plugin, int id) {
  char name[32];
  std::snprintf(name, sizeof name, "%X.bmp", static_cast<unsigned>(id));
  return asset_dir + "/" + plugin + "/" + name;
}

// The lowest byte comes first: 0x112233 gives 0x33, 0x22, 0x11.
picture::Colour colour_of(uint32_t bgr) {
  return {static_cast<uint8_t>(bgr & 0xFF), static_cast<uint8_t>((bgr >> 8) & 0xFF),
          static_cast<uint8_t>((bgr >> 16) & 0xFF)};
}

}  // namespace

// An unknown face falls back to DejaVu Sans, so a path always comes back; a file that isn't there
// shows up only when draw_look loads it.
std::string substitute_font(const std::string &face, int weight) {
  bool bold = weight >= 600;
  std::string file;
  if (face == "Courier New") file = bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
  else if (face == "Quartz") file = "DejaVuSansMono-Bold.ttf";  // a segment display face
  else if (face == "LTFeltpen Regular") file = "DejaVuSans-Oblique.ttf";  // handwriting
  else file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  return kFontDir + file;
}

PanelLook look_of(const host::Gauge &gauge) {
  PanelLook look;
  look.plugin = gauge.name();
  const auto &elements = gauge.elements();
  look.elements.reserve(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    const gauge::ElementHeader *e = elements[i];
    ElementLook l;
    l.kind = static_cast<int>(e->kind);
    // Element 0 is never marked hidden, whatever its flags, because draw_look needs it as the
    // background.
    l.hidden = i > 0 && (e->image_flags & gauge::kHidden) != 0;
    l.resource_id = static_cast<int>(e->resource_id);
    l.x = e->x;
    l.y = e->y;
    if (!l.hidden && e->kind == gauge::kIcon) {
      const auto *icon = reinterpret_cast<const gauge::Icon *>(e);
      // A count of 0 is taken as 1, which keeps the clamp's upper bound from falling below its
      // lower one. With 4 images, a value of 9 gives index 3.
      int count = static_cast<int>(std::max<uint32_t>(1, icon->image_count));
      l.index = std::clamp(static_cast<int>(icon->value), 0, count - 1);
    } else if (!l.hidden && e->kind == gauge::kString) {
      const auto *str = reinterpret_cast<const gauge::String *>(e);
      l.text = gauge.text(static_cast<int>(i));
      l.colour = str->colour;
      l.box_w = str->box_w;
      l.box_h = str->box_h;
      // strnlen stops at the end of the array, so a name that fills it without a terminator is
      // still read within bounds.
      l.font.assign(str->font, strnlen(str->font, sizeof str->font));
      l.weight = str->weight;
    }
    look.elements.push_back(std::move(l));
  }
  return look;
}

bool draw_look(const PanelLook &look, const std::string &asset_dir, picture::Raster *out, std::string *error,
               DrawCache *cache) {
  DrawCache own;
  DrawCache &c = cache ? *cache : own;
  auto &fonts = c.fonts;
  auto font = [&](const std::string &path) -> const picture::Font * {
    auto it = fonts.find(path);
    if (it != fonts.end()) return it->second.get();
    std::string why;
    auto f = picture::Font::load(path, &why);
    const picture::Font *p = f.get();
    // A failed load is stored as null, so the same file isn't tried again with this cache.
    fonts[path] = std::move(f);
    return p;
  };
  // Fills *r with a copy, because the caller paints over the background and the cached bitmap must
  // stay as read.
  auto bitmap = [&](int id, picture::Raster *r) {
    std::string path = bitmap_path(asset_dir, look.plugin, id);
    if (cache) {
      auto it = c.bitmaps.find(path);
      if (it != c.bitmaps.end()) {
        *r = it->second;
        return true;
      }
    }
    auto read = picture::read_bmp(path, error);
    if (!read) {
      if (error) *error = path + ": " + *error;
      return false;
    }
    if (cache) c.bitmaps[path] = *read;
    *r = std::move(*read);
    return true;
  };

  for (size_t i = 0; i < look.elements.size(); ++i) {
    const ElementLook &e = look.elements[i];
    if (i == 0) {
      // Loaded straight into *out, whose size then bounds the clipping of every string box below.
      if (!bitmap(e.resource_id, out)) return false;
      continue;
    }
    if (e.hidden) continue;
    switch (e.kind) {
      case gauge::kStaticImage:
      case gauge::kSlider: {
        picture::Raster r;
        if (!bitmap(e.resource_id, &r)) return false;
        out->paste(r, e.x, e.y);
        break;
      }
      case gauge::kIcon: {
        picture::Raster r;
        // An icon's images have consecutive IDs: resource 0x200 with index 3 reads 203.bmp.
        if (!bitmap(e.resource_id + e.index, &r)) return false;
        out->paste(r, e.x, e.y);
        break;
      }
      case gauge::kString: {
        if (e.text.empty() || e.box_w <= 0 || e.box_h <= 0) break;
        const picture::Font *f = font(substitute_font(e.font, e.weight));
        if (!f) {
          if (error) *error = "no font for \"" + e.font + "\" at " + substitute_font(e.font, e.weight);
          return false;
        }
        // Drawn into a copy of the box so nothing spills over its edges.
        picture::Box box = picture::clip({e.x, e.y, e.box_w, e.box_h}, out->width(), out->height());
        if (box.w <= 0 || box.h <= 0) break;
        picture::Raster cell(box.w, box.h);
        for (int y = 0; y < box.h; ++y)
          for (int x = 0; x < box.w; ++x) cell.set(x, y, out->at(box.x + x, box.y + y));
        // Boxes up to 12 high get text 2 taller than the box, larger ones nine tenths of it, and
        // never under 8: 12 gives 14, 20 gives 18, 4 gives 8.
        int height = std::max(8, e.box_h <= 12 ? e.box_h + 2 : e.box_h * 9 / 10);
        // Centred in the full box, then shifted by what clipping cut off the top. A box 20 high at
        // y -5, clipped to 0, gives (20 - 18) / 2 - 5 = -4.
        int top = (e.box_h - height) / 2 - (box.y - e.y);
        f->draw_line(cell, e.x - box.x + 1, top, height, colour_of(e.colour), e.text);
        out->paste(cell, box.x, box.y);
        break;
      }
      default: break;
    }
  }
  return true;
}

bool draw_panel(const host::Gauge &gauge, const std::string &asset_dir, picture::Raster *out, std::string *error) {
  return draw_look(look_of(gauge), asset_dir, out, error);
}

std::string panel_look(const host::Gauge &gauge) {
  std::string look;
  const auto &elements = gauge.elements();
  auto put = [&look](int64_t v) { look.append(reinterpret_cast<const char *>(&v), sizeof v); };
  for (size_t i = 0; i < elements.size(); ++i) {
    const gauge::ElementHeader *e = elements[i];
    bool hidden = i > 0 && (e->image_flags & gauge::kHidden) != 0;
    // A hidden element leaves only this marker, so changes to it while hidden don't alter the
    // string, but showing it does.
    put(hidden ? -1 : e->kind);
    if (hidden) continue;
    put(e->resource_id);
    put(e->x);
    put(e->y);
    if (e->kind == gauge::kIcon) {
      const auto *icon = reinterpret_cast<const gauge::Icon *>(e);
      int count = static_cast<int>(std::max<uint32_t>(1, icon->image_count));
      put(std::clamp(static_cast<int>(icon->value), 0, count - 1));
    } else if (e->kind == gauge::kString) {
      const auto *s = reinterpret_cast<const gauge::String *>(e);
      put(s->colour);
      put(s->box_w);
      put(s->box_h);
      look += gauge.text(static_cast<int>(i));
      // The text has no fixed length, so the terminator keeps its end apart from the next
      // element's bytes.
      look += '\0';
    }
  }
  return look;
}

}  // namespace sim
