/*
 * Moves samples between sound files and mono float buffers through libsndfile. read_sound takes
 * the file at its own rate from read_sound_as_is and brings it to kRate; write_wav stores a buffer
 * as 16-bit mono. On failure they return false with a message in `error`, and the readers leave
 * `out` untouched.
 */
#include "assets/voicegen/soundfile.h"

#include <sndfile.h>

#include <algorithm>

namespace voicegen {

bool read_sound(const std::string &path, Samples *out, std::string *error) {
  Samples mono;
  int rate = 0;
  if (!read_sound_as_is(path, &mono, &rate, error)) return false;
  if (rate == kRate || mono.empty()) {
    *out = std::move(mono);
    return true;
  }
  // Linear resampling is plenty for speech.
  const double step = static_cast<double>(rate) / kRate;
  // A 44100 Hz file has a step of 2 and gives half as many samples.
  size_t n = static_cast<size_t>(static_cast<double>(mono.size()) / step);
  out->assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    double at = static_cast<double>(i) * step;
    size_t k = static_cast<size_t>(at);
    double frac = at - static_cast<double>(k);
    float b = k + 1 < mono.size() ? mono[k + 1] : mono[k];
    (*out)[i] = static_cast<float>(mono[k] * (1 - frac) + b * frac);
  }
  return true;
}

bool read_sound_as_is(const std::string &path, Samples *out, int *rate, std::string *error) {
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    *error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // The header's counts are checked before they size the buffer below. The cast makes the hour's
  // limit a 64-bit product, which an int could not hold at very high rates.
  if (info.frames < 0 || info.channels < 1 || info.samplerate < 1 ||
      info.frames > static_cast<sf_count_t>(info.samplerate) * 3600) {
    sf_close(f);
    *error = path + " is not a sound of at most an hour";
    return false;
  }
  std::vector<float> raw(static_cast<size_t>(info.frames) * static_cast<size_t>(std::max(1, info.channels)));
  sf_count_t got = sf_readf_float(f, raw.data(), info.frames);
  sf_close(f);
  const int ch = std::max(1, info.channels);
  // Sized by the frames really read, so a file that ends early gives a shorter sound, not trailing
  // zeros.
  Samples mono(static_cast<size_t>(std::max<sf_count_t>(0, got)));
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0;
    // Channels are interleaved within a frame. They are averaged, since a plain sum could pass
    // full scale: 0.5 and -0.1 give 0.2.
    for (int c = 0; c < ch; ++c) sum += raw[i * static_cast<size_t>(ch) + static_cast<size_t>(c)];
    mono[i] = sum / static_cast<float>(ch);
  }
  *rate = info.samplerate;
  *out = std::move(mono);
  return true;
}

bool write_wav(const std::string &path, const Samples &s, std::string *error, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Samples beyond -1..1 are then held at full scale instead of wrapping round in the 16-bit
  // conversion.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_count_t put = sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
  sf_close(f);
  if (put != static_cast<sf_count_t>(s.size())) {
    *error = "cannot write all of " + path;
    return false;
  }
  return true;
}

}  // namespace voicegen
