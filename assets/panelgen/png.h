// PNG files, for pictures meant for people rather than for the simulator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

namespace picture {

// Best: each row's filter chosen by trying them all (the smallest file, for files kept).
// Quick: every row with the same filter, three to four times as fast for a file about half
// again as large (for pictures sent at once to a browser on the same machine).
enum class PngEffort { Best, Quick };
std::vector<uint8_t> encode_png(const Raster &raster, PngEffort effort = PngEffort::Best);
bool write_png(const std::string &path, const Raster &raster, std::string *error);

}  // namespace picture
