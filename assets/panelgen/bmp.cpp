/*
 * Turns a Raster into the bytes of a bitmap file and back, and moves such bytes to and from disk.
 * encode_bmp and decode_bmp work on memory alone; write_bmp and read_bmp join them to write_file
 * and read_file. Numbers are put together byte by byte, lowest first, so the machine's own byte
 * order doesn't matter. Decoding checks each size against the length of the data before it reads
 * there, and failures come back as an empty or false result with the reason in *error.
 */
#include "bmp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace picture {

namespace {

// Sizes in bytes of the two headers; encode_bmp's pixels start right after them, at 54.
constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;
// Larger pictures than this are taken for a damaged file.
constexpr int32_t kMaxSide = 32768;

void put16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(v & 0xFF);
  out.push_back(v >> 8);
}
void put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}
uint32_t get16(const uint8_t *p) { return p[0] | (p[1] << 8); }
uint32_t get32(const uint8_t *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Returns false so that a bool function can fail in one statement. A null `error` drops the
// reason.
bool fail(std::string *error, const std::string &why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::vector<uint8_t> encode_bmp(const Raster &raster) {
  const uint32_t w = raster.width(), h = raster.height();
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, 15 + 3 = 18, and clearing
  // the low two bits gives 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint32_t image = stride * h;
  std::vector<uint8_t> out;
  out.reserve(kFileHeader + kInfoHeader + image);
  out.push_back('B');
  out.push_back('M');
  put32(out, kFileHeader + kInfoHeader + image);
  put32(out, 0);
  put32(out, kFileHeader + kInfoHeader);
  put32(out, kInfoHeader);
  put32(out, w);
  put32(out, h);  // positive: bottom row first
  put16(out, 1);  // planes
  put16(out, 24);
  put32(out, 0);  // uncompressed
  put32(out, image);
  put32(out, 2835);  // 72 dots per inch
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  // The test comes before the decrement, so an unsigned row still reaches 0 and stops: with h = 2
  // it visits 1, then 0.
  for (uint32_t row = h; row-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      Colour c = raster.at(static_cast<int>(x), static_cast<int>(row));
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::optional<Raster> decode_bmp(const uint8_t *data, size_t size, std::string *error) {
  // 30 bytes are enough for the offset and header size read next; the full header is checked once
  // its size is known.
  if (size < kFileHeader + 16 || data[0] != 'B' || data[1] != 'M') {
    fail(error, "not a BMP file");
    return std::nullopt;
  }
  const uint32_t offset = get32(data + 10);
  const uint32_t header = get32(data + 14);
  // The sum is made in 64 bits, as a header size near the 32-bit limit would wrap round and pass.
  if (header < kInfoHeader || kFileHeader + static_cast<uint64_t>(header) > size) {
    fail(error, "unsupported or truncated BMP header");
    return std::nullopt;
  }
  const uint8_t *info = data + kFileHeader;
  const int32_t width = static_cast<int32_t>(get32(info + 4));
  const int32_t signed_height = static_cast<int32_t>(get32(info + 8));
  const uint32_t bits = get16(info + 14);
  const uint32_t compression = get32(info + 16);
  uint32_t colours_used = get32(info + 32);
  const bool top_down = signed_height < 0;
  // A negative height marks a file stored top row first. It is widened before the sign is turned,
  // since the lowest 32-bit value has no positive twin.
  const int64_t height = top_down ? -static_cast<int64_t>(signed_height) : signed_height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    fail(error, "BMP size " + std::to_string(width) + "x" + std::to_string(height) +
                    " is out of range");
    return std::nullopt;
  }
  // Uncompressed, or 32-bit with the usual channel masks.
  bool masks_ok = compression == 0;
  // The three masks lie just past the 40-byte header, at 40, 44 and 48, hence at least 52 bytes.
  if (compression == 3 && bits == 32 && header >= 52) {
    masks_ok = get32(info + 40) == 0x00FF0000 && get32(info + 44) == 0x0000FF00 &&
               get32(info + 48) == 0x000000FF;
  }
  if (!masks_ok || (bits != 8 && bits != 24 && bits != 32)) {
    fail(error, "unsupported BMP format (" + std::to_string(bits) + " bits, compression " +
                    std::to_string(compression) + ")");
    return std::nullopt;
  }
  std::vector<Colour> palette;
  if (bits == 8) {
    // Zero means the full table; a count above 256 is cut, as an 8-bit index cannot reach further.
    if (colours_used == 0 || colours_used > 256) colours_used = 256;
    const uint64_t table = kFileHeader + static_cast<uint64_t>(header);
    if (table + 4ull * colours_used > size) {
      fail(error, "truncated BMP palette");
      return std::nullopt;
    }
    // Entries are four bytes, blue first; the fourth is ignored.
    for (uint32_t i = 0; i < colours_used; ++i) {
      const uint8_t *p = data + table + 4 * i;
      palette.push_back({p[2], p[1], p[0]});
    }
  }
  const uint64_t stride = (static_cast<uint64_t>(width) * bits / 8 + 3) & ~3ull;
  // The offset is tested first, so that size - offset cannot go below zero.
  if (offset > size || stride * height > size - offset) {
    fail(error, "truncated BMP pixel data");
    return std::nullopt;
  }
  Raster raster(width, static_cast<int>(height));
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t *p = data + offset + stride * row;
    // In a bottom-up file of 10 rows, row 0 of the data becomes y = 9.
    const int y = static_cast<int>(top_down ? row : height - 1 - row);
    for (int32_t x = 0; x < width; ++x) {
      Colour c;
      if (bits == 8) {
        uint8_t index = p[x];
        // An index past a short palette gives a default Colour instead of reading beyond it.
        c = index < palette.size() ? palette[index] : Colour{};
      } else {
        const uint8_t *q = p + static_cast<size_t>(x) * (bits / 8);
        c = {q[2], q[1], q[0]};
      }
      raster.set(x, y, c);
    }
  }
  return raster;
}

bool read_file(const std::string &path, std::vector<uint8_t> *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The bytes go to PATH.part, which is renamed over the path once it has closed without error. A
// failed write or rename removes the .part file and leaves an existing file at the path as it was.
bool write_file(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return fail(error, "cannot write " + path + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return fail(error, "cannot write " + path);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    return fail(error, "cannot write " + path + ": " + ec.message());
  }
  return true;
}

bool write_bmp(const std::string &path, const Raster &raster, std::string *error) {
  return write_file(path, encode_bmp(raster), error);
}

std::optional<Raster> read_bmp(const std::string &path, std::string *error) {
  std::vector<uint8_t> bytes;
  if (!read_file(path, &bytes)) {
    fail(error, "cannot read " + path);
    return std::nullopt;
  }
  std::string why;
  // decode_bmp knows no file name, so its reason is caught here and given the path in front.
  auto raster = decode_bmp(bytes.data(), bytes.size(), &why);
  if (!raster) fail(error, path + ": " + why);
  return raster;
}

}  // namespace picture
