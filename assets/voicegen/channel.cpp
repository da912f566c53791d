#include "assets/voicegen/channel.h"

#include <cmath>

namespace voicegen {

namespace {

void band(Samples &s, double low, double high) {
  Biquad h1 = Biquad::high_pass(low), h2 = Biquad::high_pass(low), l1 = Biquad::low_pass(high),
         l2 = Biquad::low_pass(high);
  for (auto &v : s) v = l2(l1(h2(h1(v))));
}

void drive(Samples &s, float amount) {
  const float k = std::tanh(amount);
  for (auto &v : s) v = std::tanh(amount * v) / k;
}

}  // namespace

void through_channel(Samples &s, Channel channel, uint32_t seed) {
  switch (channel) {
    case Channel::Direct: return;
    case Channel::Interphone:
      band(s, 350, 3200);
      drive(s, 1.5f);
      return;
    case Channel::Radio: {
      band(s, 300, 2800);
      drive(s, 2.5f);
      Noise noise(seed);
      Biquad hp = Biquad::high_pass(1000);
      size_t voice = s.size(), tail = frames(0.12);
      s.resize(voice + tail, 0.0f);
      for (size_t i = 0; i < s.size(); ++i) {
        float hiss = hp(noise()) * 0.02f;
        if (i >= voice) hiss *= 8.0f * (1.0f - static_cast<float>(i - voice) / static_cast<float>(tail));
        s[i] += hiss;
      }
      return;
    }
    case Channel::Cabin: {
      band(s, 180, 5000);
      const size_t d1 = frames(0.07), d2 = frames(0.14);
      size_t n = s.size();
      s.resize(n + d2, 0.0f);
      for (size_t i = s.size(); i-- > 0;) {
        float e = 0;
        if (i >= d1 && i - d1 < n) e += 0.3f * s[i - d1];
        if (i >= d2 && i - d2 < n) e += 0.15f * s[i - d2];
        s[i] += e;
      }
      return;
    }
  }
}

}  // namespace voicegen
