/*
 * Turns UTF-8 strings into glyphs blended onto a raster, using one TrueType font held in memory.
 * Strings are decoded to code points first, then measured in the font's own units, and a scale
 * turns those units into pixels. Fitted text tries several line breakings, keeps the one that
 * allows the largest scale and centres it; plain lines take their scale from a given height. Both
 * end in the same glyph loop, which advances by the same metrics the measuring uses. A font has to
 * be loaded before anything can be drawn, and drawing does not change it.
 */
#include "text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include <stb_truetype.h>

#ifndef TARVOX_DEFAULT_FONT
// Used when the build does not define its own path.
#define TARVOX_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
#endif

namespace picture {

const char *default_font_path() { return TARVOX_DEFAULT_FONT; }

namespace {

// UTF-8 to code points; a byte that does not start a valid sequence stands for itself (Latin-1).
std::u32string decode(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char lead = s[i];
    // Gives the number of bytes that should follow. 0xC0, 0xC1 and 0xF5 upwards cannot start a
    // valid sequence, so they get 0, as ASCII does.
    const size_t extra = lead >= 0xF0 && lead < 0xF5 ? 3
                         : lead >= 0xE0 && lead < 0xF0 ? 2
                         : lead >= 0xC2 && lead < 0xE0 ? 1
                                                       : 0;
    // The mask drops the length bits: 0x1F, 0x0F or 0x07 for one, two or three following bytes.
    // For C3 A9 this leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t cp = lead & (0x3F >> extra);
    // The length check keeps a sequence cut off at the end of the string from reading past it.
    bool ok = extra > 0 && i + extra < s.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      const unsigned char next = s[i + k];
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (ok) {
      out.push_back(cp);
      i += extra + 1;
    } else {
      // ASCII also comes this way. Moving on by one byte lets the bytes after a broken lead be
      // decoded afresh.
      out.push_back(lead);
      i += 1;
    }
  }
  return out;
}

}  // namespace

struct Font::Impl {
  // info keeps a pointer into these bytes, so they must stay unchanged and in place as long as the
  // font is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, line_gap = 0;
  int cap_height = 0;

  // Width of a run in font units, kerning included.
  long width(std::u32string_view text) const {
    long w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info, static_cast<int>(text[i]), &advance, &bearing);
      w += advance;
      // Kerning belongs to a pair, so the last character adds none.
      if (i + 1 < text.size())
        w += stbtt_GetCodepointKernAdvance(&info, static_cast<int>(text[i]),
                                           static_cast<int>(text[i + 1]));
    }
    return w;
  }

  // Draws a run with its baseline at (x, baseline), x fractional; clipped to the box.
  void draw(Raster &raster, Box limit, double x, int baseline, float scale, Colour colour,
            std::u32string_view text) const {
    std::vector<unsigned char> glyph;
    for (size_t i = 0; i < text.size(); ++i) {
      int cp = static_cast<int>(text[i]);
      // Splits the pen position into a whole pixel and a fraction, 10.75 into 10 and 0.75. The
      // fraction goes into the glyph's rendering, so spacing is not rounded letter by letter.
      int ix = static_cast<int>(std::floor(x));
      float shift = static_cast<float>(x - ix);
      int x0, y0, x1, y1;
      stbtt_GetCodepointBitmapBoxSubpixel(&info, cp, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
      int gw = x1 - x0, gh = y1 - y0;
      // A space has no pixels but must still reach the advance below.
      if (gw > 0 && gh > 0) {
        glyph.assign(static_cast<size_t>(gw) * gh, 0);
        stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), gw, gh, gw, scale, scale, shift, 0,
                                          cp);
        for (int gy = 0; gy < gh; ++gy) {
          // y0 is counted downwards from the baseline, so it is negative for the parts above it.
          int py = baseline + y0 + gy;
          if (py < limit.y || py >= limit.y + limit.h) continue;
          for (int gx = 0; gx < gw; ++gx) {
            int px = ix + x0 + gx;
            if (px < limit.x || px >= limit.x + limit.w) continue;
            raster.blend(px, py, colour, glyph[static_cast<size_t>(gy) * gw + gx]);
          }
        }
      }
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info, cp, &advance, &bearing);
      x += advance * scale;
      if (i + 1 < text.size())
        x += scale * stbtt_GetCodepointKernAdvance(&info, cp, static_cast<int>(text[i + 1]));
    }
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::string &path, std::string *error) {
  auto impl = std::make_unique<Impl>();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open font " + path;
    return nullptr;
  }
  impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file gets -1 here, so the library is never handed a buffer with nothing in it.
  int offset = impl->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
    if (error) *error = path + " is not a TrueType font";
    return nullptr;
  }
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->line_gap);
  int x0, y0, x1, y1;
  // The top of a capital H serves as the cap height; a font without that outline gets seven tenths
  // of its ascent.
  if (stbtt_GetCodepointBox(&impl->info, 'H', &x0, &y0, &x1, &y1))
    impl->cap_height = y1;
  else
    impl->cap_height = impl->ascent * 7 / 10;
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

namespace {

// Runs of spaces, and spaces at either end, produce no empty words.
std::vector<std::u32string> split_words(const std::u32string &text) {
  std::vector<std::u32string> words;
  std::u32string word;
  for (char32_t c : text) {
    if (c == U' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

void Font::draw_fitted(Raster &raster, Box box, Colour colour, std::string_view utf8) const {
  const Impl &f = *impl_;
  const std::u32string text = decode(utf8);
  if (text.empty() || box.w <= 0 || box.h <= 0) return;
  const std::vector<std::u32string> words = split_words(text);
  if (words.empty()) return;

  // Room kept free around the text, so a label never touches its button's edge.
  const double room_w = std::max(1.0, box.w - std::max(2.0, box.w * 0.08));
  const double room_h = std::max(1.0, box.h - std::max(2.0, box.h * 0.2));
  // The descent is negative in font units, so subtracting it adds the depth below the baseline.
  const long line_units = f.ascent - f.descent;

  // For n lines: the narrowest greedy breaking of the words into at most n lines, found by
  // trying each candidate limit (the width of any run of consecutive words).
  auto lay_out = [&](size_t n, long limit) {
    std::vector<std::u32string> lines;
    std::u32string line;
    for (const auto &w : words) {
      std::u32string joined = line.empty() ? w : line + U" " + w;
      // The first word of a line is taken even when it is wider than the limit, so words are never
      // split.
      if (!line.empty() && f.width(joined) > limit) {
        lines.push_back(line);
        line = w;
      } else {
        line = joined;
      }
    }
    lines.push_back(line);
    // An empty result means the words need more than n lines at this limit.
    return lines.size() <= n ? lines : std::vector<std::u32string>{};
  };

  std::vector<std::u32string> best;
  double best_scale = 0;
  for (size_t n = 1; n <= std::min<size_t>(4, words.size()); ++n) {
    std::vector<long> limits;
    for (size_t a = 0; a < words.size(); ++a) {
      std::u32string run;
      for (size_t b = a; b < words.size(); ++b) {
        run = run.empty() ? words[b] : run + U" " + words[b];
        // Every possible line is such a run, so no other widths need trying; three words give six.
        limits.push_back(f.width(run));
      }
    }
    std::sort(limits.begin(), limits.end());
    for (long limit : limits) {
      auto lines = lay_out(n, limit);
      if (lines.empty()) continue;
      long widest = 0;
      // Measured afresh, because a single long word can be wider than the limit.
      for (const auto &l : lines) widest = std::max(widest, f.width(l));
      double scale = std::min(room_w / std::max(1L, widest),
                              room_h / (static_cast<double>(line_units) * lines.size()));
      // A further line has to earn its place: it must make the text clearly larger.
      if (scale > best_scale * (best.empty() ? 1.0 : 1.15)) {
        best_scale = scale;
        best = lines;
      }
      break;  // the smallest limit that fits n lines is the best layout for n
    }
  }
  if (best.empty()) return;

  const float scale = static_cast<float>(best_scale);
  const double line_px = line_units * best_scale;
  // Centre what the eye sees: from the first line's cap height to the last line's baseline.
  const double cap_px = f.cap_height * best_scale;
  const double block = cap_px + line_px * (best.size() - 1);
  double baseline = box.y + (box.h - block) / 2 + cap_px;
  for (const auto &line : best) {
    double x = box.x + (box.w - f.width(line) * best_scale) / 2;
    // Rounding happens only on the value passed on, so the error does not build up from line to
    // line.
    f.draw(raster, box, x, static_cast<int>(std::lround(baseline)), scale, colour, line);
    baseline += line_px;
  }
}

int Font::draw_line(Raster &raster, int x, int y, int pixel_height, Colour colour,
                    std::string_view utf8) const {
  const Impl &f = *impl_;
  std::u32string text = decode(utf8);
  float scale = stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(pixel_height));
  // y is the top of the line, so the baseline lies one scaled ascent below it.
  int baseline = y + static_cast<int>(std::lround(f.ascent * scale));
  f.draw(raster, {0, 0, raster.width(), raster.height()}, x, baseline, scale, colour, text);
  // This is the full advance width, even where the raster's edge cut the text off, and it matches
  // line_width for the same height and text.
  return static_cast<int>(std::lround(f.width(text) * scale));
}

int Font::line_width(int pixel_height, std::string_view utf8) const {
  const Impl &f = *impl_;
  float scale = stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(pixel_height));
  return static_cast<int>(std::lround(f.width(decode(utf8)) * scale));
}

}  // namespace picture
