// The panel description reader on any text: a description that can be drawn, or a
// DescriptionError naming the file and line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/panelgen/description.h"

// Checks each bitmap against only itself and those before it; an exception of another type escapes
// the catch and so fails the run too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  try {
    picture::Description d = picture::parse_description(text, "fuzz.txt");
    for (size_t i = 0; i < d.bitmaps.size(); ++i) {
      const picture::BitmapSpec &b = d.bitmaps[i];
      if (b.width < 1 || b.height < 1 || b.width > 4096 || b.height > 4096) abort();
      for (const picture::Step &s : b.steps) {
        if (s.command == picture::Command::Lit) {
          bool earlier = false;
          // Starting from bitmap i itself would let a bitmap be lit from its own unfinished
          // picture, so j stops short of i.
          for (size_t j = 0; j < i; ++j) earlier |= d.bitmaps[j].id == s.source;
          if (!earlier) abort();
          continue;
        }
        if (s.command == picture::Command::Fill) continue;
        const picture::Box &x = s.box;
        if (x.x < 0 || x.y < 0 || x.w < 0 || x.h < 0) abort();
        // Touching the edge is allowed: in a width of 100, x 60 with w 40 passes and w 41 aborts.
        if (static_cast<long>(x.x) + x.w > b.width || static_cast<long>(x.y) + x.h > b.height)
          abort();
      }
    }
  } catch (const picture::DescriptionError &e) {
    if (e.file() != "fuzz.txt" || e.line() < 0) abort();
  }
  return 0;
}
