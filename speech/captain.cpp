#include "speech/captain.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "assets/voicegen/speech.h"
#include "speech/accents.h"
#ifdef TARVOX_SPEEXDSP
#include <speex/speex_preprocess.h>
#endif

namespace speech {

std::unique_ptr<CaptainEar> CaptainEar::open(std::string *error, const GrammarTuning &tuning) {
  RecogniserSetup setup;
  setup.grammar = command_grammar(tuning);
  setup.word_penalty = tuning.word_penalty;
  setup.language_weight = tuning.language_weight;
  setup.extra_words = extra_pronunciations(tuning);
  if (tuning.non_rhotic)
    for (auto &alt : non_rhotic_pronunciations(setup.model_dir + "/cmudict-en-us.dict", grammar_words(tuning)))
      setup.extra_words.push_back(std::move(alt));
  auto rec = Recogniser::open(setup, error);
  if (!rec) return nullptr;
  std::unique_ptr<CaptainEar> ear(new CaptainEar);
  ear->rec_ = std::move(rec);
  if (tuning.narrowband_filler_weight > 0) {
    GrammarTuning narrow = tuning;
    narrow.filler_weight = tuning.narrowband_filler_weight;
    setup.grammar = command_grammar(narrow);
    ear->narrow_ = Recogniser::open(setup, error);
    if (!ear->narrow_) return nullptr;
  }
  if (tuning.warp > 0) {
    for (auto [warp, into] : {std::pair{tuning.warp, &ear->high_}, std::pair{1 / tuning.warp, &ear->low_}}) {
      RecogniserSetup warped = setup;
      warped.options = {{"-warp_type", "inverse_linear"}, {"-warp_params", std::to_string(warp)}};
      *into = Recogniser::open(warped, error);
      if (!*into) return nullptr;
    }
  }
  // Each command with an opposite, and its opposite, as grammars of their own: a command heard is
  // weighed against its opposite on the same audio.
  if (tuning.opposite_margin > 0) {
    for (const auto &c : spoken_commands()) {
      const std::string opposite = opposites_of(c.words);
      if (opposite.empty()) continue;
      for (Recogniser *r : {ear->rec_.get(), ear->narrow_.get(), ear->high_.get(), ear->low_.get()})
        if (r && (!r->add_grammar(std::string("is ") + c.words, phrase_grammar(c.words, tuning), error) ||
                  !r->add_grammar(std::string("not ") + c.words, phrase_grammar(opposite, tuning), error)))
          return nullptr;
    }
  }
  ear->tuning_ = tuning;
  return ear;
}

namespace {

// This thread's processor time: an utterance is heard on one thread, whatever others do.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr double kNarrowbandDb = -30;  // the band above 4.4 kHz this far under the one below 4: narrowband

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

// A quiet microphone brought up to a speaking level: the recogniser's own tracking of silence and
// noise works on absolute levels, and speech at -30 dBFS was heard worse than the same at -6.
// The loud samples (the 99.9th percentile of their size) are raised to `peak`, never lowered, by
// at most 30 dB, and never so far that the quietest frames (room noise) come above -50 dBFS:
// room noise alone stays room noise.
void raise_level(std::vector<int16_t> &pcm, double peak) {
  if (pcm.empty()) return;
  std::vector<double> level = frame_levels(pcm);
  double floor_gain = 31.6;
  if (!level.empty()) {
    std::nth_element(level.begin(), level.begin() + static_cast<long>(level.size() / 10), level.end());
    floor_gain = std::pow(10.0, (40 - level[level.size() / 10]) / 20);  // 40 dB of 16-bit: -50 dBFS
  }
  std::vector<int> size(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) size[i] = std::abs(static_cast<int>(pcm[i]));
  const size_t at = size.size() * 999 / 1000;
  std::nth_element(size.begin(), size.begin() + static_cast<long>(at), size.end());
  const double gain = std::min({31.6, floor_gain, peak * 32767 / std::max(1, size[at])});
  if (gain <= 1.05) return;
  // With the same quiet dither as to_listen_rate's: audio this quiet may hold stretches of
  // digital silence, which confuse the recogniser's noise tracking.
  uint32_t state = 1;
  for (auto &v : pcm) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    const double dither = (static_cast<double>(state) / 4294967296.0 - 0.5) * 8.0;
    v = static_cast<int16_t>(std::clamp(std::lround(v * gain + dither), -32768L, 32767L));
  }
}

// A steady hiss `below` dB under the speech's loud frames (their 90th percentile), where the
// quietest frames (the 10th percentile) are quieter than that: stretches of digital silence
// between and around the words come to sound like a room.
bool add_comfort_noise(std::vector<int16_t> &pcm, double below) {
  std::vector<double> level = frame_levels(pcm);
  if (level.size() < 10) return false;
  std::sort(level.begin(), level.end());
  const double loud = level[level.size() * 9 / 10], quiet = level[level.size() / 10];
  const double target = loud - below;
  if (quiet > target - 3) return false;
  const double rms = std::pow(10.0, target / 20);
  uint32_t state = 12345;
  for (auto &v : pcm) {
    // The sum of three uniform draws: near enough a normal one, with a variance of 1/4.
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      sum += static_cast<double>(state) / 4294967296.0 - 0.5;
    }
    v = static_cast<int16_t>(std::clamp(std::lround(v + sum * 2 * rms), -32768L, 32767L));
  }
  return true;
}

// A windowed-sinc low-pass at `cutoff` Hz (101 taps: a transition some 500 Hz wide).
std::vector<double> low_pass(double cutoff) {
  constexpr int kTaps = 101;
  std::vector<double> h(kTaps);
  double sum = 0;
  const double fc = cutoff / kListenRate;
  for (int k = 0; k < kTaps; ++k) {
    const int m = k - kTaps / 2;
    h[static_cast<size_t>(k)] = (m == 0 ? 2 * fc : std::sin(2 * M_PI * fc * m) / (M_PI * m)) *
                                (0.42 - 0.5 * std::cos(2 * M_PI * k / (kTaps - 1)) + 0.08 * std::cos(4 * M_PI * k / (kTaps - 1)));
    sum += h[static_cast<size_t>(k)];
  }
  for (auto &v : h) v /= sum;
  return h;
}

// Narrowband audio given an upper band again: its band mirrored about 4 kHz (every other sample
// turned over), what lands above 4.2 kHz added at `gain`. The model was trained on 16 kHz speech
// and hears an empty upper band worse than a plausible one.
void fold_upwards(std::vector<int16_t> &pcm, double gain) {
  static const std::vector<double> h = low_pass(4200);
  const long n = static_cast<long>(pcm.size()), taps = static_cast<long>(h.size());
  std::vector<double> mirrored(pcm.size());
  for (long i = 0; i < n; ++i) mirrored[static_cast<size_t>(i)] = (i % 2 ? -1.0 : 1.0) * pcm[static_cast<size_t>(i)];
  std::vector<int16_t> out(pcm.size());
  for (long i = 0; i < n; ++i) {
    double low = 0;
    for (long k = 0; k < taps; ++k) {
      const long j = i + k - taps / 2;
      if (j >= 0 && j < n) low += h[static_cast<size_t>(k)] * mirrored[static_cast<size_t>(j)];
    }
    const double high = mirrored[static_cast<size_t>(i)] - low;
    out[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(std::lround(pcm[static_cast<size_t>(i)] + gain * high), -32768L, 32767L));
  }
  pcm.swap(out);
}

// speexdsp's noise suppressor, frame by frame (its estimate of the noise settles in the quiet
// before the words).
void denoise(std::vector<int16_t> &pcm) {
#ifdef TARVOX_SPEEXDSP
  SpeexPreprocessState *st = speex_preprocess_state_init(kFrameSamples, kListenRate);
  int on = 1, off = 0;
  speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_AGC, &off);
  speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_DEREVERB, &off);
  std::vector<spx_int16_t> frame(kFrameSamples);
  for (size_t at = 0; at + kFrameSamples <= pcm.size(); at += kFrameSamples) {
    std::copy(pcm.begin() + static_cast<long>(at), pcm.begin() + static_cast<long>(at + kFrameSamples), frame.begin());
    speex_preprocess_run(st, frame.data());
    std::copy(frame.begin(), frame.end(), pcm.begin() + static_cast<long>(at));
  }
  speex_preprocess_state_destroy(st);
#else
  (void)pcm;
#endif
}

}  // namespace

Understood CaptainEar::hear(const std::vector<int16_t> &whole) {
  std::lock_guard<std::mutex> lk(mu_);
  const double started = cpu_seconds();
  std::vector<int16_t> pcm = trimmed(whole);
  if (tuning_.level_peak > 0) raise_level(pcm, tuning_.level_peak);
  if (tuning_.denoise) denoise(pcm);
  const double high_db = high_band_db(pcm);
  const bool narrow = high_db < kNarrowbandDb;
  if (narrow && tuning_.narrowband_fold > 0) fold_upwards(pcm, tuning_.narrowband_fold);
  Recogniser &rec = narrow && narrow_ ? *narrow_ : *rec_;
  Understood u = judge(rec, pcm, false);
  // Heard as no command, a short utterance is heard again, and taken only if the command's own
  // words, nothing around them, are heard then:
  // - with a steady hiss under the words, where its quiet is quieter than that. Speech with
  //   stretches of digital silence in and around it (a synthetic voice, a microphone's noise
  //   gate) throws the recogniser's tracking of noise and silence off; with the hiss it hears
  //   such speech as it hears a room's;
  // - from a voice pitched far from most, on a frequency scale warped towards the one the model
  //   was trained on (a higher voice's formants lie higher too, a deeper one's lower).
  constexpr size_t kLongestCommand = 3 * kListenRate;  // with the quarter seconds around it
  if (!u.command && pcm.size() <= kLongestCommand) {
    std::vector<int16_t> hissing = pcm;
    const bool hissed = tuning_.comfort_db > 0 && add_comfort_noise(hissing, tuning_.comfort_db);
    // One hearing more at most (the time between letting go of the key and the command).
    Recogniser *second = &rec;
    if (high_) {
      const double pitch = median_pitch_hz(pcm);
      if (pitch > tuning_.high_pitch_hz) second = high_.get();
      else if (pitch > 0 && pitch < tuning_.low_pitch_hz) second = low_.get();
    }
    if (hissed || second != &rec) {
      const Understood again = judge(*second, hissed ? hissing : pcm, true);
      if (again.command) u = again;
    }
  }
  u.narrowband = narrow;
  u.high_band_db = high_db;
  u.seconds = cpu_seconds() - started;  // all of it: the audio made ready, every hearing, every rule
  return u;
}

Understood CaptainEar::judge(Recogniser &rec, const std::vector<int16_t> &pcm, bool words_alone) {
  Hearing h = rec.hear(pcm.data(), pcm.size());
  Understood u{h.words, command_for(h.words), h.seconds, 0};
  if (words_alone && u.command && u.heard != u.command->words) u.command = nullptr;
  // Under other people's speech the recogniser hears the command with more than one filler word
  // around it: let it be, so long as those words are no speech of the captain's (nothing beside
  // the command stands above the noise, as for one filler).
  if (!u.command && !words_alone && tuning_.noise_floor) u.command = command_among_fillers(h.words);
  // Words that sound like a command inside a longer sentence: the recogniser, which knows only
  // the commands and a few filler words, may cover the rest of the sentence with silence.
  if (u.command) u.beside_ms = speech_beside_ms(pcm, h.segments, *u.command, tuning_.noise_floor);
  if (u.command && tuning_.beside_ms > 0 && u.beside_ms > tuning_.beside_ms) u.command = nullptr;
  if (u.command && u.heard != u.command->words && u.beside_ms > tuning_.beside_filler_ms) u.command = nullptr;
  // A command with an opposite must fit the audio clearly better than the opposite: "ignition off"
  // may come out of the grammar as "ignition on" by a hair, and the other way of a switch is the
  // one mistake worse than not hearing at all.
  const std::string opposites = u.command ? opposites_of(u.command->words) : "";
  if (tuning_.opposite_margin > 0 && !opposites.empty()) {
    const Hearing is = rec.hear(pcm.data(), pcm.size(), std::string("is ") + u.command->words);
    const Hearing is_not = rec.hear(pcm.data(), pcm.size(), std::string("not ") + u.command->words);
    // Per frame of the words the two do not share ("on" of "ignition on" against "off"): the rest
    // of the audio fits both alike, and a long utterance would otherwise thin the difference.
    const std::string own = " " + std::string(u.command->words) + " ", other = " " + opposites + " ";
    int differing = 0;
    for (const auto &seg : is.segments)
      if (own.find(" " + seg.word + " ") != std::string::npos && other.find(" " + seg.word + " ") == std::string::npos)
        differing += seg.end - seg.start + 1;
    u.opposite_margin = static_cast<double>(is.score - is_not.score) / std::max(10, differing);
    if (is_not.words.empty()) u.opposite_margin = 1e9;  // the opposite cannot be made to fit at all
    if (u.opposite_margin < tuning_.opposite_margin) u.command = nullptr;
  }
  return u;
}

int speech_beside_ms(const std::vector<int16_t> &pcm, const std::vector<Hearing::Segment> &segments,
                     const SpokenCommand &command, bool against_noise) {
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
  const double top = own[own.size() * 9 / 10];
  double loud = top - 10;
  if (against_noise) {
    // ... and above the noise the speaker is heard in: a cockpit's drone or other people's
    // speech behind him is no speech of his. The noise is what the audio holds before and after
    // the command's words (the talk key pressed before speaking and let go after), and its
    // quietest frames; only what stands clearly above both counts. The bound stays 4 dB under the
    // command's own loud frames, so that a sentence said right after the key is pressed, whose
    // first frames are its own words, still counts as speech.
    std::vector<double> all(level), edges;
    constexpr size_t kEdge = 20;  // frames at either end
    for (size_t f = 0; f < frames; ++f)
      if (!inside[f] && (f < kEdge || f + kEdge >= frames)) edges.push_back(level[f]);
    std::nth_element(all.begin(), all.begin() + static_cast<long>(frames / 10), all.end());
    double noise = all[frames / 10] + 6;
    if (edges.size() >= kEdge / 2) {
      std::nth_element(edges.begin(), edges.begin() + static_cast<long>(edges.size() * 8 / 10), edges.end());
      noise = std::max(noise, edges[edges.size() * 8 / 10] + 3);
    }
    loud = std::max(loud, std::min(noise, top - 4));
  }
  int beside = 0;
  for (size_t f = 0; f < frames; ++f)
    if (!inside[f] && level[f] > loud) ++beside;
  return beside * 1000 / (kListenRate / kFrameSamples);
}

bool narrowband(const std::vector<int16_t> &pcm) { return high_band_db(pcm) < kNarrowbandDb; }

double median_pitch_hz(const std::vector<int16_t> &pcm) {
  // Every 20 ms, a 40 ms window of the audio at half its rate: the lag between 2 and 12.5 ms
  // (80 to 500 Hz) with the strongest normalised autocorrelation, where that is strong (voiced),
  // over the frames within 15 dB of the loudest.
  std::vector<double> half(pcm.size() / 2);
  for (size_t i = 0; i < half.size(); ++i) half[i] = 0.5 * (pcm[2 * i] + pcm[2 * i + 1]);
  constexpr size_t kWindow = 320, kStep = 160, kShortest = 16, kLongest = 100;
  std::vector<double> energy, pitches;
  for (size_t at = 0; at + kWindow + kLongest <= half.size(); at += kStep) {
    double e = 0;
    for (size_t k = 0; k < kWindow; ++k) e += half[at + k] * half[at + k];
    energy.push_back(e);
  }
  if (energy.empty()) return 0;
  const double top = *std::max_element(energy.begin(), energy.end());
  for (size_t f = 0; f < energy.size(); ++f) {
    if (energy[f] < top / 31.6 || energy[f] <= 0) continue;
    const size_t at = f * kStep;
    std::vector<double> r(kLongest + 2, 0.0);
    double best = 0;
    for (size_t lag = kShortest; lag <= kLongest; ++lag) {
      double xy = 0, yy = 0;
      for (size_t k = 0; k < kWindow; ++k) xy += half[at + k] * half[at + k + lag], yy += half[at + k + lag] * half[at + k + lag];
      r[lag] = xy / std::sqrt(energy[f] * yy + 1e-9);
      best = std::max(best, r[lag]);
    }
    if (best <= 0.6) continue;
    // A periodic sound repeats at twice its period too, nearly as strongly: the shortest lag
    // that peaks near the best is the period.
    for (size_t lag = kShortest; lag <= kLongest; ++lag)
      if (r[lag] >= 0.85 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
        pitches.push_back(kListenRate / 2.0 / static_cast<double>(lag));
        break;
      }
  }
  if (pitches.size() < 3) return 0;
  std::nth_element(pitches.begin(), pitches.begin() + static_cast<long>(pitches.size() / 2), pitches.end());
  return pitches[pitches.size() / 2];
}

double high_band_db(const std::vector<int16_t> &pcm) {
  // The band above 4.4 kHz against the band just under 4 kHz (2.8 to 3.8 kHz), over the frames
  // within 30 dB of the loudest. Speech through a 16 kHz microphone falls off gently above 4 kHz:
  // its fricatives and the vowels' upper harmonics there are some 5 to 25 dB under the band
  // below; through 8 kHz the band above holds only the dither and what the rate change leaves,
  // 35 dB or more under it, whatever the voice.
  static const std::vector<double> below_high = low_pass(4400), below_3800 = low_pass(3800), below_2800 = low_pass(2800);
  const std::vector<double> level = frame_levels(pcm);
  if (level.empty()) return 0;
  const double top = *std::max_element(level.begin(), level.end());
  auto filtered = [&](const std::vector<double> &h, size_t i) {
    double acc = 0;
    const int taps = static_cast<int>(h.size());
    for (int k = 0; k < taps; ++k) {
      const long j = static_cast<long>(i) + k - taps / 2;
      if (j >= 0 && j < static_cast<long>(pcm.size())) acc += h[static_cast<size_t>(k)] * pcm[static_cast<size_t>(j)];
    }
    return acc;
  };
  double band = 0, high = 0;
  for (size_t f = 0; f < level.size(); ++f) {
    if (level[f] < top - 30) continue;
    for (size_t i = f * kFrameSamples; i < (f + 1) * kFrameSamples; i += 3) {  // every third sample will do
      const double above = pcm[i] - filtered(below_high, i);
      const double under = filtered(below_3800, i) - filtered(below_2800, i);
      high += above * above, band += under * under;
    }
  }
  return band > 0 ? 10 * std::log10(high / band + 1e-12) : 0;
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
