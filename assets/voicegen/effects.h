// The sounds written in parentheses in the phrase catalogue ("(cabin chime)", "(printer)"),
// made from tones and noise rather than spoken.
#pragma once

#include <string>

#include "assets/voicegen/dsp.h"

namespace voicegen {

enum class Shape {
  Hiss,     // steady flowing gas: filtered noise; loops without a seam
  Breath,   // flow through a mask: noise that swells and fades once per period; loops too
  Chime,    // two struck tones, high then low
  Click,    // one short knock
  Printer,  // a dot-matrix line: bursts of buzzing noise
  Selcal,   // two pairs of simultaneous tones, a second each, by the set number in the words
  Beep,     // a short sine tone
};

struct Effect {
  const char *keyword;  // found anywhere in the words without case; "" matches anything
  Shape shape;
  double seconds;
  double hz;            // the tone of Chime and Beep
};

// The first row whose keyword the description holds.
const Effect &effect_for(const std::string &description);
// The samples of a description at kRate, the same on every run.
Samples make_effect(const std::string &description);

}  // namespace voicegen
