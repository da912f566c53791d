// The scenario reader on any text: a scenario or a ScenarioError naming the file and line,
// nothing else (no other exception, no crash, no hang).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  try {
    sim::Scenario s = sim::parse_scenario(text, "fuzz.scn");
    for (const sim::Line &line : s.lines)
      if (line.number < 1 || line.file != "fuzz.scn") abort();
  } catch (const sim::ScenarioError &e) {
    if (std::string(e.what()).rfind("fuzz.scn:", 0) != 0) abort();
  }
  // The pieces the reader is built from take any word too.
  const std::string word = text.substr(0, text.find('\n'));
  (void)sim::parse_duration(word);
  (void)sim::parse_clock(word);
  try {
    (void)sim::split_words(word);
  } catch (const sim::ScenarioError &) {
  }
  return 0;
}
