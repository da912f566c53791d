// Small signal tools for the voice pack: mono sample buffers, filters and a repeatable noise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicegen {

constexpr int kRate = 22050;  // espeak-ng's own rate: every file of the pack uses it

using Samples = std::vector<float>;

// Second-order filter sections (the audio cookbook's forms).
class Biquad {
 public:
  static Biquad low_pass(double hz, double q = 0.707);
  static Biquad high_pass(double hz, double q = 0.707);
  static Biquad band_pass(double hz, double q);
  float operator()(float x);

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A repeatable white noise in -1..1: the same seed gives the same pack on every build.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  float operator()();

 private:
  uint32_t state_;
};

uint32_t seed_of(const std::string &text);
// Scales so the loudest sample is `peak` (silence stays silence).
void normalise(Samples &s, float peak);
// Short fades at both ends so a cut never clicks.
void fade_ends(Samples &s, double seconds);
size_t frames(double seconds);
// From one rate to another, low-passed below the lower rate's band edge first.
Samples resample(const Samples &in, double from_rate, double to_rate);

}  // namespace voicegen
