// The panel picture generator: the description parser and its errors, the drawing, the lit
// copies, the bitmap files, the oxygen mask panel and the panelgen program itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/panelgen/bmp.h"
#include "assets/panelgen/description.h"
#include "assets/panelgen/png.h"
#include "assets/panelgen/text.h"
#include "tests/support/harness.h"

namespace {

using picture::Box;
using picture::Colour;
using picture::Raster;

// The lambda initialises a function-local static, so the font file is read on the first call and
// later calls get the same object. The reference stays good for the rest of the test run, so
// callers may keep it.
const picture::Font &font() {
  static std::unique_ptr<picture::Font> f = [] {
    std::string error;
    auto loaded = picture::Font::load(picture::default_font_path(), &error);
    if (!loaded) ADD_FAILURE() << error;
    return loaded;
  }();
  return *f;
}

// Parsing and rendering in one step. "t.panel" is just the name that errors would carry; no such
// file is opened. A mistake in a test's own description leaves as a DescriptionError, which gtest
// reports as a failure of that test.
std::vector<picture::Picture> draw(const std::string &text) {
  return picture::render(picture::parse_description(text, "t.panel"), font());
}

// The result is a reference into the vector, so the vector has to outlive it: keep the pictures in
// a variable and don't pass a temporary. An id that is not there records a failure and yields a
// static empty raster, since ADD_FAILURE does not leave the function and something must still be
// returned.
const Raster &find(const std::vector<picture::Picture> &pictures, uint32_t id) {
  for (const auto &p : pictures)
    if (p.id == id) return p.raster;
  static Raster none;
  ADD_FAILURE() << "no bitmap " << id;
  return none;
}

// Colours are compared as text so that a failed check prints #rrggbb values that can be set beside
// the description.
std::string describe(Colour c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// ---- parsing ----

struct BadCase {
  const char *text;
  // Counted from 1, with blank and comment lines included. A fault of the whole text is put on its
  // last line: "# nothing\n\n" gives 2 and the empty text gives 1.
  int line;
  const char *reason;  // part of the reason
};

TEST(PanelDescription, ErrorsNameTheLineAndTheReason) {
  // Where a limit is tested, the values sit just past it: on the 4x4 bitmap, x 1 plus width 4
  // reaches 5. Ids are compared by value and not by spelling, so "bitmap 16" clashes with "bitmap
  // 0x10". A lit source has to be described on an earlier line, which is why describing 0x12 on
  // the line after is still an error.
  const BadCase cases[] = {
      {"box 0 0 1 1 #000000", 1, "'box' comes before any bitmap"},
      {"bitmap 0x10 4 4\nfrob 1", 2, "unknown command 'frob'"},
      {"bitmap 0x10 4 4\n\n# comment\nbox 1 0 4 1 #000000", 4, "reaches past the 4x4 bitmap"},
      {"bitmap 0x10 4 4\nbox 0 1 1 4 #000000", 2, "reaches past"},
      {"bitmap 0x10 4 4\nbox 0 0 0 2 #000000", 2, "no area"},
      {"bitmap 0x10 4 4\nbox 0 0 2 2 #00000", 2, "'box' takes 5 or 6 arguments, not 4"},
      {"bitmap 0x10 4 4\nfill", 2, "'fill' takes 1 argument, not 0: fill #rrggbb"},
      {"bitmap 0x10 4 4\nfill red", 2, "'red' is not a colour"},
      {"bitmap 0x10 4 4\nbox 0 0 a 2 #000000", 2, "width 'a' is not a whole number"},
      {"bitmap 0x10 4 4\nbox -1 0 2 2 #000000", 2, "x '-1' is not a whole number"},
      {"bitmap 0x10 4 4\ntext 0 0 2 2 #000000 \"open", 2, "no closing quote"},
      {"bitmap 0x10 4 4\ntext 0 0 2 2 #000000 TEXT", 2, "must be in double quotes"},
      {"bitmap 0x10 4 4\ntext 0 0 2 2 #000000", 2, "'text' takes 6 arguments, not 5"},
      {"bitmap 0x10 4 4\nbox 0 0 2 2 #000000 \"A\" \"B\"", 2, "not 7"},
      {"bitmap 0x10 4 4\noutline 0 0 2 2 #000000 \"A\"", 2, "'outline' takes 5 arguments"},
      {"bitmap 0x10 4 4\nbitmap 0x10 4 4", 2, "bitmap 0x10 is already described on line 1"},
      {"bitmap 0x10 4 4\nbitmap 16 4 4", 2, "already described on line 1"},
      {"bitmap 0x10 0 4", 1, "bitmap size 0x4"},
      {"bitmap 0x10 4 5000", 1, "bitmap size 4x5000"},
      {"bitmap 0x10000 4 4", 1, "outside 0x1 to 0xFFFF"},
      {"bitmap 0x0 4 4", 1, "outside 0x1 to 0xFFFF"},
      {"bitmap 0x1g 4 4", 1, "'0x1g' is not a bitmap id"},
      {"bitmap 0x10 4", 1, "'bitmap' takes 3 or 4 arguments"},
      {"bitmap 0x10 4 4\nbitmap 0x11 4 4\nlit 0x12 #ffffff", 3,
       "0x12, which is not described before this line"},
      {"bitmap 0x11 4 4\nlit 0x12 #ffffff\nbitmap 0x12 4 4", 2, "not described before"},
      {"bitmap 0x10 4 4\nbitmap 0x11 5 4\nlit 0x10 #ffffff", 3,
       "lit copies bitmap 0x10 of 4x4 into 0x11 of 5x4"},
      {"bitmap 0x10 4 4\nlit 0x10 #ffffff", 2, "cannot be a lit copy of itself"},
      {"\"bitmap\" 0x10 4 4", 1, "must start with a command"},
      {"# nothing\n\n", 2, "describes no bitmap"},
      {"", 1, "describes no bitmap"},
  };
  // The checks inside are EXPECTs, so one bad row does not hide the rows after it.
  for (const BadCase &c : cases) {
    SCOPED_TRACE(c.text);
    try {
      picture::parse_description(c.text, "panels/t.panel");
      // Reached when the parser takes a text it should refuse.
      ADD_FAILURE() << "accepted";
    } catch (const picture::DescriptionError &e) {
      EXPECT_EQ(e.file(), "panels/t.panel");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
      // The full message has the file:line: reason form, put together here from the parts checked
      // above, so the accessors and what() cannot drift apart.
      EXPECT_EQ(std::string(e.what()),
                "panels/t.panel:" + std::to_string(c.line) + ": " + e.reason());
    }
  }
}

// One text mixes what the parser has to cope with: CRLF and LF endings, a leading tab, a # inside
// quotes and one after them, escaped quotes, mixed-case hex digits, and ids in hex and in decimal.
TEST(PanelDescription, ReadsCommandsCommentsAndQuotedTexts) {
  auto d = picture::parse_description(
      "# a panel\r\n"
      "bitmap 0x1100 20 10 \"box # not a comment\"   # a comment\r\n"
      "\tfill #102030   # grey\r\n"
      "box 1 2 3 4 #A0b0C0 \"SAY \\\"HI\\\"\"\n"
      "text 0 0 20 10 #ffffff \"#1\"\n"
      "bitmap 4353 20 10\n"
      "lit 0x1100 #ffe0a0\n",
      "t.panel");
  ASSERT_EQ(d.bitmaps.size(), 2u);
  const auto &b = d.bitmaps[0];
  EXPECT_EQ(b.id, 0x1100u);
  EXPECT_EQ(b.width, 20);
  EXPECT_EQ(b.height, 10);
  EXPECT_EQ(b.description, "box # not a comment");
  EXPECT_EQ(b.line, 2);
  ASSERT_EQ(b.steps.size(), 3u);
  EXPECT_EQ(b.steps[0].command, picture::Command::Fill);
  EXPECT_EQ(b.steps[0].colour, (Colour{0x10, 0x20, 0x30}));
  EXPECT_EQ(b.steps[1].command, picture::Command::Box);
  EXPECT_EQ(b.steps[1].colour, (Colour{0xA0, 0xB0, 0xC0}));
  // The backslashes are gone: the step holds the text to draw, not its source form.
  EXPECT_EQ(b.steps[1].text, "SAY \"HI\"");
  EXPECT_EQ(b.steps[1].box.x, 1);
  EXPECT_EQ(b.steps[1].box.h, 4);
  EXPECT_EQ(b.steps[1].line, 4);
  EXPECT_EQ(b.steps[2].text, "#1");
  // 4353 in decimal is 0x1101, so this is a second bitmap and not a clash with 0x1100.
  EXPECT_EQ(d.bitmaps[1].id, 0x1101u);
  EXPECT_EQ(d.bitmaps[1].steps[0].source, 0x1100u);
}

// The name is the id in hex without 0x and without leading zeros: 0x20 gives "20.bmp", not
// "0020.bmp".
TEST(PanelDescription, FileNamesAreUpperCaseHexIds) {
  EXPECT_EQ(picture::bitmap_file_name(0x1100), "1100.bmp");
  EXPECT_EQ(picture::bitmap_file_name(0x15ab), "15AB.bmp");
  EXPECT_EQ(picture::bitmap_file_name(0x20), "20.bmp");
}

// ---- drawing ----

TEST(PanelDrawing, ShapesLandOnTheirPixels) {
  auto pics = draw(
      "bitmap 0x1100 20 10\n"
      "fill #102030\n"
      "box 2 2 4 4 #ff0000\n"
      "outline 10 0 10 10 #00ff00\n");
  ASSERT_EQ(pics.size(), 1u);
  const Raster &r = pics[0].raster;
  ASSERT_EQ(r.width(), 20);
  ASSERT_EQ(r.height(), 10);
  const Colour bg{0x10, 0x20, 0x30}, red{0xff, 0, 0}, green{0, 0xff, 0};
  // A box of 4 from x 2 covers 2 to 5, so 5,5 is red and 6,5 is background. The outline from x 10,
  // 10 wide, covers 10 to 19 and is one pixel thick: 10,0 and 19,9 are green, while 11,1 and 18,8
  // just inside it are not.
  struct Probe {
    int x, y;
    Colour want;
  } probes[] = {{0, 0, bg},     {2, 2, red},    {5, 5, red},     {6, 5, bg},     {1, 2, bg},
                {10, 0, green}, {19, 9, green}, {10, 5, green},  {15, 0, green}, {15, 5, bg},
                {11, 1, bg},    {18, 8, bg},    {9, 5, bg}};
  for (const Probe &p : probes)
    EXPECT_EQ(describe(r.at(p.x, p.y)), describe(p.want)) << p.x << "," << p.y;
}

TEST(PanelDrawing, CrossRunsCornerToCornerInsideItsBox) {
  auto pics = draw(
      "bitmap 0x10 40 30\n"
      "fill #000000\n"
      "cross 4 3 30 20 #ffffff\n");
  // The box covers x 4 to 33 and y 3 to 22, which gives the corner pixels below. The thresholds
  // leave room for strokes whose edge pixels are blended with the background; the places between
  // the arms must be exactly black.
  const Raster &r = pics[0].raster;
  EXPECT_GT(r.at(4 + 15, 3 + 10).r, 200);   // the middle
  EXPECT_GT(r.at(4, 3).r, 100);             // a corner
  EXPECT_GT(r.at(33, 22).r, 100);           // the opposite corner
  EXPECT_GT(r.at(33, 3).r, 100);            // the other diagonal
  EXPECT_EQ(r.at(4 + 15, 4).r, 0);          // top middle: between the arms
  EXPECT_EQ(r.at(5, 3 + 10).r, 0);          // left middle
  // Scans the whole bitmap for a stroke that spills over its box. ASSERT stops at the first such
  // pixel instead of printing hundreds.
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      if (x < 4 || x >= 34 || y < 3 || y >= 23) {
        ASSERT_EQ(r.at(x, y).r, 0) << "outside the box at " << x << "," << y;
      }
    }
  }
}

// Pixels of the bitmap that differ from the background, and whether any lies outside the box.
struct Ink {
  // Counts every pixel that is not exactly the background, so faint edge pixels of a glyph count
  // here too.
  int inside = 0;
  int outside = 0;
  int full = 0;  // pixels drawn in the text colour itself
};
// The box is half-open: x 10 with w 40 takes 10 to 49. The whole raster is walked, so ink that
// strays anywhere is found. A pixel in the exact text colour is counted in full as well as in
// inside or outside.
Ink ink(const Raster &r, Colour bg, Colour fg, Box box) {
  Ink k;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) {
      Colour c = r.at(x, y);
      if (c == bg) continue;
      bool in = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
      (in ? k.inside : k.outside)++;
      if (c == fg) k.full++;
    }
  return k;
}

TEST(PanelDrawing, TextFitsItsBox) {
  // The boxes range from one wide line to a tall square and to a long sentence that needs several
  // lines. "Flügel" brings in a character outside ASCII, and the box of "100%" is the whole
  // bitmap.
  struct Case {
    const char *text;
    Box box;
  } cases[] = {
      {"FLOW", {10, 5, 40, 12}},
      {"RESET / TEST", {3, 3, 30, 30}},
      {"SQUEEZE RED LEVERS AND PULL THE MASK OUT OF ITS BOX", {20, 4, 60, 40}},
      {"100%", {0, 0, 100, 48}},
      {"Flügel", {50, 20, 45, 25}},
  };
  const Colour bg{0x20, 0x20, 0x20}, fg{0xff, 0xff, 0xff};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    char line[256];
    // The label goes in through %s, so the percent sign of "100%" is not taken as a format. None
    // of the labels holds a quote or a backslash, which would need escaping in the description.
    std::snprintf(line, sizeof line, "text %d %d %d %d #ffffff \"%s\"", c.box.x, c.box.y, c.box.w,
                  c.box.h, c.text);
    auto pics = draw(std::string("bitmap 0x10 100 48\nfill #202020\n") + line);
    Ink k = ink(pics[0].raster, bg, fg, c.box);
    EXPECT_EQ(k.outside, 0);
    EXPECT_GT(k.full, 4);                         // solid strokes, not just a faint smear
    // The least amount of ink grows with the box: 12 pixels for the 40x12 box of "FLOW", 60 for
    // the 60x40 box.
    EXPECT_GT(k.inside, c.box.w * c.box.h / 40);  // and large enough to read
  }
}

TEST(PanelDrawing, ALongLabelBreaksOntoLinesRatherThanShrinking) {
  // Narrow, tall box: one line would be tiny; two or more fill far more of it.
  auto one = draw("bitmap 0x10 60 60\nfill #000000\ntext 0 0 60 60 #ffffff \"OXYGENMASKTEST\"");
  // The same 14 letters, now with spaces. Breaking at the spaces is the one thing that can make
  // room for larger letters, so the difference in ink measures the line breaking.
  auto many = draw("bitmap 0x10 60 60\nfill #000000\ntext 0 0 60 60 #ffffff \"OXYGEN MASK TEST\"");
  Ink a = ink(one[0].raster, {}, {255, 255, 255}, {0, 0, 60, 60});
  Ink b = ink(many[0].raster, {}, {255, 255, 255}, {0, 0, 60, 60});
  EXPECT_GT(b.inside, 2 * a.inside);
}

TEST(PanelDrawing, BoxLabelsStandOutFromTheirBox) {
  auto pics = draw(
      "bitmap 0x10 80 30\nfill #000000\n"
      "box 0 0 40 30 #f0f0f0 \"N\"\n"
      "box 40 0 40 30 #202020 \"N\"\n");
  const Raster &r = pics[0].raster;
  // The description gives no label colour: the generator picks a near-black or a near-white one to
  // suit the box. ink() walks the whole raster, so the other box lands in outside; just full is
  // checked here, as it needs the exact label colour.
  Ink light = ink(r, {0xf0, 0xf0, 0xf0}, {0x14, 0x14, 0x14}, {0, 0, 40, 30});
  Ink dark = ink(r, {0x20, 0x20, 0x20}, {0xf4, 0xf4, 0xf4}, {40, 0, 40, 30});
  EXPECT_GT(light.full, 10);  // dark ink on the light box
  EXPECT_GT(dark.full, 10);   // light ink on the dark box
}

TEST(PanelDrawing, LitCopyIsTheSourceUnderColouredLightWithLaterStepsOnTop) {
  auto pics = draw(
      "bitmap 0x1100 4 4\n"
      "fill #804020\n"
      "box 3 3 1 1 #ffffff\n"
      "bitmap 0x1400 4 4\n"
      "lit 0x1100 #ff8000\n"
      "box 0 0 1 1 #123456\n");
  // The second bitmap has no fill of its own, so everything in it but the pixel at 0,0 comes from
  // the lit step. That makes the probes below a direct check of the tinting, channel by channel.
  ASSERT_EQ(pics.size(), 2u);
  const Raster &plain = find(pics, 0x1100), &lit = find(pics, 0x1400);
  EXPECT_EQ(describe(plain.at(1, 1)), "#804020");
  EXPECT_EQ(describe(lit.at(1, 1)), "#802000");  // 0x80*1, 0x40*0x80/0xff, 0x20*0
  EXPECT_EQ(describe(lit.at(3, 3)), "#ff8000");  // white takes the light's own colour
  EXPECT_EQ(describe(lit.at(0, 0)), "#123456");  // drawn over the lit copy
  EXPECT_EQ(describe(plain.at(0, 0)), "#804020");  // and not into the source
}

// ---- files ----

TEST(BitmapFile, WritesBottomRowFirstInPaddedRowsAndReadsBack) {
  // Different numbers in each set pixel and channel make a swapped row, column or channel show up
  // as a wrong byte.
  Raster r(3, 2, {});
  r.set(0, 0, {1, 2, 3});
  r.set(2, 0, {4, 5, 6});
  r.set(0, 1, {7, 8, 9});
  r.set(2, 1, {10, 11, 12});
  std::vector<uint8_t> bmp = picture::encode_bmp(r);
  const size_t stride = 12;  // 9 bytes of pixels, padded to 4
  // 54 is the 14-byte file header plus the 40-byte info header; with two rows of 12 the file is 78
  // bytes. The fields below are little-endian and their values fit in one byte, so checking the
  // low byte is enough.
  ASSERT_EQ(bmp.size(), 54 + 2 * stride);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[2], 54 + 2 * stride);  // file size
  EXPECT_EQ(bmp[10], 54);              // pixel data offset
  EXPECT_EQ(bmp[18], 3);               // width
  EXPECT_EQ(bmp[22], 2);               // height, positive: bottom-up
  EXPECT_EQ(bmp[28], 24);              // bits per pixel
  // First stored row is the bottom one, blue first.
  EXPECT_EQ(bmp[54 + 0], 9);
  EXPECT_EQ(bmp[54 + 1], 8);
  EXPECT_EQ(bmp[54 + 2], 7);
  // The blue byte of the third pixel in the bottom row: 54 + 2 * 3. The last check reads the red
  // byte of the third pixel in the top row, at 8 within its row.
  EXPECT_EQ(bmp[54 + 6], 12);
  EXPECT_EQ(bmp[54 + stride + 0], 3);
  EXPECT_EQ(bmp[54 + stride + 8], 4);

  std::string error;
  auto back = picture::decode_bmp(bmp.data(), bmp.size(), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(*back == r);

  // The same picture once more by way of the disk, which adds the file writing and reading to what
  // the in-memory round trip covered.
  std::string path = testing_support::temp_dir() + "/x.bmp";
  ASSERT_TRUE(picture::write_bmp(path, r, &error)) << error;
  auto read = picture::read_bmp(path, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_TRUE(*read == r);
}

TEST(BitmapFile, ReadsTopDown32BitFiles) {
  // 2x2, 32 bits a pixel, negative height: first stored row is the top one.
  std::vector<uint8_t> f(54 + 16, 0);
  f[0] = 'B';
  f[1] = 'M';
  f[10] = 54;
  f[14] = 40;
  f[18] = 2;
  f[22] = 0xFE;  // -2
  f[23] = f[24] = f[25] = 0xFF;
  f[26] = 1;
  f[28] = 32;
  // Stored as blue, green, red and a fourth byte that does not reach the colour. Two pixels of 4
  // bytes fill a row of 8, so there is no padding.
  const uint8_t px[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  std::copy(px, px + 16, f.begin() + 54);
  std::string error;
  auto r = picture::decode_bmp(f.data(), f.size(), &error);
  ASSERT_TRUE(r) << error;
  // Bytes 1, 2, 3 are blue, green, red, hence #030201. The last stored pixel is at 1,1 because the
  // rows run downwards.
  EXPECT_EQ(describe(r->at(0, 0)), "#030201");
  EXPECT_EQ(describe(r->at(1, 1)), "#0c0b0a");
}

TEST(BitmapFile, RefusesDamagedFiles) {
  // A 5x4 picture has rows of 15 bytes padded to 16, so the good file is 54 + 64 = 118 bytes and
  // losing a single byte already cuts into the pixels.
  Raster r(5, 4, {9, 9, 9});
  const std::vector<uint8_t> good = picture::encode_bmp(r);
  struct Damage {
    const char *what;
    // Changing one byte is enough: 0x40 at 11, the second byte of the pixel offset, turns 54 into
    // 0x4036, far past the end, and 0x7F at 25, the top byte of the height, makes 4 into
    // 0x7F000004.
    size_t at;  // byte changed, or the length cut to when value < 0
    int value;
    const char *reason;
  } cases[] = {
      {"cut short", good.size() - 1, -1, "truncated"},
      {"header only", 40, -1, "truncated BMP header"},
      {"not BM", 0, 'X', "not a BMP"},
      {"pixel offset past the end", 11, 0x40, "truncated"},
      {"compressed", 30, 1, "unsupported"},
      {"16 bits", 28, 16, "unsupported"},
      {"zero width", 18, 0, "out of range"},
      {"huge height", 25, 0x7F, "out of range"},
  };
  for (const Damage &d : cases) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> f = good;
    if (d.value < 0)
      f.resize(d.at);
    else
      f[d.at] = static_cast<uint8_t>(d.value);
    std::string error;
    EXPECT_FALSE(picture::decode_bmp(f.data(), f.size(), &error));
    EXPECT_NE(error.find(d.reason), std::string::npos) << error;
  }
}

TEST(PngFile, EncodesAPngStream) {
  Raster r(7, 3, {1, 2, 3});
  // After the 8-byte signature come the chunk's length and its type, 4 bytes each, so the width
  // starts at 16 and the height at 20. PNG numbers are big-endian, which puts the low byte at + 3.
  // A raster without pixels gives no bytes at all.
  std::vector<uint8_t> png = picture::encode_png(r);
  ASSERT_GT(png.size(), 8u);
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
  EXPECT_EQ(png[16 + 3], 7);  // IHDR width
  EXPECT_EQ(png[20 + 3], 3);  // IHDR height
  EXPECT_TRUE(picture::encode_png(Raster()).empty());
}

// ---- the oxygen mask panel ----

TEST(OxygenMaskPanel, HasEveryBitmapAtItsSizeAndTheCrossOnlyWhenFlowing) {
  // The parsed description is kept beside the pictures because the test also looks at the steps,
  // to see how the lit bitmaps are made.
  auto d = picture::read_description(TARVOX_SOURCE_DIR "/assets/panels/oxytest.panel");
  auto pics = picture::render(d, font());
  struct Want {
    uint32_t id;
    int w, h;
  } want[] = {{0x1100, 412, 323}, {0x1400, 412, 323}, {0x1500, 122, 73},
              {0x1501, 122, 73},  {0x1502, 122, 73},  {0x1503, 122, 73}};
  // Equal counts, together with finding every wanted id below, mean that the panel has no further
  // bitmaps.
  ASSERT_EQ(pics.size(), std::size(want));
  for (const Want &w : want) {
    const Raster &r = find(pics, w.id);
    EXPECT_EQ(r.width(), w.w) << std::hex << w.id;
    EXPECT_EQ(r.height(), w.h) << std::hex << w.id;
  }
  // Middle of the indicator window: yellow in images 1 and 3, dark in 0 and 2.
  auto yellow = [](Colour c) { return c.r > 180 && c.g > 120 && c.b < 60; };
  // Ranges and not exact colours, so the shades in the description can be adjusted without
  // touching this test.
  auto dark = [](Colour c) { return c.r < 40 && c.g < 40 && c.b < 40; };
  const int cx = 40, cy = 35;
  EXPECT_TRUE(dark(find(pics, 0x1500).at(cx, cy)));
  EXPECT_TRUE(yellow(find(pics, 0x1501).at(cx, cy)));
  EXPECT_TRUE(dark(find(pics, 0x1502).at(cx, cy)));
  EXPECT_TRUE(yellow(find(pics, 0x1503).at(cx, cy)));
  // The lit panel and the lit indicator images are copies of the plain ones under one warm
  // light, with some legends drawn again on top.
  const std::pair<uint32_t, uint32_t> lit_of[] = {
      {0x1400, 0x1100}, {0x1502, 0x1500}, {0x1503, 0x1501}};
  Colour light{};
  for (auto [lit_id, plain_id] : lit_of) {
    // Points at the first step of the lit bitmap. The copy has to come first, or it would cover
    // what was drawn before it.
    const picture::Step *first = nullptr;
    for (const auto &b : d.bitmaps)
      if (b.id == lit_id && !b.steps.empty()) first = &b.steps[0];
    ASSERT_TRUE(first) << std::hex << lit_id;
    EXPECT_EQ(first->command, picture::Command::Lit);
    EXPECT_EQ(first->source, plain_id);
    // The light is taken from the first pair of the table and the other pairs are compared with
    // it, so 0x1400 has to stay first.
    if (lit_id == 0x1400) light = first->colour;
    EXPECT_EQ(first->colour, light);
  }
  EXPECT_LT(light.b, light.r);  // warm
  const Raster &plain = find(pics, 0x1100), &lit = find(pics, 0x1400);
  // The expected picture is the plain one tinted here. The points probed must be ones where no
  // legend is drawn again on the lit panel; a legend moved onto one of them would break the
  // comparison.
  const Raster tinted = plain.tinted(light);
  for (auto [x, y] : {std::pair{0, 0}, {250, 200}, {205, 240}, {90, 159}})
    EXPECT_EQ(describe(lit.at(x, y)), describe(tinted.at(x, y))) << x << "," << y;
  // The close mark stays visible over the indicator: the icon carries it in its top right
  // (the click spot is 369,0 41x43 on the panel, 79,0 on the icon).
  for (uint32_t id = 0x1500; id <= 0x1503; ++id) {
    const Raster &icon = find(pics, id);
    // A count of bright pixels, hiding the Colour of the same name above. The comparison adds 0 or
    // 1. Columns 79 to 119 lie well to the right of the indicator's middle at x 40.
    int light = 0;
    for (int y = 0; y < 43; ++y)
      for (int x = 79; x < 120; ++x) light += icon.at(x, y).g > 120;
    EXPECT_GT(light, 20) << std::hex << id;
  }
}

// ---- the program ----

struct Outcome {
  // The value pclose gives, a wait status and not a bare exit code: 0 means a normal exit with
  // code 0. It stays -1 when the program could not be started.
  int status;
  std::string output;
};
// The shell splits args into arguments, so the paths in it must hold no spaces. Standard error is
// joined to the output because the tests look for the error messages there.
Outcome run_panelgen(const std::string &args) {
  std::string command = std::string(PANELGEN_PATH) + " " + args + " 2>&1";
  Outcome r{-1, ""};
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  // The loop above reads to the end of the output first; closing the pipe earlier could stop the
  // program in the middle of its writing.
  r.status = pclose(p);
  return r;
}

TEST(PanelgenProgram, WritesOneBitmapPerIdAndFailsOnABadDescription) {
  const std::string dir = testing_support::temp_dir();
  testing_support::write_file(dir + "/good.panel",
                              "bitmap 0x1100 30 20 \"x\"\nfill #336699\n"
                              "bitmap 0x15ab 30 20\nlit 0x1100 #ffffff\n");
  // The test does not make the out folder; the program has to.
  Outcome ok = run_panelgen(dir + "/good.panel " + dir + "/out");
  EXPECT_EQ(ok.status, 0) << ok.output;
  std::string error;
  auto a = picture::read_bmp(dir + "/out/1100.bmp", &error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->width(), 30);
  EXPECT_EQ(a->height(), 20);
  // The last pixel of the 30x20 bitmap, so the fill reached the far corner.
  EXPECT_EQ(describe(a->at(29, 19)), "#336699");
  EXPECT_TRUE(std::filesystem::exists(dir + "/out/15AB.bmp"));

  testing_support::write_file(dir + "/bad.panel", "bitmap 0x1100 30 20\nbox 0 0 31 1 #000000\n");
  Outcome bad = run_panelgen(dir + "/bad.panel " + dir + "/out2");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.output.find(dir + "/bad.panel:2: box 0,0 31x1 reaches past"), std::string::npos)
      << bad.output;
  // The bitmap line itself is good and the fault comes on the line after it, so this shows that
  // nothing is written before the whole description has been read.
  EXPECT_FALSE(std::filesystem::exists(dir + "/out2/1100.bmp"));

  Outcome missing = run_panelgen(dir + "/none.panel " + dir + "/out3");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find("none.panel"), std::string::npos) << missing.output;
  EXPECT_NE(run_panelgen(dir + "/good.panel").status, 0);  // no output folder: usage
}

}  // namespace
