// An RGB picture in memory and the few shapes the panel pictures are made of.
#pragma once

#include <cstdint>
#include <vector>

namespace picture {

struct Colour {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Colour &, const Colour &) = default;
};

// A rectangle in pixels: left, top, width, height.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

class Raster {
 public:
  Raster() = default;
  // A negative size counts as 0.
  Raster(int width, int height, Colour background = {});

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Outside the picture: black.
  Colour at(int x, int y) const;
  // Points outside the picture are ignored by every drawing call.
  void set(int x, int y, Colour c);
  // Mixes c over the pixel with coverage 0 (nothing) to 255 (all of c).
  void blend(int x, int y, Colour c, int coverage);

  void fill(Colour c);
  void fill_box(Box box, Colour c);
  // A one-pixel frame just inside the box.
  void outline(Box box, Colour c);
  // Both diagonals of the box, anti-aliased, thicker in larger boxes; clipped to the box.
  void cross(Box box, Colour c);
  // Copies src with its top-left corner at (x, y).
  void paste(const Raster &src, int x, int y);
  // Every pixel multiplied by the colour, channel by channel: the picture under coloured light.
  Raster tinted(Colour light) const;

  // Rows top to bottom, left to right.
  const std::vector<Colour> &pixels() const { return pixels_; }
  // The same as 3 bytes a pixel (r, g, b), rows top to bottom, no padding.
  std::vector<uint8_t> rgb() const;

  friend bool operator==(const Raster &, const Raster &) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Colour> pixels_;
};

// The part of the box that lies inside a width x height picture (w or h 0 when none).
Box clip(Box box, int width, int height);

}  // namespace picture
