/*
 * Adds crew windows to a panel configuration held as text. The crew's windows are read from the
 * built-in panel once and kept; merge parses the aircraft's text, sorts each crew window into
 * wanted, present or clashing by its ident, gives the wanted ones free window numbers, and splices
 * their lines into the original string at a byte offset. The aircraft's lines are therefore copied
 * and never rebuilt from the parsed form.
 */
#include "installer/merge.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>

namespace installer {
namespace {

std::string lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The line's offsets index into text, so this must be the same string the lines were read from. A
// line of blanks gives an empty string.
std::string trimmed(const std::string &text, const panelcfg::Line &l) {
  size_t b = l.begin, e = l.end;
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// The number of a "windowNN" name (lower case), or -1 when it is no such name.
int window_number(const std::string &name) {
  const std::string prefix = "window";
  // At most four digits may follow the prefix, which keeps the number at 9999 or less. "window7"
  // and "window07" both give 7, so either spelling blocks that number.
  if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 4)
    return -1;
  int n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// Case is ignored in both names, so a window already merged is still recognised when its gauge
// line differs only in case.
bool shows(const panelcfg::WindowSpec &w, const panelcfg::GaugeLine &g) {
  for (const auto &line : w.gauges)
    if (lower(line.module) == lower(g.module) && lower(line.gauge) == lower(g.gauge)) return true;
  return false;
}

std::vector<CrewWindow> load_crew_windows() {
  const std::string &text = panelcfg::builtin_panel();
  auto lines = panelcfg::read_lines(text, "built-in panel.cfg");
  auto config = panelcfg::parse_lines(lines, "built-in panel.cfg");
  std::vector<CrewWindow> out;
  for (const auto &w : config.windows) {
    // Skipping windows without a gauge also makes the front() below valid.
    if (w.gauges.empty()) continue;
    CrewWindow c;
    c.title = w.title;
    c.ident = w.ident;
    c.gauge = w.gauges.front();
    // Line sections are compared in lower case, while the window's own section name may have
    // capitals.
    for (const auto &l : lines)
      if (l.kind == panelcfg::LineKind::Entry && l.section == lower(w.section))
        c.body.push_back(trimmed(text, l));
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

const std::vector<CrewWindow> &crew_windows() {
  // Built on the first call and unchanged afterwards, so merge can hold pointers to its elements.
  static const std::vector<CrewWindow> windows = load_crew_windows();
  return windows;
}

MergeResult merge(const std::string &aircraft, const std::string &source) {
  const auto lines = panelcfg::read_lines(aircraft, source);
  const auto config = panelcfg::parse_lines(lines, source, panelcfg::Values::Tolerant);

  MergeResult result;
  std::vector<const CrewWindow *> wanted;
  for (const CrewWindow &crew : crew_windows()) {
    const panelcfg::WindowSpec *own = config.by_ident(crew.ident);
    if (!own) {
      wanted.push_back(&crew);
    } else if (shows(*own, crew.gauge)) {
      result.present.push_back(crew.title);
    } else {
      result.clashes.push_back({crew.title, crew.ident, own->section, own->title});
    }
  }
  // With nothing to add, the text goes back exactly as it came, even without a final line ending.
  if (wanted.empty()) {
    result.text = aircraft;
    return result;
  }

  // Window numbers in use, by a section or by a title, and the first [Window Titles] section.
  std::set<int> used;
  const panelcfg::Line *titles_header = nullptr, *last_title = nullptr;
  bool in_titles = false;
  for (const auto &l : lines) {
    if (l.kind == panelcfg::LineKind::Section) {
      // Sections that are no windows put -1 in the set, which blocks nothing because numbering
      // starts at 0.
      used.insert(window_number(l.section));
      // Only the first titles section sets the insertion point. Titles in a later one still
      // reserve their numbers.
      in_titles = l.section == "window titles" && !titles_header;
      if (in_titles) titles_header = &l;
    } else if (l.kind == panelcfg::LineKind::Entry && l.section == "window titles") {
      used.insert(window_number(l.key));
      if (in_titles) last_title = &l;
    }
  }

  // The file's own line ending: that of its first line (a file of one line gets Windows').
  std::string eol = "\r\n";
  auto nl = aircraft.find('\n');
  if (nl != std::string::npos && (nl == 0 || aircraft[nl - 1] != '\r')) eol = "\n";

  // Gaps are filled from the bottom: with 0, 1 and 3 in use, two new windows become Window02 and
  // Window04.
  int next = 0;
  std::string title_lines, sections;
  for (const CrewWindow *crew : wanted) {
    while (used.count(next)) ++next;
    char name[24];
    std::snprintf(name, sizeof name, "Window%02d", next);
    used.insert(next);
    title_lines += std::string(name) + "=" + crew->title + eol;
    sections += eol + "[" + name + "]" + eol;  // each after a blank line
    for (const auto &b : crew->body) sections += b + eol;
    result.added.push_back({name, crew->title});
  }

  // Where the titles go: after the section's last title, or its header when it has none; a new
  // section at the end of the file when there is none.
  size_t at = aircraft.size();
  std::string insert_titles = title_lines;
  if (last_title) {
    at = last_title->next;
  } else if (titles_header) {
    at = titles_header->next;
  } else {
    insert_titles = (aircraft.empty() ? "" : eol) + "[Window Titles]" + eol + title_lines;
  }
  std::string text = aircraft.substr(0, at);
  if (!text.empty() && text.back() != '\n') text += eol;  // a last line without its ending
  text += insert_titles;
  text += aircraft.substr(at);
  // The text cannot be empty here, since at least one title line was inserted.
  if (text.back() != '\n') text += eol;
  // Each section text starts with a line ending; dropping the first one puts the comment directly
  // above the first header.
  text += eol + "// The Tarvox crew's panel windows" + eol + sections.substr(eol.size());
  result.text = std::move(text);
  return result;
}

std::string describe(const Clash &clash) {
  std::string own = clash.aircraft_section;
  if (!clash.aircraft_title.empty()) own += " (\"" + clash.aircraft_title + "\")";
  return clash.title + " (ident " + std::to_string(clash.ident) +
         ") was left out: the aircraft's window " + own + " has that ident.";
}

}  // namespace installer
