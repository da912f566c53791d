/*
 * Synthesises a sound from its description in words. The lower-cased words pick a row of a table,
 * the row gives shape, length and pitch, and the generator for that shape fills a buffer at kRate.
 * Generators need only get relative levels right, since make_effect finally scales the result to a
 * peak chosen by shape.
 */
#include "assets/voicegen/effects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace voicegen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Order decides when several keywords occur: "oxygen through the mask" matches the first row and
// becomes a breath, not a hiss. Keywords must be in lower case, because the description is lowered
// before the search. The last row is also what effect_for falls back on.
constexpr Effect kEffects[] = {
    {"through the mask", Shape::Breath, 3.0, 0},
    {"oxygen", Shape::Hiss, 2.0, 0},
    {"chime", Shape::Chime, 1.6, 988},
    {"click", Shape::Click, 0.08, 0},
    {"printer", Shape::Printer, 1.8, 0},
    {"selcal", Shape::Selcal, 2.25, 0},
    {"reset", Shape::Beep, 0.25, 1000},
    {"", Shape::Beep, 0.6, 660},
};

// SELCAL tone letters and their frequencies.
struct Tone {
  char letter;
  double hz;
};
constexpr Tone kSelcalTones[] = {
    {'A', 312.6}, {'B', 346.7}, {'C', 384.6}, {'D', 426.6}, {'E', 473.2},  {'F', 524.8},
    {'G', 582.1}, {'H', 645.7}, {'J', 716.1}, {'K', 794.3}, {'L', 881.0},  {'M', 977.2},
    {'P', 1083.9}, {'Q', 1202.3}, {'R', 1333.5}, {'S', 1479.1},
};
// The code each SELCAL set sounds, by the set number in its words ("set 3"); set 0 for none.
constexpr const char *kSelcalCodes[] = {"AB-CD", "AB-CD", "EF-GH", "JK-LM", "PQ-RS",
                                        "AC-EG", "BD-FH", "JL-PR", "KM-QS"};

std::string lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

double tone_hz(char letter) {
  for (const auto &t : kSelcalTones)
    if (t.letter == letter) return t.hz;
  return 0;
}

Samples hiss(size_t n, Noise &noise) {
  Biquad lp = Biquad::low_pass(2500), hp = Biquad::high_pass(400);
  for (int i = 0; i < 2000; ++i) hp(lp(noise()));  // let the filters settle
  Samples s(n);
  for (auto &v : s) v = hp(lp(noise()));
  return s;
}

Samples breath(size_t n, Noise &noise) {
  Samples s = hiss(n, noise);
  for (size_t i = 0; i < n; ++i) {
    // Half a sine wave across the buffer, squared below: the gain is 0.15 at the start, 0.575 a
    // quarter of the way in, 1 in the middle and close to 0.15 again at the end.
    double e = std::sin(kPi * static_cast<double>(i) / static_cast<double>(n));
    s[i] *= static_cast<float>(0.15 + 0.85 * e * e);
  }
  return s;
}

// Adds to the buffer rather than overwriting it, so a later strike sounds over the tail of an
// earlier one. A start past the end adds nothing.
void strike(Samples &s, size_t at, double hz, double decay) {
  for (size_t i = at; i < s.size(); ++i) {
    double t = static_cast<double>(i - at) / kRate;
    // The 4 ms ramp lets the tone begin at zero instead of with a jump; the exponential then falls
    // to about 37% every `decay` seconds.
    double env = std::exp(-t / decay) * std::min(1.0, t / 0.004);
    double v = std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t) + 0.1 * std::sin(6 * kPi * hz * t);
    s[i] += static_cast<float>(env * v);
  }
}

Samples chime(size_t n, double hz) {
  Samples s(n);
  strike(s, 0, hz, 0.35);
  // For 988 Hz the second tone is 790.4 Hz. It enters while the first still rings at about a fifth
  // of its level, exp(-0.55 / 0.35).
  strike(s, frames(0.55), hz * 0.8, 0.45);  // a major third below
  return s;
}

Samples click(size_t n, Noise &noise) {
  Samples s(n);
  // The knock lasts 176 samples; the rest of the buffer keeps the zeros it was created with.
  size_t knock = std::min(n, frames(0.008));
  Biquad bp = Biquad::band_pass(2200, 1.5);
  for (size_t i = 0; i < knock; ++i)
    s[i] = bp(noise()) * 4 * static_cast<float>(1.0 - static_cast<double>(i) / static_cast<double>(knock));
  return s;
}

Samples printer(size_t n, Noise &noise) {
  Samples s(n);
  Biquad bp = Biquad::band_pass(1800, 2.0);
  const double rate = 14;  // pin strikes a second
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // The phase runs from 0 to 1 in each 1/14 s, about 71 ms: the noise is loud for the first 39
    // ms and at a tenth of that until the next strike.
    double phase = std::fmod(t * rate, 1.0);
    double env = phase < 0.55 ? 1.0 : 0.1;
    double buzz = 0.5 + 0.5 * std::sin(2 * kPi * 260 * t);
    s[i] = static_cast<float>(bp(noise()) * env * (0.6 + 0.4 * buzz) * 3);
  }
  return s;
}

Samples selcal(size_t n, const std::string &words) {
  // For "set 3", atoi skips the space and reads 3, which picks "JK-LM": 716.1 with 794.3 Hz, then
  // 881.0 with 977.2 Hz. Words without "set", without a number after it, or with one outside the
  // table use entry 0.
  int set = 0;
  size_t at = words.find("set");
  if (at != std::string::npos) set = std::atoi(words.c_str() + at + 3);
  if (set < 0 || set >= static_cast<int>(std::size(kSelcalCodes))) set = 0;
  const char *code = kSelcalCodes[set];
  Samples s(n);
  const size_t pair = frames(1.0), gap = frames(0.25);
  const double tones[2][2] = {{tone_hz(code[0]), tone_hz(code[1])}, {tone_hz(code[3]), tone_hz(code[4])}};
  for (int p = 0; p < 2; ++p) {
    // The second pair starts at 22050 + 5513 = 27563 and ends at 49613, exactly the length that
    // 2.25 s gives.
    size_t start = static_cast<size_t>(p) * (pair + gap);
    for (size_t i = 0; i < pair && start + i < n; ++i) {
      double t = static_cast<double>(i) / kRate;
      // Ramps of 10 ms at both ends of a pair keep it from clicking.
      double env = std::min({1.0, t / 0.01, (1.0 - t) / 0.01});
      s[start + i] = static_cast<float>(env * (std::sin(2 * kPi * tones[p][0] * t) + std::sin(2 * kPi * tones[p][1] * t)));
    }
  }
  return s;
}

Samples beep(size_t n, double hz) {
  Samples s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<float>(std::sin(2 * kPi * hz * static_cast<double>(i) / kRate));
  fade_ends(s, 0.01);
  return s;
}

}  // namespace

const Effect &effect_for(const std::string &description) {
  const std::string d = lower(description);
  for (const auto &e : kEffects)
    if (d.find(e.keyword) != std::string::npos) return e;
  return kEffects[std::size(kEffects) - 1];
}

Samples make_effect(const std::string &description) {
  const Effect &e = effect_for(description);
  const size_t n = frames(e.seconds);
  // Seeded with the text as written, so a change of case alone picks the same row but gives
  // different noise.
  Noise noise(seed_of(description));
  Samples s;
  float level = 0.5f;
  switch (e.shape) {
    case Shape::Hiss: s = hiss(n, noise); level = 0.3f; break;
    case Shape::Breath: s = breath(n, noise); level = 0.35f; break;
    case Shape::Chime: s = chime(n, e.hz); break;
    case Shape::Click: s = click(n, noise); level = 0.6f; break;
    case Shape::Printer: s = printer(n, noise); level = 0.35f; break;
    case Shape::Selcal: s = selcal(n, lower(description)); level = 0.45f; break;
    case Shape::Beep: s = beep(n, e.hz); level = 0.4f; break;
  }
  normalise(s, level);
  return s;
}

}  // namespace voicegen
