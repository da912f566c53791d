/*
 * Trims and compares text by working on copies, one byte at a time, so the caller's strings stay
 * unchanged.
 */
#include "host/text_util.h"

#include <cctype>

namespace host {

std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lower(const std::string &s) {
  std::string out = s;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be.
  for (auto &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool iequals(const std::string &a, const std::string &b) { return lower(a) == lower(b); }

bool istarts_with(const std::string &s, const std::string &prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

}  // namespace host
