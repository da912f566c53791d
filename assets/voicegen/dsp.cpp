/*
 * Does the sample-level work that the channels and effects are built from. The filter factories
 * compute coefficients already divided by a0; the filter then carries its last two inputs and
 * outputs from call to call, so one object serves one continuous stream, fed in order. The buffer
 * functions change their samples in place, except resample, which returns a new buffer.
 */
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
  // The older values move first, since writing x1_ before x2_ would lose the previous input. The
  // outputs are kept in double, so the rounding to float is not fed back.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return static_cast<float>(y);
}

// These steps never turn a nonzero state into zero, but a zero state would stay zero for good.
// That is why neither the constructor nor seed_of lets a 0 through.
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
  // Without this, silence would divide by zero and turn every sample into NaN.
  if (top <= 0) return;
  float g = peak / top;
  for (float &v : s) v *= g;
}

void fade_ends(Samples &s, double seconds) {
  // Half the length is the limit, so the two fades do not overlap in a short buffer.
  size_t n = std::min(frames(seconds), s.size() / 2);
  for (size_t i = 0; i < n; ++i) {
    float g = static_cast<float>(i) / static_cast<float>(n);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

// Rounds to the nearest sample: 0.25 s is 5512.5 samples and gives 5513.
size_t frames(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

Samples resample(const Samples &in, double from_rate, double to_rate) {
  if (in.empty() || from_rate == to_rate) return in;
  Samples x = in;
  // From 44100 to 22050 Hz the edge is 9922.5 Hz, below the 11025 Hz the new rate can carry.
  // Content above that would fold back as false tones when samples are skipped.
  const double edge = 0.45 * std::min(from_rate, to_rate);
  if (edge < 0.5 * from_rate * 0.98) {
    // Two cookbook low-pass sections at the source rate, run twice (eight poles).
    const double w = 2 * kPi * edge / from_rate, cw = std::cos(w);
    for (double q : {0.54, 1.31, 0.54, 1.31}) {
      const double alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
      const double b0 = (1 - cw) / 2 / a0, b1 = (1 - cw) / a0, a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
      double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      for (auto &v : x) {
        double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = v, y2 = y1, y1 = y;
        v = static_cast<float>(y);
      }
    }
  }
  const double step = from_rate / to_rate;
  const size_t n = static_cast<size_t>(static_cast<double>(x.size()) / step);
  Samples out(n);
  for (size_t i = 0; i < n; ++i) {
    double at = static_cast<double>(i) * step;
    size_t k = static_cast<size_t>(at);
    double frac = at - static_cast<double>(k);
    // The last input sample has no right-hand neighbour, so it is used twice.
    float b = k + 1 < x.size() ? x[k + 1] : x[k];
    out[i] = static_cast<float>(x[k] * (1 - frac) + b * frac);
  }
  return out;
}

}  // namespace voicegen
