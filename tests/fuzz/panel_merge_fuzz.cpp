// The panel configuration merge on any text: a panelcfg::Error, or a merged file that keeps
// every line of the text, reads back with the crew's windows in it, and merges again to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/merge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  installer::MergeResult result;
  try {
    result = installer::merge(text, "fuzz.cfg");
  } catch (const panelcfg::Error &e) {
    if (std::string(e.what()).rfind("fuzz.cfg:", 0) != 0) abort();  // the error names its line
    return 0;
  }
  if (!result.changed() && result.text != text) abort();
  // The aircraft's lines, in order.
  size_t at = 0, found = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    found = result.text.find(line, found);
    if (found == std::string::npos) abort();
    found += line.size();
    at = nl == std::string::npos ? text.size() : nl + 1;
  }
  installer::MergeResult again;
  try {
    again = installer::merge(result.text, "merged.cfg");
  } catch (const panelcfg::Error &) {
    abort();  // the merge wrote a file the reader refuses
  }
  if (again.changed() || again.text != result.text) abort();
  if (again.present.size() + again.clashes.size() != installer::crew_windows().size()) abort();
  return 0;
}
