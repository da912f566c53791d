// Small text helpers shared by the host's readers.
#pragma once

#include <string>

namespace host {

std::string trim(const std::string &s);
std::string lower(const std::string &s);
bool iequals(const std::string &a, const std::string &b);
bool istarts_with(const std::string &s, const std::string &prefix);

}  // namespace host
