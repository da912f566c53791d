// panelgen: draws the bitmaps of one panel description into a folder, one <ID>.bmp each.
//
//   panelgen [--font FILE.ttf] [--png] PLUGIN.panel OUTPUT_FOLDER
//
// --png also writes <ID>.png beside each bitmap, for looking at.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp.h"
#include "description.h"
#include "png.h"
#include "text.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: panelgen [--font FILE.ttf] [--png] PLUGIN.panel OUTPUT_FOLDER\n");
  return 2;
}

}  // namespace

// Returns 2 for a wrong command line and 1 for a failure while reading, loading or writing. The
// folder is made after the description and font have loaded, so a failure in either leaves no new
// folder behind.
int main(int argc, char **argv) {
  std::string font_path = picture::default_font_path();
  bool png = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--font") {
      // Steps onto the option's value, so the file name is not taken for one of the two positional
      // arguments.
      if (++i >= argc) return usage();
      font_path = argv[i];
    } else if (a == "--png") {
      png = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is one character long, so it counts as an argument and not as an unknown
      // option.
      return usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 2) return usage();
  const std::string &input = args[0], &folder = args[1];

  picture::Description description;
  try {
    description = picture::read_description(input);
  } catch (const picture::DescriptionError &e) {
    std::fprintf(stderr, "panelgen: %s\n", e.what());
    return 1;
  }

  std::string error;
  auto font = picture::Font::load(font_path, &error);
  if (!font) {
    std::fprintf(stderr, "panelgen: %s\n", error.c_str());
    return 1;
  }

  std::error_code ec;
  // A folder that already exists sets no error, so a second run can use the same one.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "panelgen: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  for (const picture::Picture &p : picture::render(description, *font)) {
    std::filesystem::path path = std::filesystem::path(folder) / picture::bitmap_file_name(p.id);
    // The order matters: the .bmp name is taken first, then replace_extension changes path itself
    // to .png. A failed bitmap skips its PNG.
    bool written = picture::write_bmp(path.string(), p.raster, &error) &&
                   (!png || picture::write_png(path.replace_extension(".png").string(), p.raster,
                                               &error));
    if (!written) {
      std::fprintf(stderr, "panelgen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
