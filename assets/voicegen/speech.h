// Spoken words from espeak-ng, festival or flite, several processes at once.
#pragma once

#include <string>
#include <vector>

#include "assets/voicegen/dsp.h"

namespace voicegen {

enum class Engine {
  Espeak,    // espeak-ng: one process a phrase
  Festival,  // festival: one process speaks a batch of phrases from a script
  Flite,     // flite: one process a phrase, its built-in voices ("rms", "awb", "slt", "kal")
};

struct Utterance {
  std::string words;
  Engine engine = Engine::Espeak;
  std::string voice;  // espeak-ng -v, festival's voice ("cmu_us_slt_arctic_hts", "kal_diphone") or flite's ("rms")
  double pace = 1;    // speaking rate: above 1 faster
  int pitch = 0;      // espeak-ng's 0 to 99; festival's diphone voices and flite's slt: the mean
                      // pitch in Hz (0: the voice's own; flite's rms and awb keep their own)
  double size = 1;    // the voice resampled: below 1 deeper and darker, above 1 higher (its pace kept)
  std::string accent; // festival: English with this accent (accents.h), "" as the voice speaks
  Samples samples;    // filled in by speak()
  std::string error;  // why it could not be spoken
};

struct Programs {
  std::string espeak = "espeak-ng";
  std::string festival = "festival";
  std::string flite = "flite";
};

// The crew's words that festival's lexicon lacks and its rules say wrongly, as festival's
// lexicon entries (Scheme, each word's syllables in festival's US English sounds).
std::string lexicon_scheme();

// Speaks every utterance, `jobs` processes at a time, using files under `work_dir`. The samples
// come back at kRate with the silence around the words cut to a short margin. Returns false
// when any utterance failed (its error says why). The same words in the same voice give the
// same samples on every run.
bool speak(std::vector<Utterance> &utterances, const Programs &programs, const std::string &work_dir, int jobs);

}  // namespace voicegen
