// The words' pronunciations as English speakers who drop their r's say them (most of England,
// the Caribbean, Australia): "start" as "staht", "gear" as "gea". The dictionary is American.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace speech {

// For each of `words` whose pronunciations in the dictionary (the CMU dictionary's form, at
// `dictionary_path`) have an r after a vowel and before a consonant or at the word's end, that
// pronunciation without it, as the word's next alternative ("start(2)", "S T AA T"); none that
// the dictionary already holds. Empty when the dictionary cannot be read.
std::vector<std::pair<std::string, std::string>> non_rhotic_pronunciations(const std::string &dictionary_path,
                                                                           const std::vector<std::string> &words);
// The same for one word's phones: the r-less form, or "" when the word has no r to drop.
std::string without_r(const std::string &phones);

}  // namespace speech
