/*
 * Keeps a picture as one vector of colours, row after row, and draws simple shapes straight into
 * it. Box shapes are first cut to the picture by clip, after which the loops can index the pixels
 * without checking each one. Outlines are built from filled boxes, and crosses mix their soft
 * edges in through blend. Drawing changes the picture in place, so later calls cover earlier ones,
 * while tinted and rgb leave it alone and return new data.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace picture {

// pixels_ is sized from the clamped members, which works because width_ and height_ are declared
// before it.
Raster::Raster(int width, int height, Colour background)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), background) {}

Colour Raster::at(int x, int y) const {
  if (!contains(x, y)) return {};
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Raster::set(int x, int y, Colour c) {
  if (contains(x, y)) pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Raster::blend(int x, int y, Colour c, int coverage) {
  if (!contains(x, y) || coverage <= 0) return;
  if (coverage >= 255) {
    set(x, y, c);
    return;
  }
  Colour &d = pixels_[static_cast<size_t>(y) * width_ + x];
  auto mix = [coverage](uint8_t under, uint8_t over) {
    // Adding 127 rounds to nearest: 20 over 10 at coverage 200 gives 4550 / 255 = 17.8, stored as
    // 18 where plain division would give 17.
    return static_cast<uint8_t>((under * (255 - coverage) + over * coverage + 127) / 255);
  };
  d = {mix(d.r, c.r), mix(d.g, c.g), mix(d.b, c.b)};
}

void Raster::fill(Colour c) { std::fill(pixels_.begin(), pixels_.end(), c); }

// A box {-5, 2, 20, 10} in a 10 x 8 picture becomes {0, 2, 10, 6}: the cut-off left part also
// shortens the width.
Box clip(Box box, int width, int height) {
  long x0 = std::max<long>(box.x, 0), y0 = std::max<long>(box.y, 0);
  long x1 = std::min<long>(static_cast<long>(box.x) + std::max(box.w, 0), width);
  long y1 = std::min<long>(static_cast<long>(box.y) + std::max(box.h, 0), height);
  if (x1 <= x0 || y1 <= y0) return {static_cast<int>(x0), static_cast<int>(y0), 0, 0};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

void Raster::fill_box(Box box, Colour c) {
  Box b = clip(box, width_, height_);
  for (int y = b.y; y < b.y + b.h; ++y)
    std::fill_n(pixels_.begin() + static_cast<size_t>(y) * width_ + b.x, b.w, c);
}

void Raster::outline(Box box, Colour c) {
  // Without this an empty box would still get edges, since each edge is one pixel thick whatever
  // the box's size.
  if (box.w <= 0 || box.h <= 0) return;
  fill_box({box.x, box.y, box.w, 1}, c);
  fill_box({box.x, box.y + box.h - 1, box.w, 1}, c);
  fill_box({box.x, box.y, 1, box.h}, c);
  fill_box({box.x + box.w - 1, box.y, 1, box.h}, c);
}

void Raster::cross(Box box, Colour c) {
  if (box.w <= 0 || box.h <= 0) return;
  // Stroke width grows with the box so a large cross reads as a flag, a small one stays fine.
  const double stroke = std::max(1.0, std::round(std::min(box.w, box.h) / 9.0));
  const double w = box.w, h = box.h, len = std::hypot(w, h);
  // Only the loop range is clipped; distances still use the full box, so a cross partly outside
  // the picture keeps its slope.
  Box b = clip(box, width_, height_);
  for (int y = b.y; y < b.y + b.h; ++y) {
    for (int x = b.x; x < b.x + b.w; ++x) {
      // Pixel centre in the box's own coordinates; distance to each corner-to-corner line.
      double px = x - box.x + 0.5, py = y - box.y + 0.5;
      double d1 = std::fabs(h * px - w * py) / len;
      double d2 = std::fabs(h * px + w * py - w * h) / len;
      // Taking the nearer diagonal blends each pixel once, so the crossing point is not mixed
      // twice.
      double d = std::min(d1, d2);
      // Coverage falls from 1 to 0 over one pixel at the stroke's edge: with stroke 1, a distance
      // of 0 gives 1, 0.5 gives 0.5, and 1 or more gives 0.
      double cover = std::clamp(stroke / 2 + 0.5 - d, 0.0, 1.0);
      blend(x, y, c, static_cast<int>(std::lround(cover * 255)));
    }
  }
}

void Raster::paste(const Raster &src, int x, int y) {
  Box b = clip({x, y, src.width_, src.height_}, width_, height_);
  for (int row = b.y; row < b.y + b.h; ++row)
    for (int col = b.x; col < b.x + b.w; ++col)
      pixels_[static_cast<size_t>(row) * width_ + col] = src.at(col - x, row - y);
}

Raster Raster::tinted(Colour light) const {
  Raster out = *this;
  // Light of 255 leaves a channel as it is and 0 makes it black; 51 under 160 becomes 32.
  auto mul = [](uint8_t v, uint8_t l) { return static_cast<uint8_t>((v * l + 127) / 255); };
  for (Colour &p : out.pixels_) p = {mul(p.r, light.r), mul(p.g, light.g), mul(p.b, light.b)};
  return out;
}

std::vector<uint8_t> Raster::rgb() const {
  std::vector<uint8_t> out;
  out.reserve(pixels_.size() * 3);
  for (Colour p : pixels_) {
    out.push_back(p.r);
    out.push_back(p.g);
    out.push_back(p.b);
  }
  return out;
}

}  // namespace picture
