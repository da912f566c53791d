#include "assets/voicegen/dsp.h"

#include <algorithm>
#include <cmath>

namespace voicegen {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

Biquad Biquad::low_pass(double hz, double q) {
  Biquad f;
  double w = 2 * kPi * hz / kRate, alpha = std::sin(w) / (2 * q), cw = std::cos(w), a0 = 1 + alpha;
  f.b0_ = (1 - cw) / 2 / a0;
  f.b1_ = (1 - cw) / a0;
  f.b2_ = (1 - cw) / 2 / a0;
  f.a1_ = -2 * cw / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::high_pass(double hz, double q) {
  Biquad f;
  double w = 2 * kPi * hz / kRate, alpha = std::sin(w) / (2 * q), cw = std::cos(w), a0 = 1 + alpha;
  f.b0_ = (1 + cw) / 2 / a0;
  f.b1_ = -(1 + cw) / a0;
  f.b2_ = (1 + cw) / 2 / a0;
  f.a1_ = -2 * cw / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::band_pass(double hz, double q) {
  Biquad f;
  double w = 2 * kPi * hz / kRate, alpha = std::sin(w) / (2 * q), cw = std::cos(w), a0 = 1 + alpha;
  f.b0_ = alpha / a0;
  f.b1_ = 0;
  f.b2_ = -alpha / a0;
  f.a1_ = -2 * cw / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

float Biquad::operator()(float x) {
  double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return static_cast<float>(y);
}

float Noise::operator()() {
  // xorshift32
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(state_ / 2147483648.0 - 1.0);
}

uint32_t seed_of(const std::string &text) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h ? h : 1;
}

void normalise(Samples &s, float peak) {
  float top = 0;
  for (float v : s) top = std::max(top, std::fabs(v));
  if (top <= 0) return;
  float g = peak / top;
  for (float &v : s) v *= g;
}

void fade_ends(Samples &s, double seconds) {
  size_t n = std::min(frames(seconds), s.size() / 2);
  for (size_t i = 0; i < n; ++i) {
    float g = static_cast<float>(i) / static_cast<float>(n);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

size_t frames(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

}  // namespace voicegen
