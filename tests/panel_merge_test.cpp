// The panel configuration merge on aircraft files of the shapes real ones have (tests/installer/
// fixtures): the expected output of each, the aircraft's bytes kept, the crew's windows as the
// built-in panel has them, merging twice, and idents that clash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "installer/merge.h"

namespace {

namespace fs = std::filesystem;
using installer::merge;
using panelcfg::Values;

const std::string kFixtures = std::string(TARVOX_SOURCE_DIR) + "/tests/installer/fixtures/";

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines of a text, each with its ending.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t next = nl == std::string::npos ? text.size() : nl + 1;
    out.push_back(text.substr(at, next - at));
    at = next;
  }
  return out;
}

bool same_window(const panelcfg::WindowSpec &a, const panelcfg::WindowSpec &b) {
  if (a.title != b.title || a.ident != b.ident || a.pos_x != b.pos_x || a.pos_y != b.pos_y ||
      a.size_w != b.size_w || a.size_h != b.size_h || a.visible != b.visible ||
      a.gauges.size() != b.gauges.size())
    return false;
  for (size_t i = 0; i < a.gauges.size(); ++i) {
    const auto &g = a.gauges[i], &h = b.gauges[i];
    if (g.module != h.module || g.gauge != h.gauge || g.x != h.x || g.y != h.y || g.w != h.w ||
        g.h != h.h)
      return false;
  }
  return true;
}

struct Fixture {
  const char *name;
  std::vector<std::string> sections;  // the window numbers the crew's windows get
  std::set<int> clashing;             // crew idents the aircraft already uses
};

const Fixture kFixtureCases[] = {
    // Titles first, CRLF, gaps (03 is only a commented-out title), comments of both kinds.
    {"gaps_crlf",
     {"Window03", "Window04", "Window07", "Window10", "Window12", "Window13", "Window14",
      "Window15", "Window16", "Window17", "Window18", "Window19"},
     {}},
    // Titles after the windows, odd case and spacing, Latin-1 titles, named idents, LF and no
    // final newline.
    {"titles_last_latin1",
     {"Window02", "Window05", "Window06", "Window07", "Window08", "Window09", "Window10",
      "Window11", "Window12", "Window13", "Window14", "Window15"},
     {}},
    {"ident_clash",
     {"Window03", "Window04", "Window05", "Window06", "Window07", "Window08", "Window09",
      "Window10", "Window11", "Window12"},
     {25000, 55000}},
    // No [Window Titles]: one is added at the end.
    {"no_titles",
     {"Window01", "Window03", "Window04", "Window05", "Window06", "Window07", "Window08",
      "Window09", "Window10", "Window11", "Window12", "Window13"},
     {}},
};

TEST(PanelMerge, CrewWindowsAreTheBuiltInPanelsTwelvePlugInWindows) {
  const auto &crew = installer::crew_windows();
  ASSERT_EQ(crew.size(), 12u);
  auto builtin = panelcfg::parse(panelcfg::builtin_panel());
  std::set<std::string> modules;
  for (const auto &c : crew) {
    modules.insert(c.gauge.module);
    EXPECT_TRUE(fs::is_directory(std::string(TARVOX_SOURCE_DIR) + "/plugins/" + c.gauge.module))
        << c.gauge.module << " is no plug-in of the crew";
    const auto *w = builtin.by_ident(c.ident);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, c.title);
  }
  EXPECT_EQ(modules.size(), 12u) << "one window for each plug-in";
}

TEST(PanelMerge, FixturesMergeAsExpectedKeepingTheAircraftsBytes) {
  const auto &crew = installer::crew_windows();
  auto builtin = panelcfg::parse(panelcfg::builtin_panel());
  for (const Fixture &f : kFixtureCases) {
    SCOPED_TRACE(f.name);
    const std::string input = slurp(kFixtures + f.name + ".cfg");
    const std::string expected = slurp(kFixtures + f.name + ".expected.cfg");
    const auto result = merge(input);
    EXPECT_EQ(result.text, expected);

    std::vector<std::string> sections;
    for (const auto &a : result.added) sections.push_back(a.section);
    EXPECT_EQ(sections, f.sections);
    std::set<int> clashing;
    for (const auto &c : result.clashes) clashing.insert(c.ident);
    EXPECT_EQ(clashing, f.clashing);

    // Every line of the aircraft's file is in the output, in its order, byte for byte (the last
    // one gains the line ending it lacked).
    auto in = lines_of(input), out = lines_of(result.text);
    const bool crlf = result.text.find("\r\n") != std::string::npos;
    const std::string eol = crlf ? "\r\n" : "\n";
    if (!in.empty() && in.back().back() != '\n') in.back() += eol;
    size_t o = 0;
    for (const auto &line : in) {
      while (o < out.size() && out[o] != line) ++o;
      ASSERT_LT(o, out.size()) << "lost or changed: " << line;
      ++o;
    }
    // The file's own line ending on every line.
    for (const auto &line : out)
      EXPECT_EQ(line.size() >= 2 && line[line.size() - 2] == '\r', crlf) << line;

    // The aircraft's windows as they were; the crew's as the built-in panel has them.
    auto before = panelcfg::parse(input, "in", Values::Tolerant);
    auto after = panelcfg::parse(result.text, "out", Values::Tolerant);
    ASSERT_EQ(after.windows.size(), before.windows.size() + result.added.size());
    for (size_t i = 0; i < before.windows.size(); ++i)
      EXPECT_TRUE(same_window(before.windows[i], after.windows[i])) << before.windows[i].section;
    for (const auto &c : crew) {
      if (f.clashing.count(c.ident)) continue;
      const auto *w = after.by_title(c.title);
      ASSERT_NE(w, nullptr) << c.title;
      EXPECT_TRUE(same_window(*w, *builtin.by_ident(c.ident))) << c.title;
    }

    // Merging again finds its own windows and changes nothing.
    const auto again = merge(result.text);
    EXPECT_FALSE(again.changed());
    EXPECT_EQ(again.text, result.text);
    EXPECT_EQ(again.present.size(), crew.size() - f.clashing.size());
    EXPECT_EQ(again.clashes.size(), f.clashing.size());
  }
}

TEST(PanelMerge, ClashesAreReportedAndTheAircraftsWindowKept) {
  const auto result = merge(slurp(kFixtures + "ident_clash.cfg"));
  ASSERT_EQ(result.clashes.size(), 2u);
  EXPECT_EQ(installer::describe(result.clashes[0]),
            "Tarvox Oxygen Test (ident 25000) was left out: the aircraft's window Window01 "
            "(\"Fuel Panel\") has that ident.");
  EXPECT_EQ(result.clashes[1].title, "Tarvox Takeoff Card");
  EXPECT_EQ(result.clashes[1].aircraft_section, "Window02");
  auto after = panelcfg::parse(result.text, "out", Values::Tolerant);
  EXPECT_EQ(after.by_ident(25000)->title, "Fuel Panel");
  EXPECT_EQ(after.by_title("Tarvox Oxygen Test"), nullptr);
}

TEST(PanelMerge, SmallFilesAndPartlyInstalledOnes) {
  struct Case {
    const char *what;
    std::string input;
    std::string starts;  // the output's beginning
  } cases[] = {
      {"an empty file", "", "[Window Titles]\r\nWindow00=Tarvox Control Bar\r\n"},
      {"one line without its ending", "// nothing yet",
       "// nothing yet\r\n\r\n[Window Titles]\r\nWindow00=Tarvox Control Bar\r\n"},
      {"a titles section without titles", "[Window Titles]\n\n[Window05]\nident=1\n",
       "[Window Titles]\nWindow00=Tarvox Control Bar\n"},
      {"titles last, no final newline", "[Window Titles]\nWindow00=Main",
       "[Window Titles]\nWindow00=Main\nWindow01=Tarvox Control Bar\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = merge(c.input);
    EXPECT_EQ(result.text.substr(0, c.starts.size()), c.starts);
    EXPECT_EQ(result.added.size(), 12u);
    EXPECT_FALSE(merge(result.text).changed());
  }

  // A file that already has the oxygen test's window (ident and gauge) gets only the others.
  const auto result = merge("[Window Titles]\nWindow00=O2\n[Window00]\nident=25000\n"
                            "gauge00=OXYTEST!oxytest, 0,0,10,10\n");
  EXPECT_EQ(result.added.size(), 11u);
  EXPECT_EQ(result.present, std::vector<std::string>{"Tarvox Oxygen Test"});
  EXPECT_TRUE(result.clashes.empty());
}

TEST(PanelMerge, AFileTheReaderRefusesIsNotMerged) {
  struct Case {
    const char *text, *says;
  } cases[] = {
      {"[Window Titles]\nWindow00=Main\n[Window00\n", "panel.cfg:3: section header"},
      {"[Window00]\nident=1\njust words\n", "panel.cfg:3: expected key=value"},
      {"ident=4\n", "panel.cfg:1: key outside any section"},
  };
  for (const auto &c : cases) {
    try {
      merge(c.text);
      ADD_FAILURE() << c.text;
    } catch (const panelcfg::Error &e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
