// Sound files through libsndfile, as mono samples at the pack's rate.
#pragma once

#include <string>

#include "assets/voicegen/dsp.h"

namespace voicegen {

// Reads a sound file as mono samples at kRate (channels averaged, other rates resampled
// linearly). False with the reason for a file that is missing or unreadable.
bool read_sound(const std::string &path, Samples *out, std::string *error);
// The same at the file's own rate, given in `rate`.
bool read_sound_as_is(const std::string &path, Samples *out, int *rate, std::string *error);
// Writes mono 16-bit PCM WAV (clipped at full scale).
bool write_wav(const std::string &path, const Samples &s, std::string *error, int rate = kRate);

}  // namespace voicegen
