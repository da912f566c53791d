// The frame's text writer gives, for the shapes it writes itself, exactly what the C library
// gives: the timeline, the snapshots and the plug-ins' own logic read these texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

#include "frame/module.h"

namespace {

std::string written(const char *format, double v) {
  gauge::String s{};
  char buffer[frame::kTextCapacity] = {};
  s.header.kind = gauge::kString;
  s.text = buffer;
  frame::write_text(&s.header, format, v);
  return buffer;
}

std::string library(const char *format, double v) {
  char buffer[frame::kTextCapacity] = {};
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

TEST(TextFormat, NumbersAsTheLibraryWritesThem) {
  const double values[] = {0.0, -0.0, 0.4, -0.4, 0.5, -0.5, 1.5, 2.5, -2.5, 3.5, 0.49999999999999994,
                           7.9, -0.5000001, 149.0, 783.0, 1e14 + 0.5, 999999999999999.0, -123456.5,
                           29.92 * 100, 1013.25, 4503599627370495.5, 1e300,
                           std::numeric_limits<double>::infinity(), std::nan("")};
  const char *formats[] = {"%.0f", "FL%.0f", "%.0f.", "+%.0f", "%.0f/", "%.2f", "x%.2fy"};
  for (const char *f : formats)
    for (double v : values) EXPECT_EQ(written(f, v), library(f, v)) << f << " of " << v;
  // A sweep over quarters and random fractions.
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    double v = (static_cast<int32_t>(seed) / 65536.0) * (i % 2 ? 1 : 0.25);
    ASSERT_EQ(written("%.0f", v), library("%.0f", v)) << v;
    ASSERT_EQ(written("%.2f", std::trunc(v)), library("%.2f", std::trunc(v))) << v;
  }
}

TEST(TextFormat, PlainTextAndLongTextAreCutAsTheLibraryCutsThem) {
  EXPECT_EQ(written("WAIT", 0), "WAIT");
  std::string longer(300, 'a');
  longer += "%.0f";
  EXPECT_EQ(written(longer.c_str(), 5), library(longer.c_str(), 5));
  EXPECT_EQ(written("%.1f", 2.25), library("%.1f", 2.25)) << "other formats go to the library";
}

TEST(TextFormat, TextsShownAsTheyAreAreCutAsTheLibraryCutsThem) {
  auto text = [](const char *format, const char *t) {
    gauge::String s{};
    char buffer[frame::kTextCapacity] = {};
    s.header.kind = gauge::kString;
    s.text = buffer;
    frame::write_text(&s.header, format, t);
    return std::string(buffer);
  };
  auto lib = [](const char *format, const char *t) {
    char buffer[frame::kTextCapacity] = {};
    std::snprintf(buffer, sizeof buffer, format, t);
    return std::string(buffer);
  };
  const std::string cases[] = {"", "YES", "CPA 251", std::string(127, 'x'), std::string(128, 'y'),
                               std::string(400, 'z')};
  for (const auto &c : cases) {
    EXPECT_EQ(text("%s", c.c_str()), lib("%s", c.c_str())) << c.size();
    EXPECT_EQ(text("<%s>", c.c_str()), lib("<%s>", c.c_str())) << c.size();
  }
}

// The writer remembers what it wrote only for the elements in the frame's own slots: a string
// record anywhere else, even inside the slots' memory but not at a slot's start, is written
// every time, so a box changed behind its back shows the number again.
TEST(TextFormat, AnElementOutsideTheSlotsIsWrittenEveryTime) {
  char buffer[frame::kTextCapacity] = {};
  // The slot's own element has written 42 into the same buffer: taken for it, the element
  // inside its slot would find that remembered.
  gauge::String &slot = frame::detail::g_elements[1].string;
  slot.header.kind = gauge::kString;
  slot.text = buffer;
  frame::write_whole(&slot.header, 42);
  gauge::String outside{};
  auto *inside = new (reinterpret_cast<char *>(&slot) + 64) gauge::String{};
  for (gauge::String *s : {&outside, inside}) {
    s->header.kind = gauge::kString;
    s->text = buffer;
    buffer[0] = 'x';
    frame::write_whole(&s->header, 42);
    EXPECT_STREQ(buffer, "42");
  }
}

}  // namespace
