/*
 * Turns the catalogue's text into a list of phrases, one line at a time. A line is split at its
 * first tab: the left side is checked as a path and folded into a lower-case output name, the
 * right side is cut into spoken and parenthesised parts. The first bad line ends the whole read
 * with an exception, so the caller gets a complete list or none. Phrases keep the order in which
 * their output names first appeared.
 */
#include "assets/voicegen/catalogue.h"

#include <cctype>
#include <map>
#include <sstream>

namespace voicegen {

namespace {

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool has_words(const std::string &s) {
  for (unsigned char c : s)
    if (std::isalnum(c)) return true;
  return false;
}

// "" when the path is fine, else why not.
std::string check_path(const std::string &path) {
  if (path.empty()) return "no file name";
  if (path[0] == '\\' || path[0] == '/' || (path.size() > 1 && path[1] == ':')) return "the path must be relative";
  std::string lowered;
  for (char c : path) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The shortest name accepted has five characters, as in "a.wav"; ".wav" alone has four. The size
  // test comes first because size() - 4 would wrap around on a shorter string.
  if (lowered.size() < 5 || lowered.compare(lowered.size() - 4, 4, ".wav") != 0) return "the file must end in .wav";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Both separators split the path, so "a\../b.wav" is refused at its second folder.
    if (part.empty() || part == "." || part == "..") return "empty, \".\" or \"..\" folder in the path";
    for (unsigned char c : part)
      if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
        return "a character a file name cannot hold";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

std::vector<Part> parts_of(const std::string &words) {
  std::vector<Part> parts;
  size_t at = 0;
  while (at < words.size()) {
    size_t open = words.find('(', at);
    std::string spoken = trim(words.substr(at, open == std::string::npos ? std::string::npos : open - at));
    // Text without a letter or digit is dropped, so the full stop in "(click). (chime)" does not
    // become something to speak.
    if (has_words(spoken)) parts.push_back({false, spoken});
    if (open == std::string::npos) break;
    // An unclosed parenthesis takes the rest of the line: "Hello (chime" gives the words "Hello"
    // and the sound "chime".
    size_t close = words.find(')', open);
    std::string sound = trim(words.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    parts.push_back({true, sound});
    if (close == std::string::npos) break;
    at = close + 1;
  }
  return parts;
}

}  // namespace

std::vector<Phrase> read_catalogue(const std::string &text, const std::string &name) {
  std::istringstream in(text);
  std::string line;
  std::vector<Phrase> out;
  std::map<std::string, size_t> seen;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty() || trim(line)[0] == '#') continue;
    auto fail = [&](const std::string &why) {
      throw CatalogueError(name + ":" + std::to_string(number) + ": " + why);
    };
    size_t tab = line.find('\t');
    if (tab == std::string::npos) fail("no tab between the file and its words");
    Phrase p;
    p.path = trim(line.substr(0, tab));
    p.line = number;
    if (std::string why = check_path(p.path); !why.empty()) fail(why + ": " + p.path);
    for (char c : p.path)
      p.file += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    p.parts = parts_of(line.substr(tab + 1));
    if (p.parts.empty()) fail("nothing to say for " + p.path);
    // The folded name is the key, so "FO\A.wav" and "fo/a.wav" are one file. A replacement takes
    // over the earlier slot, which keeps the indexes in `seen` right.
    auto it = seen.find(p.file);
    if (it != seen.end()) {
      out[it->second] = std::move(p);
    } else {
      seen[p.file] = out.size();
      out.push_back(std::move(p));
    }
  }
  return out;
}

}  // namespace voicegen
