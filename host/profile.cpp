/*
 * Looks up values in INI-style text and copies the answer into a caller's buffer. profile_string
 * scans the lines once, tracking whether it is inside the wanted section, and returns at the first
 * matching key. A null section lists the section names instead, and a null key lists the names in
 * the section.
 */
#include "host/profile.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "host/text_util.h"

namespace host {
namespace {

// Returns the length copied without the terminator; a longer value is cut to size - 1 characters.
uint32_t copy_out(const std::string &value, char *out, uint32_t size) {
  if (!out || size == 0) return 0;
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<uint32_t>(n);
}

// A list of names, each ended by a zero, the list by a second zero (cut to fit the buffer).
uint32_t copy_list(const std::vector<std::string> &names, char *out, uint32_t size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  uint32_t at = 0;
  for (const auto &n : names) {
    for (char c : n) {
      // Keeps room for both closing zeros. With size 6, "ab" and "cd" become "ab", zero, "c",
      // zero, zero, and the result is 4.
      if (at + 2 >= size) break;
      out[at++] = c;
    }
    if (at + 2 > size) break;
    out[at++] = '\0';
  }
  out[at < size ? at : size - 1] = '\0';
  return at < size - 1 ? at : size - 2;
}

std::string unquote(const std::string &v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

uint32_t profile_string(const std::string &file_text, const char *section, const char *key,
                        const char *fallback, char *out, uint32_t size) {
  std::istringstream in(file_text);
  std::string raw, current;
  bool in_section = false;
  std::vector<std::string> sections, keys;
  while (std::getline(in, raw)) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      auto close = line.find(']');
      current = trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      sections.push_back(current);
      // A repeated section header switches matching on again, so its later lines are searched too.
      // A null section never matches.
      in_section = section && iequals(current, trim(section));
      continue;
    }
    if (!in_section) continue;
    auto eq = line.find('=');
    std::string name = trim(eq == std::string::npos ? line : line.substr(0, eq));
    if (!key) {
      keys.push_back(name);
      continue;
    }
    if (eq == std::string::npos || !iequals(name, trim(key))) continue;
    // Quotes come off after trimming, so spaces inside them survive.
    return copy_out(unquote(trim(line.substr(eq + 1))), out, size);
  }
  if (!section) return copy_list(sections, out, size);
  if (!key) return copy_list(keys, out, size);
  // The fallback loses its trailing spaces but keeps any quotes; null counts as empty.
  std::string def = fallback ? fallback : "";
  while (!def.empty() && def.back() == ' ') def.pop_back();
  return copy_out(def, out, size);
}

}  // namespace host
