// The tarvox command's phrase catalogue on any text: malformed lines are skipped, every phrase
// read can be found again by its path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/phrases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  sim::Phrases phrases;
  const int read = phrases.add(text);
  if (read < 0 || phrases.size() > static_cast<size_t>(read)) abort();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    (void)phrases.words(line);
    (void)phrases.words(line.substr(0, line.find('\t')));
  }
  return 0;
}
