// PNG files, for pictures meant for people rather than for the simulator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

namespace picture {

std::vector<uint8_t> encode_png(const Raster &raster);
bool write_png(const std::string &path, const Raster &raster, std::string *error);

}  // namespace picture
