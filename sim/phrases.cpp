/*
 * Keeps the words of each voice file in a hash table. Adding and looking up pass the path through
 * the same key function, so differences in case do not matter.
 */
#include "sim/phrases.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "sim/names.h"

namespace sim {

namespace {
std::string key_of(const std::string &path) {
  std::string k = short_voice_path(path);
  for (auto &c : k) {
    if (c == '/') c = '\\';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return k;
}
}  // namespace

int Phrases::add(const std::string &text) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Files are opened in binary mode, so Windows line ends still carry their '\r' here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    // Both sides of the first tab must hold text.
    if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size()) continue;
    words_[key_of(line.substr(0, tab))] = line.substr(tab + 1);
    ++n;
  }
  return n;
}

bool Phrases::add_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  add(text.str());
  return true;
}

const std::string &Phrases::words(const std::string &path) const {
  // Gives a miss something lasting to refer to, as the result is a reference.
  static const std::string none;
  auto it = words_.find(key_of(path));
  return it == words_.end() ? none : it->second;
}

}  // namespace sim
