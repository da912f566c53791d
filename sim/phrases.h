// The phrase catalogue: what each voice file says. One line per file, tab-separated:
//   fo\walkaround.wav<TAB>Walkaround complete, no findings.
// Paths are relative to "sound\tarvox\747\"; '#' starts a comment line.
#pragma once

#include <string>
#include <unordered_map>

namespace sim {

class Phrases {
 public:
  // Adds the lines of a catalogue; a later line for the same file wins. Returns the number of
  // phrases read; malformed lines are skipped.
  int add(const std::string &text);
  bool add_file(const std::string &path);
  // The words of a voice file (full or short path, any case), or "".
  const std::string &words(const std::string &path) const;
  size_t size() const { return words_.size(); }

 private:
  std::unordered_map<std::string, std::string> words_;
};

// The catalogue compiled into the program (assets/phrases.tsv at build time).
const std::string &builtin_phrases();

}  // namespace sim
