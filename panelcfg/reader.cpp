/*
 * Turns panel configuration text into window records in two passes. read_lines cuts the text into
 * classified lines with their byte offsets and throws on a malformed line whatever the mode.
 * parse_lines then folds those lines into windows, and only there does Values decide whether a bad
 * value throws or is passed over. Titles sit in a section of their own and are joined to their
 * windows at the end, so either may come first in the text.
 */
#include "panelcfg/reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace panelcfg {
namespace {

[[noreturn]] void fail(const std::string &source, int line, const std::string &why) {
  throw Error(source + ":" + std::to_string(line) + ": " + why);
}

// The casts to unsigned char matter: a Latin-1 byte may be negative as a plain char, which isspace
// must not be given.
std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole trimmed text must be a number, so "12px" is refused. On false, *out is left untouched.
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

// A whole number kept as an int: the fraction is dropped, but a value past an int's range is
// refused rather than converted.
bool parse_int(const std::string &text, int *out) {
  double v;
  // The bounds sit one past the int range because the cast drops the fraction: 2147483647.9 still
  // becomes 2147483647, while 2147483648 is refused.
  if (!parse_number(text, &v) || v <= -2147483649.0 || v >= 2147483648.0) return false;
  *out = static_cast<int>(v);
  return true;
}

// *a may already be written when the second half fails, so callers should pass temporaries.
bool parse_pair(const std::string &text, double *a, double *b) {
  auto comma = text.find(',');
  if (comma == std::string::npos) return false;
  return parse_number(text.substr(0, comma), a) && parse_number(text.substr(comma + 1), b);
}

// "module!gauge, x,y,w,h" (the box may be shorter: x,y or x,y,w)
bool parse_gauge(const std::string &text, GaugeLine *g) {
  // Missing numbers keep the zeros of GaugeLine: "m!g, 5,6" gives x 5, y 6, w 0, h 0. On false, g
  // may be half filled and is to be discarded.
  std::vector<std::string> parts;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) parts.push_back(trim(item));
  if (parts.empty()) return false;
  auto bang = parts[0].find('!');
  if (bang == std::string::npos || bang == 0 || bang + 1 >= parts[0].size()) return false;
  g->module = parts[0].substr(0, bang);
  g->gauge = parts[0].substr(bang + 1);
  int *fields[] = {&g->x, &g->y, &g->w, &g->h};
  for (size_t i = 1; i < parts.size(); ++i) {
    // Keeps i - 1 inside fields; a fifth number refuses the line.
    if (i > 4) return false;
    if (!parse_int(parts[i], fields[i - 1])) return false;
  }
  return true;
}

}  // namespace

std::vector<Line> read_lines(const std::string &text, const std::string &source) {
  std::vector<Line> lines;
  std::string section;
  size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    Line l;
    l.number = ++number;
    l.begin = at;
    size_t nl = text.find('\n', at);
    l.end = nl == std::string::npos ? text.size() : nl;
    l.next = nl == std::string::npos ? text.size() : nl + 1;
    // For "a=1\r\n" at offset 0, end becomes 3 and next 5. Each line begins at the previous one's
    // next, so the lines cover the text without gaps.
    if (nl != std::string::npos && l.end > l.begin && text[l.end - 1] == '\r') --l.end;
    at = l.next;
    std::string s = trim(text.substr(l.begin, l.next - l.begin));
    if (s.empty()) {
      l.kind = LineKind::Blank;
    } else if (s[0] == ';' || s.rfind("//", 0) == 0) {
      l.kind = LineKind::Comment;
    } else if (s[0] == '[') {
      if (s.back() != ']') fail(source, l.number, "section header without a closing ']'");
      l.kind = LineKind::Section;
      l.name = trim(s.substr(1, s.size() - 2));
      l.section = section = lower(l.name);
      if (section.empty()) fail(source, l.number, "empty section name");
    } else {
      auto eq = s.find('=');
      if (eq == std::string::npos) fail(source, l.number, "expected key=value, got \"" + s + "\"");
      l.kind = LineKind::Entry;
      l.key = lower(trim(s.substr(0, eq)));
      l.value = trim(s.substr(eq + 1));
      // A comment may follow the value.
      auto cpos = l.value.find("//");
      if (cpos != std::string::npos) l.value = trim(l.value.substr(0, cpos));
      if (l.key.empty()) fail(source, l.number, "empty key");
      if (section.empty()) fail(source, l.number, "key outside any section");
      l.section = section;
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

// The pointer leads into windows, so changing that vector or destroying the config ends its use.
// The first match in file order wins.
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

PanelConfig parse_lines(const std::vector<Line> &lines, const std::string &source, Values values) {
  std::map<std::string, std::string> titles;  // lower-case section -> title
  std::vector<WindowSpec> windows;
  std::map<std::string, size_t> index;  // lower-case section -> windows index
  for (const Line &l : lines) {
    if (l.kind == LineKind::Section) {
      // A section that appears again adds no second window; its entries go on filling the first.
      if (l.section.rfind("window", 0) == 0 && l.section != "window titles" &&
          !index.count(l.section)) {
        WindowSpec w;
        w.section = l.name;
        // A position is kept rather than a pointer, since push_back may move the windows.
        index[l.section] = windows.size();
        windows.push_back(w);
      }
      continue;
    }
    if (l.kind != LineKind::Entry) continue;
    if (l.section == "window titles") {
      titles[l.key] = l.value;
      continue;
    }
    auto it = index.find(l.section);
    if (it == index.end()) continue;  // other sections of a real panel.cfg are not ours
    WindowSpec &w = windows[it->second];
    const std::string &key = l.key, &value = l.value;
    const int line = l.number;
    // Returns when Tolerant, so each branch must leave the window usable before or without calling
    // it.
    auto refuse = [&](const std::string &why) {
      if (values == Values::Strict) fail(source, line, why);
    };
    double a, b;
    if (key == "ident") {
      if (!parse_int(value, &w.ident)) {
        // Clears the number an earlier ident line of the same window may have set.
        w.ident = 0;
        refuse("ident is not a number: " + value);
      }
    } else if (key == "window_pos") {
      if (parse_pair(value, &a, &b)) {
        w.pos_x = a;
        w.pos_y = b;
      } else {
        refuse("window_pos wants x,y: " + value);
      }
    } else if (key == "window_size") {
      if (parse_pair(value, &a, &b)) {
        w.size_w = a;
        w.size_h = b;
      } else {
        refuse("window_size wants w,h: " + value);
      }
    } else if (key == "visible") {
      if (parse_number(value, &a))
        w.visible = a != 0;
      else
        refuse("visible is not a number: " + value);
    } else if (key == "undocked") {
      if (parse_number(value, &a))
        w.undocked = a != 0;
      else
        refuse("undocked is not a number: " + value);
    } else if (key.rfind("gauge", 0) == 0) {
      // The number after "gauge" is not read; gauges keep the order of their lines.
      GaugeLine g;
      if (parse_gauge(value, &g))
        w.gauges.push_back(g);
      else
        refuse("gauge line wants module!gauge, x,y,w,h: " + value);
    }
    // Other keys of a real panel.cfg (size_mm, position, zorder ...) are read and ignored.
  }
  // Title keys were lower-cased by read_lines, so the section name as written is lowered to match.
  // A window without a title entry keeps an empty title.
  for (auto &w : windows) {
    auto t = titles.find(lower(w.section));
    if (t != titles.end()) w.title = t->second;
  }
  PanelConfig config;
  config.windows = std::move(windows);
  return config;
}

PanelConfig parse(const std::string &text, const std::string &source, Values values) {
  return parse_lines(read_lines(text, source), source, values);
}

PanelConfig read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), path);
}

}  // namespace panelcfg
