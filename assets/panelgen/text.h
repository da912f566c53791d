// Text drawn with a TrueType font: labels sized to fit their box, and plain lines of text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "raster.h"

namespace picture {

// The font the panel pictures use unless told otherwise.
const char *default_font_path();

class Font {
 public:
  // Reads and opens a TrueType file; on failure returns null and says why in *error.
  static std::unique_ptr<Font> load(const std::string &path, std::string *error);
  ~Font();
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;

  // Draws UTF-8 text centred in the box, as large as fits, broken at spaces onto up to four
  // lines when that lets it be larger. Nothing is drawn outside the box.
  void draw_fitted(Raster &raster, Box box, Colour colour, std::string_view text) const;

  // One line with its top-left corner at (x, y); pixel_height is the font's full line height.
  // Returns the width drawn.
  int draw_line(Raster &raster, int x, int y, int pixel_height, Colour colour,
                std::string_view text) const;
  int line_width(int pixel_height, std::string_view text) const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace picture
