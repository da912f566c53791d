/*
 * Reads panel configuration text in a single pass, line by line, into a list of windows with their
 * gauges. Sections whose name starts with "window" become windows, the titles section fills a
 * separate map, and keys of other sections are skipped. Titles are joined to windows only after
 * the last line, so the two kinds of section may come in either order. The first malformed line
 * ends the parse with a PanelConfigError that gives source and line number.
 */
#include "host/panel_config.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "host/text_util.h"

namespace host {
namespace {

[[noreturn]] void fail(const std::string &source, int line, const std::string &why) {
  throw PanelConfigError(source + ":" + std::to_string(line) + ": " + why);
}

// Succeeds only if the whole text is one number: "12px" is refused because strtod stops before
// "px". *out is written on success alone.
bool parse_number(const std::string &text, double *out) {
  std::string t = trim(text);
  if (t.empty()) return false;
  char *end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || trim(end) != "") return false;
  // strtod also reads "nan", "inf" and 1e999; no position, size or ident is one of those.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// A whole number the host keeps as an int: the fraction is dropped, as it always was, but a
// value past an int's range is refused rather than converted.
bool parse_int(const std::string &text, int *out) {
  // The cast truncates toward zero, so the limits lie just outside the int range: 2147483647.9
  // still fits as 2147483647, and -3.7 becomes -3.
  double v;
  if (!parse_number(text, &v) || v <= -2147483649.0 || v >= 2147483648.0) return false;
  *out = static_cast<int>(v);
  return true;
}

// Splits at the first comma; in "1,2,3" the second half "2,3" is not a number, so the pair is
// refused. *a may already be set when *b fails.
bool parse_pair(const std::string &text, double *a, double *b) {
  auto comma = text.find(',');
  if (comma == std::string::npos) return false;
  return parse_number(text.substr(0, comma), a) && parse_number(text.substr(comma + 1), b);
}

// "module!gauge, x,y,w,h" (the box may be shorter: x,y or x,y,w)
bool parse_gauge(const std::string &text, GaugeLine *g) {
  std::vector<std::string> parts;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) parts.push_back(trim(item));
  if (parts.empty()) return false;
  auto bang = parts[0].find('!');
  // Both sides of the first '!' must be non-empty.
  if (bang == std::string::npos || bang == 0 || bang + 1 >= parts[0].size()) return false;
  g->module = parts[0].substr(0, bang);
  g->gauge = parts[0].substr(bang + 1);
  // Missing trailing numbers leave their fields as they were: "a!b, 10,20" sets x and y and does
  // not touch w and h.
  int *fields[] = {&g->x, &g->y, &g->w, &g->h};
  for (size_t i = 1; i < parts.size(); ++i) {
    // Must come before the access to fields, which has four slots.
    if (i > 4) return false;
    if (!parse_int(parts[i], fields[i - 1])) return false;
  }
  return true;
}

}  // namespace

// Returns the first match in file order, or null. The pointer goes into windows and holds only
// while that vector is unchanged.
const WindowSpec *PanelConfig::by_ident(int ident) const {
  for (const auto &w : windows)
    if (w.ident == ident) return &w;
  return nullptr;
}

const WindowSpec *PanelConfig::by_title(const std::string &title) const {
  for (const auto &w : windows)
    if (w.title == title) return &w;
  return nullptr;
}

PanelConfig parse_panel_config(const std::string &text, const std::string &source) {
  std::map<std::string, std::string> titles;  // lower-case section -> title
  std::vector<WindowSpec> windows;
  std::map<std::string, size_t> index;  // lower-case section -> windows index
  std::string section;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    std::string s = trim(raw);
    if (s.empty() || s[0] == ';' || s.rfind("//", 0) == 0) continue;
    if (s[0] == '[') {
      // The bracket must end the line, so a comment after a header is an error. A lone "[" also
      // stops here, which keeps size() - 2 below from wrapping.
      if (s.back() != ']') fail(source, line, "section header without a closing ']'");
      section = lower(trim(s.substr(1, s.size() - 2)));
      if (section.empty()) fail(source, line, "empty section name");
      if (section.rfind("window", 0) == 0 && section != "window titles" &&
          !index.count(section)) {
        WindowSpec w;
        w.section = trim(s.substr(1, s.size() - 2));
        // Stores a position, not a pointer, because windows may reallocate as it grows. A header
        // seen again adds no window; its keys go to the existing one.
        index[section] = windows.size();
        windows.push_back(w);
      }
      continue;
    }
    auto eq = s.find('=');
    if (eq == std::string::npos) fail(source, line, "expected key=value, got \"" + s + "\"");
    std::string key = lower(trim(s.substr(0, eq)));
    std::string value = trim(s.substr(eq + 1));
    // A comment may follow the value.
    auto cpos = value.find("//");
    // Cuts at the first "//" anywhere in the value, so a title cannot contain one.
    if (cpos != std::string::npos) value = trim(value.substr(0, cpos));
    if (key.empty()) fail(source, line, "empty key");
    if (section.empty()) fail(source, line, "key outside any section");
    if (section == "window titles") {
      // The key is a section name: "Window00=Main" titles [Window00]. If it is repeated, the last
      // title wins.
      titles[lower(key)] = value;
      continue;
    }
    auto it = index.find(section);
    if (it == index.end()) continue;  // other sections of a real panel.cfg are not ours
    WindowSpec &w = windows[it->second];
    double a, b;
    if (key == "ident") {
      if (!parse_int(value, &w.ident)) fail(source, line, "ident is not a number: " + value);
    } else if (key == "window_pos") {
      if (!parse_pair(value, &a, &b)) fail(source, line, "window_pos wants x,y: " + value);
      w.pos_x = a;
      w.pos_y = b;
    } else if (key == "window_size") {
      if (!parse_pair(value, &a, &b)) fail(source, line, "window_size wants w,h: " + value);
      w.size_w = a;
      w.size_h = b;
    } else if (key == "visible") {
      if (!parse_number(value, &a)) fail(source, line, "visible is not a number: " + value);
      // Any non-zero number means true; a word such as "yes" is an error.
      w.visible = a != 0;
    } else if (key == "undocked") {
      if (!parse_number(value, &a)) fail(source, line, "undocked is not a number: " + value);
      w.undocked = a != 0;
    } else if (key.rfind("gauge", 0) == 0) {
      // Any key starting with "gauge" adds an entry, in file order; the digits after it play no
      // part.
      GaugeLine g;
      if (!parse_gauge(value, &g))
        fail(source, line, "gauge line wants module!gauge, x,y,w,h: " + value);
      w.gauges.push_back(g);
    }
    // Other keys of a real panel.cfg (size_mm, position, zorder ...) are read and ignored.
  }
  for (auto &w : windows) {
    // Lower-cased to match the map's keys, since w.section keeps the file's spelling.
    auto t = titles.find(lower(w.section));
    if (t != titles.end()) w.title = t->second;
  }
  PanelConfig config;
  config.windows = std::move(windows);
  return config;
}

PanelConfig read_panel_config(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PanelConfigError(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  // The path serves as the source in error messages. An empty file gives a configuration without
  // windows, not an error.
  return parse_panel_config(ss.str(), path);
}

}  // namespace host
