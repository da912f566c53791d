// Windows bitmap files: written as 24-bit uncompressed, bottom row first, as the simulator's
// resources are; read back from 8-, 24- and 32-bit uncompressed files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "raster.h"

namespace picture {

std::vector<uint8_t> encode_bmp(const Raster &raster);
// Writes through a temporary file so a reader never sees half a picture.
bool write_bmp(const std::string &path, const Raster &raster, std::string *error);

// On failure: nothing, and the reason in *error.
std::optional<Raster> decode_bmp(const uint8_t *data, size_t size, std::string *error);
std::optional<Raster> read_bmp(const std::string &path, std::string *error);

// Reads a whole file; false when it cannot.
bool read_file(const std::string &path, std::vector<uint8_t> *out);
// Writes a whole file through a temporary one beside it.
bool write_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error);

}  // namespace picture
