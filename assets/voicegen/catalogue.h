// The phrase catalogue (assets/phrases.tsv) as the voice pack reads it: each file's path and
// what it holds in order, words to speak and sounds in parentheses.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace voicegen {

struct Part {
  bool effect = false;  // a sound in parentheses, described by `text`
  std::string text;
};

struct Phrase {
  std::string path;  // as written, under sound\tarvox\747\ ("fo\walkaround.wav")
  std::string file;  // where it is written: lower case, '/' between folders
  std::vector<Part> parts;
  int line = 0;
};

struct CatalogueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the catalogue's text. Comment lines ('#') and blank lines are skipped; a line without a
// tab, with nothing to say, or with a path that is not a plain relative ".wav" path (no drive,
// no leading slash, no "..") is an error naming `name` and the line. A later line for the same
// file replaces the earlier one.
std::vector<Phrase> read_catalogue(const std::string &text, const std::string &name);

}  // namespace voicegen
