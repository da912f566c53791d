#include "png.h"

#include <mutex>

#include <stb_image_write.h>

#include "bmp.h"

namespace picture {

namespace {
void append(void *context, void *data, int size) {
  auto *out = static_cast<std::vector<uint8_t> *>(context);
  auto *bytes = static_cast<const uint8_t *>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<uint8_t> encode_png(const Raster &raster, PngEffort effort) {
  std::vector<uint8_t> out;
  if (raster.width() == 0 || raster.height() == 0) return out;
  std::vector<uint8_t> rgb = raster.rgb();
  // The writer takes its filter from a global: one picture at a time sets it.
  static std::mutex mu;
  std::lock_guard<std::mutex> lk(mu);
  stbi_write_force_png_filter = effort == PngEffort::Quick ? 1 : -1;  // 1: each byte less its left neighbour
  if (!stbi_write_png_to_func(append, &out, raster.width(), raster.height(), 3, rgb.data(),
                              raster.width() * 3))
    out.clear();
  return out;
}

bool write_png(const std::string &path, const Raster &raster, std::string *error) {
  std::vector<uint8_t> bytes = encode_png(raster);
  if (bytes.empty()) {
    if (error) *error = "cannot encode an empty picture as PNG";
    return false;
  }
  return write_file(path, bytes, error);
}

}  // namespace picture
