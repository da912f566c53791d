// The settings file's profile reader on any file, section, key, fallback and buffer size: the
// answer always fits the buffer with its terminator, and the length it gives is the text's.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint32_t bytes = in.ConsumeIntegralInRange<uint32_t>(0, 300);
  const uint8_t absent = in.ConsumeIntegral<uint8_t>();  // which of the names are null
  const std::string section = in.ConsumeRandomLengthString(64);
  const std::string key = in.ConsumeRandomLengthString(64);
  const std::string fallback = in.ConsumeRandomLengthString(300);
  const std::string file = in.ConsumeRemainingBytesAsString();

  // Exactly the bytes asked for, so that the sanitizer sees one written past them.
  std::unique_ptr<char[]> out(bytes ? new char[bytes] : nullptr);
  const uint32_t n = host::profile_string(file, absent & 1 ? nullptr : section.c_str(),
                                          absent & 2 ? nullptr : key.c_str(),
                                          absent & 4 ? nullptr : fallback.c_str(), out.get(),
                                          bytes);
  if (bytes == 0) {
    if (n != 0) abort();
    return 0;
  }
  if (n >= bytes) abort();
  if (out[n] != '\0') abort();
  // The settings file may hold zero bytes of its own: the answer's text never runs past n.
  if (strnlen(out.get(), bytes) > n) abort();
  return 0;
}
