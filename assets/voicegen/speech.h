// Spoken words from espeak-ng: one process a phrase, several at once.
#pragma once

#include <string>
#include <vector>

#include "assets/voicegen/dsp.h"

namespace voicegen {

struct Utterance {
  std::string words;
  std::string voice;  // espeak-ng -v
  int words_per_minute = 165;
  int pitch = 50;
  Samples samples;    // filled in by speak()
  std::string error;  // why it could not be spoken
};

// Speaks every utterance with `program` (espeak-ng), `jobs` processes at a time, using files
// under `work_dir`. The samples come back at kRate with the silence around the words cut to a
// short margin. Returns false when any utterance failed (its error says why).
bool speak(std::vector<Utterance> &utterances, const std::string &program, const std::string &work_dir, int jobs);

}  // namespace voicegen
