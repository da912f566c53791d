#include "assets/voicegen/channel.h"

#include <algorithm>
#include <cmath>

namespace voicegen {

namespace {

void band(Samples &s, double low, double high) {
  Biquad h1 = Biquad::high_pass(low), h2 = Biquad::high_pass(low), l1 = Biquad::low_pass(high),
         l2 = Biquad::low_pass(high);
  for (auto &v : s) v = l2(l1(h2(h1(v))));
}

// A compressor as radios and interphones have: above `threshold` (of full scale) the level
// grows by 1/ratio; quick to catch a peak, slower to let go. Makes up the gain it took.
void compress(Samples &s, float threshold, float ratio) {
  const float attack = 1.0f - std::exp(-1.0f / (0.004f * kRate)), release = 1.0f - std::exp(-1.0f / (0.12f * kRate));
  float env = 0, peak = 0;
  for (auto &v : s) {
    const float a = std::fabs(v);
    env += (a > env ? attack : release) * (a - env);
    const float gain = env > threshold ? std::pow(env / threshold, 1.0f / ratio - 1.0f) : 1.0f;
    v *= gain;
    peak = std::max(peak, std::fabs(v));
  }
  if (peak > 0)
    for (auto &v : s) v *= 0.7f / peak;
}

void drive(Samples &s, float amount) {
  const float k = std::tanh(amount);
  for (auto &v : s) v = std::tanh(amount * v) / k;
}

// Hiss inside the channel's own band, `level` of full scale (the words peak at 0.7); `tail`
// seconds of it after the words, louder, as a squelch closing.
void hiss(Samples &s, uint32_t seed, double low, double high, float level, double tail_seconds, float tail_level) {
  Noise noise(seed);
  Biquad h1 = Biquad::high_pass(low), h2 = Biquad::high_pass(low), l1 = Biquad::low_pass(high),
         l2 = Biquad::low_pass(high);
  for (int i = 0; i < 2000; ++i) l2(l1(h2(h1(noise()))));  // let the filters settle
  const size_t voice = s.size(), tail = frames(tail_seconds);
  s.resize(voice + tail, 0.0f);
  for (size_t i = 0; i < s.size(); ++i) {
    float n = l2(l1(h2(h1(noise())))) * level;
    if (i >= voice) n *= tail_level / level * (1.0f - static_cast<float>(i - voice) / static_cast<float>(tail));
    s[i] += n;
  }
}

}  // namespace

void through_channel(Samples &s, Channel channel, uint32_t seed) {
  switch (channel) {
    case Channel::Direct: return;
    case Channel::Interphone:
      band(s, 300, 3400);
      compress(s, 0.2f, 2.5f);
      drive(s, 1.2f);
      hiss(s, seed, 300, 3400, 0.004f, 0.0, 0.0f);
      return;
    case Channel::Radio:
      band(s, 300, 3400);
      compress(s, 0.2f, 2.5f);
      drive(s, 1.2f);
      hiss(s, seed, 400, 3000, 0.006f, 0.12, 0.08f);
      return;
    case Channel::Cabin: {
      band(s, 200, 5000);
      const size_t d1 = frames(0.045), d2 = frames(0.11);
      size_t n = s.size();
      s.resize(n + d2, 0.0f);
      for (size_t i = s.size(); i-- > 0;) {
        float e = 0;
        if (i >= d1 && i - d1 < n) e += 0.15f * s[i - d1];
        if (i >= d2 && i - d2 < n) e += 0.06f * s[i - d2];
        s[i] += e;
      }
      return;
    }
  }
}

}  // namespace voicegen
