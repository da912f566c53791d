// The voice pack's phrase catalogue on any text: phrases or a CatalogueError, and every file a
// phrase is written to stays inside the pack's folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/voicegen/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  try {
    for (const voicegen::Phrase &p : voicegen::read_catalogue(text, "fuzz.tsv")) {
      const std::string &f = p.file;
      if (f.empty() || f[0] == '/') abort();
      // No folder of it may be empty, "." or ".." (a name such as "..a.wav" is a name).
      for (size_t at = 0, end; at <= f.size(); at = end + 1) {
        end = f.find('/', at);
        if (end == std::string::npos) end = f.size();
        const std::string part = f.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") abort();
      }
      if (f.find('\\') != std::string::npos || f.find(':') != std::string::npos) abort();
      if (f.size() < 4 || f.compare(f.size() - 4, 4, ".wav") != 0) abort();
      for (char c : f)
        if (c >= 'A' && c <= 'Z') abort();
      if (p.parts.empty() || p.line < 1) abort();
    }
  } catch (const voicegen::CatalogueError &e) {
    if (std::string(e.what()).find("fuzz.tsv") == std::string::npos) abort();
  }
  return 0;
}
