// The Windows profile reader's rules over a file's text: sections and keys without case,
// blanks around names and values trimmed, one pair of surrounding quotes removed, the fallback
// (trailing blanks trimmed) when the section or key is missing, and the answer cut to the
// buffer with its terminator. Returns the length written, without the terminator.
#pragma once

#include <cstdint>
#include <string>

namespace host {

uint32_t profile_string(const std::string &file_text, const char *section, const char *key,
                        const char *fallback, char *out, uint32_t size);

}  // namespace host
