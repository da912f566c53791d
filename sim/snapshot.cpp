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

std::string bitmap_path(const std::string &asset_dir, const std::string &plugin, int id) {
  char name[32];
  std::snprintf(name, sizeof name, "%X.bmp", static_cast<unsigned>(id));
  return asset_dir + "/" + plugin + "/" + name;
}

picture::Colour colour_of(uint32_t bgr) {
  return {static_cast<uint8_t>(bgr & 0xFF), static_cast<uint8_t>((bgr >> 8) & 0xFF),
          static_cast<uint8_t>((bgr >> 16) & 0xFF)};
}

}  // namespace

std::string substitute_font(const std::string &face, int weight) {
  bool bold = weight >= 600;
  std::string file;
  if (face == "Courier New") file = bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
  else if (face == "Quartz") file = "DejaVuSansMono-Bold.ttf";  // a segment display face
  else if (face == "LTFeltpen Regular") file = "DejaVuSans-Oblique.ttf";  // handwriting
  else file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  return kFontDir + file;
}

bool draw_panel(const host::Gauge &gauge, const std::string &asset_dir, picture::Raster *out, std::string *error) {
  std::map<std::string, std::unique_ptr<picture::Font>> fonts;
  auto font = [&](const std::string &path) -> const picture::Font * {
    auto it = fonts.find(path);
    if (it != fonts.end()) return it->second.get();
    std::string why;
    auto f = picture::Font::load(path, &why);
    const picture::Font *p = f.get();
    fonts[path] = std::move(f);
    return p;
  };
  auto bitmap = [&](int id, picture::Raster *r) {
    std::string path = bitmap_path(asset_dir, gauge.name(), id);
    auto read = picture::read_bmp(path, error);
    if (!read) {
      if (error) *error = path + ": " + *error;
      return false;
    }
    *r = std::move(*read);
    return true;
  };

  const auto &elements = gauge.elements();
  for (size_t i = 0; i < elements.size(); ++i) {
    const gauge::ElementHeader *e = elements[i];
    bool hidden = (e->image_flags & gauge::kHidden) != 0;
    if (i == 0) {
      if (!bitmap(e->resource_id, out)) return false;
      continue;
    }
    if (hidden) continue;
    switch (e->kind) {
      case gauge::kStaticImage:
      case gauge::kSlider: {
        picture::Raster r;
        if (!bitmap(e->resource_id, &r)) return false;
        out->paste(r, e->x, e->y);
        break;
      }
      case gauge::kIcon: {
        const auto *icon = reinterpret_cast<const gauge::Icon *>(e);
        int count = static_cast<int>(std::max<uint32_t>(1, icon->image_count));
        int index = std::clamp(static_cast<int>(icon->value), 0, count - 1);
        picture::Raster r;
        if (!bitmap(e->resource_id + index, &r)) return false;
        out->paste(r, e->x, e->y);
        break;
      }
      case gauge::kString: {
        int idx = static_cast<int>(i);
        std::string text = gauge.text(idx);
        const auto *s = reinterpret_cast<const gauge::String *>(e);
        if (text.empty() || s->box_w <= 0 || s->box_h <= 0) break;
        std::string face(s->font, strnlen(s->font, sizeof s->font));
        const picture::Font *f = font(substitute_font(face, s->weight));
        if (!f) {
          if (error) *error = "no font for \"" + face + "\" at " + substitute_font(face, s->weight);
          return false;
        }
        // Drawn into a copy of the box so nothing spills over its edges.
        picture::Box box = picture::clip({e->x, e->y, s->box_w, s->box_h}, out->width(), out->height());
        if (box.w <= 0 || box.h <= 0) break;
        picture::Raster cell(box.w, box.h);
        for (int y = 0; y < box.h; ++y)
          for (int x = 0; x < box.w; ++x) cell.set(x, y, out->at(box.x + x, box.y + y));
        int height = std::max(8, s->box_h <= 12 ? s->box_h + 2 : s->box_h * 9 / 10);
        int top = (s->box_h - height) / 2 - (box.y - e->y);
        f->draw_line(cell, e->x - box.x + 1, top, height, colour_of(s->colour), text);
        out->paste(cell, box.x, box.y);
        break;
      }
      default: break;
    }
  }
  return true;
}

std::string panel_look(const host::Gauge &gauge) {
  std::string look;
  const auto &elements = gauge.elements();
  auto put = [&look](int64_t v) { look.append(reinterpret_cast<const char *>(&v), sizeof v); };
  for (size_t i = 0; i < elements.size(); ++i) {
    const gauge::ElementHeader *e = elements[i];
    bool hidden = i > 0 && (e->image_flags & gauge::kHidden) != 0;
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
      look += '\0';
    }
  }
  return look;
}

}  // namespace sim
