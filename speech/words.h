// Words as a recogniser writes them: lower case, numbers spelt out, punctuation dropped; and
// the word error rate between what was said and what was heard.
#pragma once

#include <string>
#include <vector>

namespace speech {

// "Runway in sight, 15 hundred feet." -> {"runway", "in", "sight", "fifteen", "hundred", "feet"}
std::vector<std::string> spoken_words(const std::string &text);
// The same words as the recogniser's dictionary spells them, so that a word heard right is not
// counted wrong for its spelling: the British spelling as the American ("stabiliser" ->
// "stabilizer"), a compound the dictionary lacks as its parts ("autobrakes" -> "auto brakes"),
// and letters read one by one as single letters ("apu" -> "a p u").
std::vector<std::string> dictionary_words(const std::vector<std::string> &words);
// Substitutions, insertions and deletions that turn `said` into `heard` (a Levenshtein distance
// over words).
size_t word_errors(const std::vector<std::string> &said, const std::vector<std::string> &heard);

}  // namespace speech
