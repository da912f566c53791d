#include "speech/captain.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "assets/voicegen/speech.h"

namespace speech {

std::unique_ptr<CaptainEar> CaptainEar::open(std::string *error, const GrammarTuning &tuning) {
  RecogniserSetup setup;
  setup.grammar = command_grammar(tuning);
  setup.word_penalty = tuning.word_penalty;
  setup.language_weight = tuning.language_weight;
  setup.extra_words = extra_pronunciations();
  auto rec = Recogniser::open(setup, error);
  if (!rec) return nullptr;
  std::unique_ptr<CaptainEar> ear(new CaptainEar);
  ear->rec_ = std::move(rec);
  ear->tuning_ = tuning;
  return ear;
}

namespace {

// Each 10 ms frame's level in dB.
std::vector<double> frame_levels(const std::vector<int16_t> &pcm) {
  std::vector<double> level(pcm.size() / kFrameSamples);
  for (size_t f = 0; f < level.size(); ++f) {
    double sum = 0;
    for (size_t k = 0; k < static_cast<size_t>(kFrameSamples); ++k) {
      const double v = pcm[f * kFrameSamples + k];
      sum += v * v;
    }
    level[f] = 10 * std::log10(sum / kFrameSamples + 1);
  }
  return level;
}

// The speech with at most a quarter second of what is before and after it. The recogniser's
// voice activity detection leaves out longer quiet, and what it leaves out at the end would
// put its frames out of step with the audio's.
std::vector<int16_t> trimmed(const std::vector<int16_t> &pcm) {
  const std::vector<double> level = frame_levels(pcm);
  const size_t frames = level.size();
  const double top = frames ? *std::max_element(level.begin(), level.end()) : 0;
  size_t first = frames, last = 0;
  for (size_t f = 0; f < frames; ++f)
    if (level[f] > top - 25) first = std::min(first, f), last = f;
  if (first >= frames) return pcm;
  constexpr size_t kMargin = 25;  // frames: a quarter second
  const size_t from = (first > kMargin ? first - kMargin : 0) * kFrameSamples;
  const size_t to = std::min(pcm.size(), (last + 1 + kMargin) * kFrameSamples);
  return std::vector<int16_t>(pcm.begin() + static_cast<long>(from), pcm.begin() + static_cast<long>(to));
}

}  // namespace

Understood CaptainEar::hear(const std::vector<int16_t> &whole) {
  std::lock_guard<std::mutex> lk(mu_);
  const std::vector<int16_t> pcm = trimmed(whole);
  Hearing h = rec_->hear(pcm.data(), pcm.size());
  Understood u{h.words, command_for(h.words), h.seconds, 0};
  // Words that sound like a command inside a longer sentence: the recogniser, which knows only
  // the commands and a few filler words, may cover the rest of the sentence with silence.
  if (u.command) u.beside_ms = speech_beside_ms(pcm, h.segments, *u.command);
  if (u.command && tuning_.beside_ms > 0 && u.beside_ms > tuning_.beside_ms) u.command = nullptr;
  if (u.command && u.heard != u.command->words && u.beside_ms > tuning_.beside_filler_ms) u.command = nullptr;
  return u;
}

int speech_beside_ms(const std::vector<int16_t> &pcm, const std::vector<Hearing::Segment> &segments,
                     const SpokenCommand &command) {
  const std::vector<double> level = frame_levels(pcm);
  const size_t frames = level.size();
  const std::string words = " " + std::string(command.words) + " ";
  std::vector<char> inside(frames, 0);
  // The recogniser leaves out quiet before the words (its voice activity detection), so its
  // frames count from later in the audio, by as many frames as it heard fewer than there are
  // (a 25.6 ms window every 10 ms).
  constexpr size_t kWindow = 410;
  int late = 0;
  if (!segments.empty() && pcm.size() > kWindow)
    late = std::max(0, static_cast<int>((pcm.size() - kWindow) / kFrameSamples + 1) - (segments.back().end + 1));
  for (const auto &s : segments) {
    if (words.find(" " + s.word + " ") == std::string::npos) continue;
    for (int f = std::max(0, s.start + late); f <= s.end + late && f < static_cast<int>(frames); ++f)
      inside[static_cast<size_t>(f)] = 1;
  }
  std::vector<double> own;
  for (size_t f = 0; f < frames; ++f)
    if (inside[f]) own.push_back(level[f]);
  if (own.empty()) return 0;
  // Loud: within 10 dB of the command's loud frames (its 90th percentile). Room noise, a breath
  // or the key's click stay below that, or last less than the limit.
  std::nth_element(own.begin(), own.begin() + static_cast<long>(own.size() * 9 / 10), own.end());
  const double loud = own[own.size() * 9 / 10] - 10;
  int beside = 0;
  for (size_t f = 0; f < frames; ++f)
    if (!inside[f] && level[f] > loud) ++beside;
  return beside * 1000 / (kListenRate / kFrameSamples);
}

CaptainEar *shared_ear(std::string *error) {
  static std::mutex mu;
  static std::unique_ptr<CaptainEar> ear;
  static std::string why;
  static bool tried = false;
  std::lock_guard<std::mutex> lk(mu);
  if (!tried) {
    tried = true;
    ear = CaptainEar::open(&why);
  }
  if (!ear) *error = why;
  return ear.get();
}

bool speak_words(const std::string &text, const SpeakingVoice &voice, std::vector<int16_t> *pcm, std::string *error) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "tarvox-say.XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    *error = "cannot make a work folder for the captain's voice";
    return false;
  }
  std::vector<voicegen::Utterance> said(1);
  said[0].words = text;
  said[0].engine = voice.engine == "espeak"  ? voicegen::Engine::Espeak
                   : voice.engine == "flite" ? voicegen::Engine::Flite
                                             : voicegen::Engine::Festival;
  said[0].voice = voice.voice;
  said[0].pace = voice.pace;
  said[0].pitch = voice.pitch;
  said[0].size = voice.size;
  bool ok = voicegen::speak(said, {}, dir, 1);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ok) {
    *error = said[0].error;
    return false;
  }
  voicegen::Samples s = std::move(said[0].samples);
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  if (peak > 0)
    for (auto &v : s) v *= 0.5f / peak;
  const size_t quiet = voicegen::frames(0.25);
  s.insert(s.begin(), quiet, 0.0f);
  s.resize(s.size() + quiet, 0.0f);
  *pcm = to_listen_rate(s, voicegen::kRate, static_cast<uint32_t>(text.size() + 1));
  return true;
}

namespace {

uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool read_posted_audio(const std::string &body, std::vector<int16_t> *pcm, std::string *error, double max_seconds) {
  const auto *b = reinterpret_cast<const unsigned char *>(body.data());
  const size_t n = body.size();
  if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    // Raw samples.
    if (n % 2) return *error = "raw audio must be whole 16-bit samples", false;
    if (static_cast<double>(n / 2) > max_seconds * kListenRate) return *error = "the audio is too long", false;
    pcm->resize(n / 2);
    for (size_t i = 0; i < n / 2; ++i) (*pcm)[i] = static_cast<int16_t>(le16(b + 2 * i));
    return true;
  }
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const unsigned char *data = nullptr;
  size_t data_size = 0;
  for (size_t at = 12; at + 8 <= n;) {
    uint32_t size = le32(b + at + 4);
    const unsigned char *chunk = b + at + 8;
    size_t avail = std::min<size_t>(size, n - at - 8);
    if (std::memcmp(b + at, "fmt ", 4) == 0 && avail >= 16) {
      format = le16(chunk);
      channels = le16(chunk + 2);
      rate = le32(chunk + 4);
      bits = le16(chunk + 14);
      if (format == 0xFFFE && avail >= 26) format = le16(chunk + 24);  // the extensible form's sub-format
    } else if (std::memcmp(b + at, "data", 4) == 0) {
      data = chunk;
      data_size = avail;
      break;
    }
    at += 8 + static_cast<size_t>(size) + (size & 1);
  }
  if (!data || channels < 1 || channels > 8 || rate < 8000 || rate > 192000)
    return *error = "not a WAV file this server reads (no data, or odd channels or rate)", false;
  const bool pcm16 = format == 1 && bits == 16, float32 = format == 3 && bits == 32;
  if (!pcm16 && !float32) return *error = "WAV audio must be 16-bit PCM or 32-bit float", false;
  const size_t frame = static_cast<size_t>(channels) * (bits / 8), frames = data_size / frame;
  if (static_cast<double>(frames) > max_seconds * rate) return *error = "the audio is too long", false;
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      const unsigned char *p = data + i * frame + static_cast<size_t>(c) * (bits / 8);
      if (pcm16) {
        sum += static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
      } else {
        uint32_t u = le32(p);
        float f;
        std::memcpy(&f, &u, 4);
        sum += std::isfinite(f) ? f : 0.0f;
      }
    }
    mono[i] = sum / static_cast<float>(channels);
  }
  *pcm = to_listen_rate(mono, static_cast<int>(rate));
  return true;
}

}  // namespace speech
