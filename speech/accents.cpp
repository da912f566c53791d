/*
 * Derives r-less pronunciations to add to a dictionary's own. non_rhotic_pronunciations() collects
 * the entries of the wanted words, passes each through without_r(), and numbers the new forms
 * after the existing ones. The rules work on phones, not on spelling.
 */
#include "speech/accents.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace speech {

namespace {

// Phones must come without stress digits: "AA1" would not count as a vowel.
bool vowel(const std::string &p) {
  static const std::set<std::string> kVowels = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER",
                                                "EY", "IH", "IY", "OW", "OY", "UH", "UW"};
  return kVowels.count(p) > 0;
}

}  // namespace

std::string without_r(const std::string &phones) {
  std::vector<std::string> p;
  std::istringstream in(phones);
  for (std::string one; in >> one;) p.push_back(one);
  std::vector<std::string> out;
  bool changed = false;
  for (size_t i = 0; i < p.size(); ++i) {
    // The end of the word counts like a consonant: "start", S T AA R T, loses its R, while one
    // before a vowel, as in "very", stays.
    const bool before_consonant_or_end = i + 1 == p.size() || !vowel(p[i + 1]);
    if (p[i] == "R" && i > 0 && vowel(p[i - 1]) && before_consonant_or_end) {
      // "gear" G IH R: the vowel glides to a schwa where the r was ("gea").
      if (p[i - 1] == "IH" || p[i - 1] == "EH" || p[i - 1] == "UH") out.push_back("AH");
      changed = true;
      continue;
    }
    // An r-coloured schwa at the end ("weather", "passenger") is a plain one.
    if (p[i] == "ER" && i + 1 == p.size() && i > 0) {
      out.push_back("AH");
      changed = true;
      continue;
    }
    out.push_back(p[i]);
  }
  if (!changed) return "";
  std::string s;
  for (const auto &one : out) s += (s.empty() ? "" : " ") + one;
  return s;
}

std::vector<std::pair<std::string, std::string>> non_rhotic_pronunciations(const std::string &dictionary_path,
                                                                           const std::vector<std::string> &words) {
  const std::set<std::string> wanted(words.begin(), words.end());
  std::map<std::string, std::vector<std::string>> prons;  // word: its pronunciations, in order
  std::ifstream in(dictionary_path);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string word = line.substr(0, space);
    // An alternative such as "read(2)" is filed under "read", so that a word's forms are counted
    // together.
    if (const size_t alt = word.find('('); alt != std::string::npos) word.resize(alt);
    if (!wanted.count(word)) continue;
    const size_t from = line.find_first_not_of(' ', space);
    if (from != std::string::npos) prons[word].push_back(line.substr(from));
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto &[word, list] : prons) {
    std::set<std::string> have(list.begin(), list.end());
    // Numbering goes on from the dictionary's: a word with two entries gets "(3)" next.
    size_t next = list.size() + 1;
    for (const auto &p : list) {
      const std::string r_less = without_r(p);
      // `have` grows with the forms added, so two entries that lose their R to the same phones
      // give one alternative, and a skipped form uses no number.
      if (r_less.empty() || !have.insert(r_less).second) continue;
      out.push_back({word + "(" + std::to_string(next++) + ")", r_less});
    }
  }
  return out;
}

}  // namespace speech
