/*
 * Turns text into plain lower-case words and counts how far two word lists differ. spoken_words
 * cuts the text into words and spells out its numbers, dictionary_words then respells the words
 * from a small table, and word_errors compares two such lists. Both sides of a comparison must go
 * through the same steps, or a difference in case, digits or spelling counts as an error. The
 * functions keep no state between calls, so several threads may use them at once.
 */
#include "speech/words.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace speech {

namespace {

const char *const kOnes[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                             "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                             "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit. The first two entries are never read, because numbers under 20 come
// from kOnes.
const char *const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// Takes a non-empty string of digits only. "105" gives "one hundred five", without an "and";
// "1500" gives "one five zero zero". The three-digit limit also keeps std::stoi from overflowing.
void number_words(const std::string &digits, std::vector<std::string> &out) {
  if (digits.size() > 3) {  // read digit by digit
    for (char d : digits) out.push_back(kOnes[d - '0']);
    return;
  }
  int n = std::stoi(digits);
  if (n >= 100) {
    out.push_back(kOnes[n / 100]);
    out.push_back("hundred");
    n %= 100;
    // Without this return, "200" would end in "zero".
    if (n == 0) return;
  }
  if (n < 20) {
    out.push_back(kOnes[n]);
  } else {
    out.push_back(kTens[n / 10]);
    if (n % 10) out.push_back(kOnes[n % 10]);
  }
}

// The crew's words that the dictionary spells otherwise, or lacks and has as parts, and the
// abbreviations the voices read letter by letter.
constexpr std::pair<const char *, const char *> kDictionarySpelling[] = {
    {"stabiliser", "stabilizer"},   {"pressurise", "pressurize"},   {"autobrake", "auto brake"},
    {"autobrakes", "auto brakes"},  {"speedbrake", "speed brake"},  {"speedbrakes", "speed brakes"},
    {"walkaround", "walk around"},  {"pushback", "push back"},      {"preflight", "pre flight"},
    {"apu", "a p u"},  {"atc", "a t c"},  {"rto", "r t o"},  {"gps", "g p s"},  {"klm", "k l m"},
    {"ta", "t a"},     {"ra", "r a"},      {"seatbelt", "seat belt"},  {"seatbelts", "seat belts"},
};

}  // namespace

// The table is matched exactly and in lower case, so words should come from spoken_words. One word
// may become several, which changes the count that an error rate is divided by.
std::vector<std::string> dictionary_words(const std::vector<std::string> &words) {
  std::vector<std::string> out;
  for (const auto &w : words) {
    const char *as = nullptr;
    for (const auto &[written, spelt] : kDictionarySpelling)
      if (w == written) as = spelt;
    if (!as) {
      out.push_back(w);
      continue;
    }
    std::string part;
    // The terminating null is handled as a separator before the loop ends, so the last part is
    // pushed like the others.
    for (const char *p = as;; ++p) {
      if (*p == ' ' || !*p) {
        out.push_back(part);
        part.clear();
        if (!*p) break;
      } else {
        part += *p;
      }
    }
  }
  return out;
}

std::vector<std::string> spoken_words(const std::string &text) {
  std::vector<std::string> out;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      number_words(word, out);
    } else {
      out.push_back(word);
    }
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool digit = std::isdigit(c), alpha = std::isalpha(c);
    // Splits where letters meet digits, in either order; punctuation is left to the branches
    // below.
    if (!word.empty() && (digit != static_cast<bool>(std::isdigit(static_cast<unsigned char>(word.back())))) &&
        (digit || alpha))
      flush();  // "V1" is two words, "v" and "one"
    if (alpha || digit) word += static_cast<char>(std::tolower(c));
    else if (c == '\'' && !word.empty() && i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1])))
      word += '\'';
    else flush();
  }
  // Text that ends without punctuation still has its last word pending.
  flush();
  return out;
}

// Keeps two rows of the distance table instead of all of it. "gear down" heard as "gear up down"
// costs 1, for the insertion. If nothing was heard, the result is the number of words said.
size_t word_errors(const std::vector<std::string> &said, const std::vector<std::string> &heard) {
  std::vector<size_t> row(heard.size() + 1), next(heard.size() + 1);
  for (size_t j = 0; j <= heard.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= said.size(); ++i) {
    next[0] = i;
    for (size_t j = 1; j <= heard.size(); ++j)
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (said[i - 1] == heard[j - 1] ? 0 : 1)});
    // After the swap `row` is the finished row, which is why the result is read from it; `next`
    // holds old values that the following pass overwrites.
    std::swap(row, next);
  }
  return row[heard.size()];
}

}  // namespace speech
