// A panel description: the text file that says how each bitmap of a plug-in is drawn.
//
//   bitmap 0x1100 412 323 "what it shows"   starts a bitmap: id, width, height, description
//   fill #2b2f33                            the whole bitmap
//   box X Y W H #rrggbb ["LABEL"]           filled box, optional label centred in it
//   outline X Y W H #rrggbb                 one-pixel frame
//   text X Y W H #rrggbb "TEXT"             text centred in the box
//   cross X Y W H #rrggbb                   an X across the box
//   lit 0x1100 #ffe0a0                      this bitmap becomes a copy of an earlier one seen
//                                           under light of that colour
//
// One command a line; `#` starts a comment; coordinates are the bitmap's own pixels and every
// box lies inside its bitmap. Commands are drawn in order, so anything after `lit` is drawn
// over the lit copy.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "raster.h"

namespace picture {

class Font;

enum class Command { Fill, Box, Outline, Text, Cross, Lit };

struct Step {
  Command command = Command::Fill;
  int line = 0;
  Box box;
  Colour colour;
  std::string text;     // label of a box, text of a text
  uint32_t source = 0;  // bitmap a lit copy is made from
};

struct BitmapSpec {
  uint32_t id = 0;
  int width = 0;
  int height = 0;
  std::string description;
  int line = 0;
  std::vector<Step> steps;
};

struct Description {
  std::string file;
  std::vector<BitmapSpec> bitmaps;
};

// What is wrong with a description, and where: what() reads "file:line: reason".
class DescriptionError : public std::runtime_error {
 public:
  DescriptionError(std::string file, int line, std::string reason);
  const std::string &file() const { return file_; }
  int line() const { return line_; }
  const std::string &reason() const { return reason_; }

 private:
  std::string file_;
  int line_;
  std::string reason_;
};

// Both throw DescriptionError; a description that parses can always be drawn.
Description parse_description(std::string_view text, const std::string &file);
Description read_description(const std::string &path);

struct Picture {
  uint32_t id = 0;
  Raster raster;
};

// The bitmaps in the order they are described.
std::vector<Picture> render(const Description &description, const Font &font);

// The file a bitmap is written to: its id in upper-case hex without 0x (0x1100: "1100.bmp").
std::string bitmap_file_name(uint32_t id);

}  // namespace picture
