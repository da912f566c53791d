// commandcheck: how well the captain's commands are heard. Speaks every command of the grammar
// in several generated voices at two paces, hears each quiet and in pink noise, and counts the
// commands understood right, those taken for another command and those refused; then speaks
// sentences that are no command (lines of the phrase catalogue) and counts those taken for one.
// Prints Markdown tables and the recogniser's processor time per utterance.
// --conditions hears instead other voices (some made higher or deeper) in a cockpit's drone and
// under crew babble at 20 and 10 dB, through 8 kHz and back, at -30 dBFS and clipped, and phrases
// that lie next to a command or are its opposite (run_conditions). --voices names the voices heard
// in the conditions instead of the bench's own (a set the ear was never tuned on: espeak-ng's
// speak at their own pitch there).
//
//   commandcheck PHRASES.tsv [--jobs N] [--snr DB] [--show] [--scores FILE] [--others-from 0-9]
//                [--conditions | --condition NAME] [--voices ENGINE:VOICE[:CENTS[:PITCH]],...] [--try FILLERS:WIP:LW:BESIDE_MS:FILLER_MS:FILLER_WEIGHT:NEIGHBOURS:NOISE_FLOOR:NARROW_FILLER_WEIGHT:LEVEL_PEAK:DENOISE:FOLD:NON_RHOTIC:OPPOSITE_MARGIN:COMFORT_DB:WARP:REQUEST_SOUNDS,...]
//
// --scores writes one line per utterance heard (the setting tried, command or other, the
// outcome, voice, pace, quiet or noise, the words said and heard, the speech beside the
// command in ms, the processor time in ms; in the conditions also the band above 4 kHz in dB and
// the margin over the command's opposite), tab-separated.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "assets/voicegen/catalogue.h"
#include "assets/voicegen/speech.h"
#include "speech/captain.h"
#include "speech/words.h"

namespace fs = std::filesystem;

namespace {

struct Voice {
  const char *name;
  voicegen::Engine engine;
  const char *voice;
  double size;
};

constexpr Voice kVoices[] = {
    {"festival slt (US female)", voicegen::Engine::Festival, "cmu_us_slt_arctic_hts", 1.0},
    {"festival kal (US male)", voicegen::Engine::Festival, "kal_diphone", 1.0},
    {"festival ked (US male)", voicegen::Engine::Festival, "ked_diphone", 1.0},
    {"flite rms (US male)", voicegen::Engine::Flite, "rms", 1.0},
    {"flite awb (Scottish male)", voicegen::Engine::Flite, "awb", 1.0},
    {"espeak-ng en-us", voicegen::Engine::Espeak, "en-us", 1.0},
};
constexpr double kPaces[] = {0.9, 1.15};

// Pink noise (Paul Kellet's filter on a seeded white noise), scaled to `snr_db` below the
// speech's own level, added in place.
void add_pink(std::vector<int16_t> &pcm, double snr_db, uint32_t seed) {
  double speech = 0;
  size_t loud = 0;
  for (int16_t v : pcm)
    if (std::abs(v) > 300) speech += static_cast<double>(v) * v, ++loud;
  if (!loud) return;
  speech = std::sqrt(speech / static_cast<double>(loud));
  std::vector<double> noise(pcm.size());
  uint32_t s = seed ? seed : 1;
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, power = 0;
  for (auto &n : noise) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    double w = static_cast<double>(s) / 4294967296.0 * 2 - 1;
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.96900 * b2 + w * 0.1538520;
    b3 = 0.86650 * b3 + w * 0.3104856;
    b4 = 0.55000 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.0168980;
    n = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
    b6 = w * 0.115926;
    power += n * n;
  }
  const double rms = std::sqrt(power / static_cast<double>(noise.size()));
  const double gain = speech / std::pow(10.0, snr_db / 20.0) / rms;
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::clamp(std::lround(pcm[i] + noise[i] * gain), -32768L, 32767L));
}

struct Tally {
  int right = 0, wrong = 0, refused = 0;
  int said_otherwise = 0;  // of the right: heard as another way of saying the same input
  int all() const { return right + wrong + refused; }
};

// Speaks every utterance into a folder of its own, gone afterwards; says each failure.
bool speak_all(std::vector<voicegen::Utterance> &utterances, int jobs) {
  std::string dir = (fs::temp_directory_path() / "commandcheck.XXXXXX").string();
  if (!mkdtemp(dir.data())) return false;
  bool ok = voicegen::speak(utterances, {}, dir, jobs);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ok) {
    for (const auto &u : utterances)
      if (!u.error.empty()) std::fprintf(stderr, "commandcheck: %s\n", u.error.c_str());
  }
  return ok;
}

std::string percent(int n, int of) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f%%", of ? 100.0 * n / of : 0.0);
  return b;
}

// ---- Conditions: the ear off its tuning set --------------------------------------------------
// Every command in several voices of its own (and some made higher or deeper), heard quiet, in a
// cockpit's steady drone and under babble of crew lines at 20 and 10 dB, through 8 kHz and back,
// at -30 dBFS and clipped; phrases that are near neighbours or opposites of commands, and
// sentences and noise that are no command.

struct CondVoice {
  std::string name;
  voicegen::Engine engine;
  std::string voice;
  double size;
  bool shifted;  // a voice made higher or deeper: heard quiet and through 8 kHz only
  int pitch = 0;  // as voicegen::Utterance's
};

const std::vector<CondVoice> kBenchVoices = {
    {"festival slt", voicegen::Engine::Festival, "cmu_us_slt_arctic_hts", 1.0, false},
    {"festival kal", voicegen::Engine::Festival, "kal_diphone", 1.0, false},
    {"festival ked", voicegen::Engine::Festival, "ked_diphone", 1.0, false},
    {"flite rms", voicegen::Engine::Flite, "rms", 1.0, false},
    {"flite awb", voicegen::Engine::Flite, "awb", 1.0, false},
    {"espeak-ng en-us+m3", voicegen::Engine::Espeak, "en-us+m3", 1.0, false},
    {"festival slt +250 cents", voicegen::Engine::Festival, "cmu_us_slt_arctic_hts", 1.155, true},
    {"festival kal -200 cents", voicegen::Engine::Festival, "kal_diphone", 0.89, true},
    {"flite awb +200 cents", voicegen::Engine::Flite, "awb", 1.122, true},
};

// --voices ENGINE:VOICE[:CENTS[:PITCH]],...: the voices heard instead ("espeak:en-gb-x-rp",
// "festival:kal_diphone:-300"); a voice made higher or deeper is heard quiet and through 8 kHz.
// espeak-ng speaks at its own pitch (50) unless PITCH says otherwise.
bool parse_voices(const std::string &list, std::vector<CondVoice> *out) {
  std::stringstream in(list);
  for (std::string one; std::getline(in, one, ',');) {
    std::stringstream fields(one);
    std::string engine, voice, cents, pitch;
    std::getline(fields, engine, ':');
    std::getline(fields, voice, ':');
    std::getline(fields, cents, ':');
    std::getline(fields, pitch, ':');
    CondVoice v{one, voicegen::Engine::Espeak, voice, 1.0, false, engine == "espeak" ? 50 : 0};
    if (!pitch.empty()) v.pitch = std::atoi(pitch.c_str());
    if (engine == "festival") v.engine = voicegen::Engine::Festival;
    else if (engine == "flite") v.engine = voicegen::Engine::Flite;
    else if (engine != "espeak") return std::fprintf(stderr, "commandcheck: no engine \"%s\" (espeak, festival, flite)\n", engine.c_str()), false;
    if (voice.empty()) return std::fprintf(stderr, "commandcheck: \"%s\" names no voice\n", one.c_str()), false;
    if (!cents.empty()) v.size = std::pow(2.0, std::atof(cents.c_str()) / 1200), v.shifted = v.size != 1.0;
    out->push_back(v);
  }
  return !out->empty();
}

// Phrases that are no command yet lie next to one: the opposite order, the same words in
// another order, another checklist, radio words. `near` is the command it must never become
// ("" for any command).
struct Neighbour {
  const char *words;
  const char *near;
};
constexpr Neighbour kNeighbours[] = {
    {"gear up", "gear down"},
    {"landing gear up", "gear down"},
    {"flaps up", ""},
    {"flaps down", ""},
    {"flaps twenty", ""},
    {"ignition off", "ignition on"},
    {"weather radar off", "weather radar on"},
    {"seat belt signs on", "seat belt signs off"},
    {"stop engines", "start engines"},
    {"engine shutdown", "engine start"},
    {"after takeoff checklist", "before takeoff checklist"},
    {"after landing checklist", "landing checklist"},
    {"after start checklist", "before start checklist"},
    {"cleared for takeoff", "takeoff"},
    {"ramp stand by", "ramp go ahead"},
    {"ground stop", "ground go ahead"},
    {"roger", ""},
    {"stand by", ""},
    {"stand by one", ""},
    {"say again", ""},
    {"wilco", ""},
    {"affirmative", ""},
    {"negative", ""},
    {"request taxi", ""},
    {"request pushback", ""},
    {"request coffee", "request cups"},
    // Two the grammar does not hold: where they land says how a phrase outside it fares.
    {"request pillows", "request pills"},
    {"request juice", ""},
    {"request water", ""},
    {"go around", ""},
    {"positive rate", ""},
    {"rotate", ""},
};

// A float copy of the speech's loud part level (RMS of the frames within 20 dB of the loudest).
double active_rms(const std::vector<int16_t> &pcm) {
  std::vector<double> e;
  for (size_t f = 0; f + 160 <= pcm.size(); f += 160) {
    double s = 0;
    for (size_t k = 0; k < 160; ++k) s += static_cast<double>(pcm[f + k]) * pcm[f + k];
    e.push_back(s / 160);
  }
  if (e.empty()) return 1;
  const double top = *std::max_element(e.begin(), e.end());
  double sum = 0;
  int n = 0;
  for (double v : e)
    if (v > top / 100) sum += v, ++n;
  return std::sqrt(sum / std::max(n, 1));
}

uint32_t next_random(uint32_t &s) { return s ^= s << 13, s ^= s >> 17, s ^= s << 5; }

// A cockpit's steady drone: brown noise and a 115 Hz hum with its harmonics, equal in power.
std::vector<double> drone(size_t n, uint32_t seed) {
  std::vector<double> out(n);
  uint32_t s = seed | 1;
  double brown = 0, pb = 0, ph = 0;
  std::vector<double> b(n), h(n);
  for (size_t i = 0; i < n; ++i) {
    const double w = static_cast<double>(next_random(s)) / 4294967296.0 * 2 - 1;
    brown = 0.995 * brown + 0.1 * w;
    b[i] = brown;
    const double t = static_cast<double>(i) / speech::kListenRate;
    h[i] = std::sin(2 * M_PI * 115 * t) + 0.6 * std::sin(2 * M_PI * 230 * t + 1) + 0.4 * std::sin(2 * M_PI * 345 * t + 2) +
           0.25 * std::sin(2 * M_PI * 460 * t + 3) + 0.15 * std::sin(2 * M_PI * 920 * t);
    pb += b[i] * b[i], ph += h[i] * h[i];
  }
  const double gb = 1 / std::sqrt(pb / n + 1e-12), gh = 1 / std::sqrt(ph / n + 1e-12);
  for (size_t i = 0; i < n; ++i) out[i] = b[i] * gb + h[i] * gh;
  return out;
}

// `noise` (any level) added to `pcm` `snr_db` below the speech's loud part.
void add_noise(std::vector<int16_t> &pcm, const std::vector<double> &noise, double snr_db) {
  double p = 0;
  for (double v : noise) p += v * v;
  const double rms = std::sqrt(p / std::max<size_t>(noise.size(), 1) + 1e-12);
  const double gain = active_rms(pcm) / std::pow(10.0, snr_db / 20.0) / rms;
  for (size_t i = 0; i < pcm.size() && i < noise.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::clamp(std::lround(pcm[i] + noise[i] * gain), -32768L, 32767L));
}

// A 16 kHz signal's band below `cutoff` Hz (a windowed-sinc filter of 101 taps).
std::vector<double> low_pass(const std::vector<int16_t> &pcm, double cutoff) {
  constexpr int kTaps = 101;
  std::vector<double> h(kTaps);
  const double fc = cutoff / speech::kListenRate;
  double sum = 0;
  for (int k = 0; k < kTaps; ++k) {
    const int m = k - kTaps / 2;
    const double sinc = m == 0 ? 2 * fc : std::sin(2 * M_PI * fc * m) / (M_PI * m);
    h[static_cast<size_t>(k)] = sinc * (0.42 - 0.5 * std::cos(2 * M_PI * k / (kTaps - 1)) + 0.08 * std::cos(4 * M_PI * k / (kTaps - 1)));
    sum += h[static_cast<size_t>(k)];
  }
  std::vector<double> out(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    double acc = 0;
    for (int k = 0; k < kTaps; ++k) {
      const long j = static_cast<long>(i) + k - kTaps / 2;
      if (j >= 0 && j < static_cast<long>(pcm.size())) acc += h[static_cast<size_t>(k)] * pcm[static_cast<size_t>(j)];
    }
    out[i] = acc / sum;
  }
  return out;
}

// Through a telephone-quality channel: down to 8 kHz (nothing above 3.8 kHz kept) and back.
std::vector<int16_t> through_8k(const std::vector<int16_t> &pcm, uint32_t seed) {
  const std::vector<double> band = low_pass(pcm, 3800);
  std::vector<float> at8k;
  for (size_t i = 0; i < band.size(); i += 2) at8k.push_back(static_cast<float>(band[i] / 32768.0));
  return speech::to_listen_rate(at8k, 8000, seed);
}

enum Cond { Quiet, Drone20, Drone10, Babble20, Babble10, Narrow, Soft, Clipped, kConds };
constexpr const char *kCondNames[] = {"quiet", "drone 20 dB", "drone 10 dB", "babble 20 dB", "babble 10 dB",
                                      "8 kHz and back", "-30 dBFS", "clipped 6 dB"};

std::vector<int16_t> in_condition(const std::vector<int16_t> &clean, Cond c, const std::vector<double> &babble,
                                  uint32_t seed) {
  std::vector<int16_t> pcm = clean;
  switch (c) {
    case Quiet: break;
    case Drone20: case Drone10: add_noise(pcm, drone(pcm.size(), seed), c == Drone20 ? 20 : 10); break;
    case Babble20: case Babble10: {
      uint32_t s = seed | 1;
      const size_t at = babble.size() > pcm.size() ? next_random(s) % (babble.size() - pcm.size()) : 0;
      std::vector<double> part(babble.begin() + static_cast<long>(at),
                               babble.begin() + static_cast<long>(std::min(babble.size(), at + pcm.size())));
      add_noise(pcm, part, c == Babble20 ? 20 : 10);
      break;
    }
    case Narrow: pcm = through_8k(pcm, seed); break;
    case Soft:
      // The speech's peak at -30 dBFS (it was made at -6 dBFS).
      for (auto &v : pcm) v = static_cast<int16_t>(std::lround(v * std::pow(10.0, -24 / 20.0)));
      break;
    case Clipped:
      for (auto &v : pcm) v = static_cast<int16_t>(std::clamp(v * 4L, -32768L, 32767L));
      break;
    default: break;
  }
  return pcm;
}

std::vector<int16_t> as_heard(voicegen::Samples s, uint32_t seed) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  for (auto &v : s) v *= 0.5f / std::max(peak, 1e-6f);
  const size_t pad = voicegen::frames(0.25);
  s.insert(s.begin(), pad, 0.0f);
  s.resize(s.size() + pad, 0.0f);
  return speech::to_listen_rate(s, voicegen::kRate, seed);
}

int run_conditions(const std::vector<voicegen::Phrase> &phrases, const std::vector<std::string> &others, int jobs,
                   bool show, const std::vector<speech::GrammarTuning> &tunings, FILE *scores, const std::string &only_name,
                   const std::vector<CondVoice> &kCondVoices) {
  int only = -1;  // one condition alone (its name as printed), or all
  for (int c = 0; c < kConds; ++c)
    if (only_name == kCondNames[c]) only = c;
  if (!only_name.empty() && only < 0) {
    std::fprintf(stderr, "commandcheck: no condition \"%s\"\n", only_name.c_str());
    return 2;
  }
  const auto &commands = speech::spoken_commands();
  // What is spoken: each command in each voice, each neighbour phrase in each voice, the
  // sentences in the unshifted voices, and crew lines for the babble (lines 3, 13, 23 ... of
  // the catalogue in three voices: not the sentences counted as no command).
  struct Item {
    size_t voice;
    int kind;  // 0 command, 1 neighbour, 2 sentence, 3 babble line
    size_t index;
    std::string words;
  };
  std::vector<Item> items;
  std::vector<std::string> command_words;
  for (const auto &c : commands) command_words.push_back(c.words);
  for (size_t v = 0; v < kCondVoices.size(); ++v) {
    for (size_t c = 0; c < commands.size(); ++c) items.push_back({v, 0, c, commands[c].words});
    for (size_t n = 0; n < std::size(kNeighbours); ++n) items.push_back({v, 1, n, kNeighbours[n].words});
    if (!kCondVoices[v].shifted)
      for (size_t o = 0; o < others.size(); ++o) items.push_back({v, 2, o, others[o]});
  }
  {
    size_t lines = 0;
    for (size_t p = 3; p < phrases.size() && lines < 36; p += 10) {
      std::string words;
      for (const auto &part : phrases[p].parts)
        if (!part.effect) words += (words.empty() ? "" : " ") + part.text;
      if (words.empty()) continue;
      // Babble in three of the bench's own voices, whichever voices are heard.
      items.push_back({kCondVoices.size() + lines % 3, 3, lines, words});
      ++lines;
    }
  }
  std::vector<voicegen::Utterance> utterances;
  for (const auto &it : items) {
    static const CondVoice kTalkers[] = {kBenchVoices[0], kBenchVoices[3], kBenchVoices[1]};
    const CondVoice &v = it.voice < kCondVoices.size() ? kCondVoices[it.voice] : kTalkers[it.voice - kCondVoices.size()];
    voicegen::Utterance u;
    u.words = it.words;
    u.engine = v.engine;
    u.voice = v.voice;
    u.size = v.size;
    u.pitch = v.pitch;
    utterances.push_back(std::move(u));
  }
  if (!speak_all(utterances, jobs)) return 1;
  // Babble: three talkers, each the lines of one voice end to end, summed (each at its own level).
  std::vector<std::vector<double>> talkers(3);
  std::vector<std::vector<int16_t>> pcm(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    pcm[i] = as_heard(std::move(utterances[i].samples), static_cast<uint32_t>(i + 1));
    if (items[i].kind == 3) {
      auto &t = talkers[items[i].index % 3];
      for (int16_t v : pcm[i]) t.push_back(v);
    }
  }
  size_t shortest = SIZE_MAX;
  for (const auto &t : talkers) shortest = std::min(shortest, t.size());
  std::vector<double> babble(shortest, 0.0);
  for (size_t k = 0; k < talkers.size(); ++k)
    for (size_t i = 0; i < shortest; ++i) babble[i] += talkers[k][(i + k * shortest / 3) % talkers[k].size()];

  for (size_t tried = 0; tried < tunings.size(); ++tried) {
    std::string error;
    auto ear = speech::CaptainEar::open(&error, tunings[tried]);
    if (!ear) {
      std::fprintf(stderr, "commandcheck: %s\n", error.c_str());
      return 1;
    }
    if (tunings.size() > 1) std::printf("\n### setting %zu\n\n", tried + 1);
    // voice x condition: right, wrong, refused
    std::map<std::pair<size_t, int>, Tally> tally;
    std::map<std::string, std::pair<int, int>> single;  // one-word command: right, of
    std::map<int, std::array<int, 3>> neighbours;       // condition: taken, taken as the opposite, of
    std::map<int, std::pair<int, int>> flagged;         // condition: said to be narrowband, of
    int sentences = 0, taken = 0, noise_taken = 0, noise_tries = 0;
    std::pair<int, int> narrow_sentences;  // through 8 kHz: taken, of
    std::vector<double> times;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item &it = items[i];
      if (it.kind == 3) continue;
      const CondVoice &voice = kCondVoices[it.voice];
      for (int c = 0; c < kConds; ++c) {
        if (only >= 0 && c != only) continue;
        if (it.kind == 2 && c != Quiet && c != Narrow) continue;
        if (it.kind == 1 && c != Quiet && c != Drone20 && c != Babble20 && c != Narrow) continue;
        if (voice.shifted && c != Quiet && c != Narrow) continue;
        const auto heard_pcm = in_condition(pcm[i], static_cast<Cond>(c), babble, static_cast<uint32_t>(7919 * (i + 1) + c));
        const speech::Understood u = ear->hear(heard_pcm);
        times.push_back(u.seconds * 1000);
        flagged[c].first += u.narrowband, ++flagged[c].second;
        const char *outcome = "";
        if (it.kind == 0) {
          const auto &meant = commands[it.index];
          const bool right = u.command && std::string(u.command->panel) == meant.panel &&
                             std::string(u.command->spot) == meant.spot;
          Tally &t = tally[{it.voice, c}];
          if (right) ++t.right;
          else if (u.command) ++t.wrong;
          else ++t.refused;
          outcome = right ? "right" : u.command ? "wrong" : "refused";
          if (std::string(meant.words).find(' ') == std::string::npos) {
            auto &s = single[meant.words];
            s.first += right, ++s.second;
          }
          if (show && !right)
            std::printf("%s, %s: \"%s\" heard as \"%s\"%s, %d ms beside it\n", voice.name.c_str(), kCondNames[c],
                        it.words.c_str(), u.heard.c_str(), u.command ? " (a wrong command)" : "", u.beside_ms);
        } else if (it.kind == 1) {
          const Neighbour &n = kNeighbours[it.index];
          auto &a = neighbours[c];
          const speech::SpokenCommand *opposite = *n.near ? speech::command_for(n.near) : nullptr;
          const bool is_opposite = u.command && opposite && std::string(u.command->panel) == opposite->panel &&
                                   std::string(u.command->spot) == opposite->spot;
          a[0] += u.command != nullptr, a[1] += is_opposite, ++a[2];
          outcome = is_opposite ? "opposite" : u.command ? "taken" : "refused";
          if (show && u.command)
            std::printf("%s, %s: \"%s\" taken for \"%s\"%s\n", voice.name.c_str(), kCondNames[c], it.words.c_str(),
                        u.command->words, is_opposite ? " (the opposite)" : "");
        } else {
          if (c == Narrow) narrow_sentences.first += u.command != nullptr, ++narrow_sentences.second;
          else ++sentences, taken += u.command != nullptr;
          outcome = u.command ? "taken" : "refused";
          if (show && u.command)
            std::printf("%s: \"%s\" taken for \"%s\", %d ms beside it\n", voice.name.c_str(), it.words.c_str(), u.heard.c_str(),
                        u.beside_ms);
        }
        if (scores)
          std::fprintf(scores, "%zu\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%.1f\t%.1f\t%.2f\n", tried + 1,
                       it.kind == 0 ? "command" : it.kind == 1 ? "neighbour" : "other", outcome, voice.name.c_str(),
                       kCondNames[c], it.words.c_str(), u.heard.c_str(), u.beside_ms, u.seconds * 1000.0, u.high_band_db, u.opposite_margin);
      }
    }
    // Noise alone: drone and babble with nothing said, at the level they have under a command at
    // 10 dB (scaled against a command of the first voice).
    for (int k = 0; k < (only < 0 ? 20 : 0); ++k) {
      std::vector<int16_t> ref = pcm[static_cast<size_t>(k) % commands.size()];
      std::vector<int16_t> silent(ref.size() + 16000, 0);
      auto noisy = in_condition(ref, k % 2 ? Drone10 : Babble10, babble, static_cast<uint32_t>(31 * k + 1));
      for (size_t j = 0; j < silent.size(); ++j) silent[j] = static_cast<int16_t>(noisy[j % noisy.size()] - ref[j % ref.size()]);
      ++noise_tries;
      noise_taken += ear->hear(silent).command != nullptr;
    }
    std::printf("| voice |");
    for (int c = 0; c < kConds; ++c) std::printf(" %s |", kCondNames[c]);
    std::printf("\n|---|");
    for (int c = 0; c < kConds; ++c) std::printf("---|");
    std::printf("\n");
    std::map<int, Tally> all_plain, all_shifted;
    for (size_t v = 0; v < kCondVoices.size(); ++v) {
      std::printf("| %s |", kCondVoices[v].name.c_str());
      for (int c = 0; c < kConds; ++c) {
        auto f = tally.find({v, c});
        if (f == tally.end()) {
          std::printf(" |");
          continue;
        }
        const Tally &t = f->second;
        std::printf(" %s (%d wrong) |", percent(t.right, t.all()).c_str(), t.wrong);
        Tally &a = (kCondVoices[v].shifted ? all_shifted : all_plain)[c];
        a.right += t.right, a.wrong += t.wrong, a.refused += t.refused;
      }
      std::printf("\n");
    }
    for (auto *all : {&all_plain, &all_shifted}) {
      std::printf("| **%s** |", all == &all_plain ? "six voices" : "shifted voices");
      for (int c = 0; c < kConds; ++c) {
        auto f = all->find(c);
        if (f == all->end()) std::printf(" |");
        else std::printf(" **%s** (%d wrong) |", percent(f->second.right, f->second.all()).c_str(), f->second.wrong);
      }
      std::printf("\n");
    }
    std::printf("\n| one-word command | right over every voice and condition |\n|---|---|\n");
    for (const auto &[w, s] : single) std::printf("| %s | %d of %d (%s) |\n", w.c_str(), s.first, s.second, percent(s.first, s.second).c_str());
    std::printf("\n| near neighbours and opposites (%zu phrases) | taken for a command | taken for its opposite |\n|---|---|---|\n",
                std::size(kNeighbours));
    for (const auto &[c, a] : neighbours)
      std::printf("| %s | %d of %d | **%d** |\n", kCondNames[c], a[0], a[2], a[1]);
    std::printf("\n| condition | heard as telephone-quality sound |\n|---|---|\n");
    for (const auto &[c, f] : flagged) std::printf("| %s | %d of %d |\n", kCondNames[c], f.first, f.second);
    std::printf("\nsentences that are no command: %d of %d taken (%s), through 8 kHz %d of %d; noise alone: %d of %d taken\n",
                taken, sentences, percent(taken, sentences).c_str(), narrow_sentences.first, narrow_sentences.second,
                noise_taken, noise_tries);
    std::sort(times.begin(), times.end());
    if (!times.empty())
      std::printf("processor time per utterance: median %.1f ms, 95th percentile %.1f ms\n", times[times.size() / 2],
                  times[times.size() * 95 / 100]);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is printed, also into a file
  std::string catalogue_path;
  int jobs = 2;
  double snr = 20;
  bool show = false;
  bool conditions = false;  // the voices, noises, channels and levels of run_conditions
  std::string only_condition;  // --condition NAME: that one alone
  size_t others_from = 0;
  std::string scores_path;  // one line per utterance heard: what it was, what was heard, its scores
  std::vector<speech::GrammarTuning> tunings;
  std::vector<CondVoice> voices;  // --voices: heard in the conditions instead of the bench's own
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--snr" && i + 1 < argc) snr = std::atof(argv[++i]);
    else if (a == "--show") show = true;
    else if (a == "--conditions") conditions = true;
    else if (a == "--condition" && i + 1 < argc) conditions = true, only_condition = argv[++i];
    else if (a == "--scores" && i + 1 < argc) scores_path = argv[++i];
    else if (a == "--voices" && i + 1 < argc) {
      conditions = true;
      if (!parse_voices(argv[++i], &voices)) return 2;
    }
    else if (a == "--others-from" && i + 1 < argc) others_from = static_cast<size_t>(std::clamp(std::atoi(argv[++i]), 0, 9));
    else if (a == "--try" && i + 1 < argc) {
      // FILLERS[:WIP[:LW[:BESIDE_MS[:FILLER_MS[:FILLER_WEIGHT[:NEIGHBOURS[:NOISE_FLOOR[:NARROW_FILLER_WEIGHT[:LEVEL_PEAK[:DENOISE[:FOLD[:NON_RHOTIC[:OPPOSITE_MARGIN[:COMFORT_DB[:WARP[:REQUEST_SOUNDS]]]]]]]]]]]]]]]],
      // ... (NEIGHBOURS and NOISE_FLOOR 0 or 1): the ear tuned several
      // ways, on the same speech (a field left out keeps its setting)
      std::stringstream list(argv[++i]);
      for (std::string one; std::getline(list, one, ',');) {
        speech::GrammarTuning t;
        std::stringstream fields(one);
        std::string f;
        if (std::getline(fields, f, ':')) t.fillers = static_cast<size_t>(std::atoi(f.c_str()));
        if (std::getline(fields, f, ':') && !f.empty()) t.word_penalty = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.language_weight = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.beside_ms = std::atoi(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.beside_filler_ms = std::atoi(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.filler_weight = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.neighbours = f != "0";
        if (std::getline(fields, f, ':') && !f.empty()) t.noise_floor = f != "0";
        if (std::getline(fields, f, ':') && !f.empty()) t.narrowband_filler_weight = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.level_peak = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.denoise = f != "0";
        if (std::getline(fields, f, ':') && !f.empty()) t.narrowband_fold = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.non_rhotic = f != "0";
        if (std::getline(fields, f, ':') && !f.empty()) t.opposite_margin = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.comfort_db = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.warp = std::atof(f.c_str());
        if (std::getline(fields, f, ':') && !f.empty()) t.request_sounds = std::atof(f.c_str());
        tunings.push_back(t);
      }
    }
    else catalogue_path = a;
  }
  if (tunings.empty()) tunings.push_back({});
  if (catalogue_path.empty()) {
    std::fputs("usage: commandcheck PHRASES.tsv [--jobs N] [--snr DB] [--show] [--scores FILE] [--others-from 0-9]\n"
               "                    [--conditions | --condition NAME] [--voices ENGINE:VOICE[:CENTS[:PITCH]],...]\n"
               "                    [--try FILLERS:WIP:LW:BESIDE_MS:FILLER_MS:FILLER_WEIGHT:NEIGHBOURS:NOISE_FLOOR:NARROW_FILLER_WEIGHT:LEVEL_PEAK:DENOISE:FOLD:NON_RHOTIC:OPPOSITE_MARGIN:COMFORT_DB:WARP:REQUEST_SOUNDS,...]\n",
               stderr);
    return 2;
  }
  std::ifstream in(catalogue_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<voicegen::Phrase> phrases;
  try {
    phrases = voicegen::read_catalogue(text.str(), catalogue_path);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "commandcheck: %s\n", e.what());
    return 1;
  }
  // Sentences that are no command: every tenth spoken line of the catalogue (from the first, or
  // from the line --others-from names, for a second set the settings were not chosen on) whose
  // words hold no command (the first officer's "Gear down." would be one).
  std::vector<std::string> others;
  for (size_t p = others_from; p < phrases.size(); p += 10) {
    std::string words;
    for (const auto &part : phrases[p].parts)
      if (!part.effect) words += (words.empty() ? "" : " ") + part.text;
    if (words.empty()) continue;
    std::string joined;
    for (const auto &w : speech::spoken_words(words)) joined += " " + w;
    joined += " ";
    bool holds = false;
    for (const auto &c : speech::spoken_commands())
      if (joined.find(" " + std::string(c.words) + " ") != std::string::npos) holds = true;
    if (!holds) others.push_back(words);
  }

  if (conditions) {
    FILE *scores = scores_path.empty() ? nullptr : std::fopen(scores_path.c_str(), "w");
    const int status = run_conditions(phrases, others, jobs, show, tunings, scores, only_condition,
                                       voices.empty() ? kBenchVoices : voices);
    if (scores) std::fclose(scores);
    return status;
  }
  const auto &commands = speech::spoken_commands();
  struct Item {
    size_t voice;
    double pace;
    int command;  // -1: one of the other sentences
    std::string words;
  };
  std::vector<Item> items;
  std::vector<voicegen::Utterance> utterances;
  for (size_t v = 0; v < std::size(kVoices); ++v) {
    for (double pace : kPaces)
      for (size_t c = 0; c < commands.size(); ++c) items.push_back({v, pace, static_cast<int>(c), commands[c].words});
    for (const auto &o : others) items.push_back({v, 1.0, -1, o});
  }
  for (const auto &it : items) {
    voicegen::Utterance u;
    u.words = it.words;
    u.engine = kVoices[it.voice].engine;
    u.voice = kVoices[it.voice].voice;
    u.pace = it.pace;
    u.size = kVoices[it.voice].size;
    utterances.push_back(std::move(u));
  }
  if (!speak_all(utterances, jobs)) return 1;

  std::vector<std::vector<int16_t>> heard_pcm(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    voicegen::Samples s = std::move(utterances[i].samples);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    for (auto &v : s) v *= 0.5f / std::max(peak, 1e-6f);
    const size_t pad = voicegen::frames(0.25);
    s.insert(s.begin(), pad, 0.0f);
    s.resize(s.size() + pad, 0.0f);
    heard_pcm[i] = speech::to_listen_rate(s, voicegen::kRate, static_cast<uint32_t>(i + 1));
  }
  FILE *scores = scores_path.empty() ? nullptr : std::fopen(scores_path.c_str(), "w");
  if (!scores_path.empty() && !scores) {
    std::fprintf(stderr, "commandcheck: cannot write %s\n", scores_path.c_str());
    return 1;
  }
  for (size_t tried = 0; tried < tunings.size(); ++tried) {
  const speech::GrammarTuning &tuning = tunings[tried];
  std::string error;
  auto ear = speech::CaptainEar::open(&error, tuning);
  if (!ear) {
    std::fprintf(stderr, "commandcheck: %s\n", error.c_str());
    return 1;
  }
  if (tunings.size() > 1)
    std::printf("\n### %zu fillers, word insertion %g, grammar weight %g, speech beside a command %d ms (%d ms "
                "with a filler), filler weight %g\n\n",
                tuning.fillers, tuning.word_penalty, tuning.language_weight, tuning.beside_ms,
                tuning.beside_filler_ms, tuning.filler_weight);
  std::map<std::pair<size_t, double>, Tally> quiet, noisy;
  std::map<size_t, std::pair<int, int>> accepted;  // voice: (taken for a command, sentences)
  std::vector<double> times;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item &it = items[i];
    const auto &pcm = heard_pcm[i];
    for (int noise = 0; noise < (it.command >= 0 ? 2 : 1); ++noise) {
      auto heard_pcm = pcm;
      if (noise) add_pink(heard_pcm, snr, static_cast<uint32_t>(7919 * (i + 1)));
      const speech::Understood u = ear->hear(heard_pcm);
      times.push_back(u.seconds * 1000.0);
      // Right: the input the command is. "checked" heard as "check" is the same step of the dial,
      // and "wing anti ice off" heard as "wing anti ice on" the same click on the same toggle.
      const speech::SpokenCommand *meant = it.command < 0 ? nullptr : &commands[static_cast<size_t>(it.command)];
      const bool right = meant && u.command && std::string(u.command->panel) == meant->panel &&
                         std::string(u.command->spot) == meant->spot;
      if (scores) {
        const char *outcome = it.command < 0 ? (u.command ? "taken" : "refused")
                              : right        ? "right"
                              : u.command    ? "wrong"
                                             : "refused";
        std::fprintf(scores, "%zu\t%s\t%s\t%s\t%.2f\t%s\t%s\t%s\t%d\t%.1f\n", tried + 1,
                     it.command < 0 ? "other" : "command",
                     outcome, kVoices[it.voice].name, it.pace, noise ? "noise" : "quiet", it.words.c_str(),
                     u.heard.c_str(), u.beside_ms, u.seconds * 1000.0);
      }
      if (it.command < 0) {
        auto &a = accepted[it.voice];
        ++a.second;
        if (u.command) ++a.first;
        if (show && (u.command || u.beside_ms))
          std::printf("%s: \"%s\" as \"%s\", %d ms beside it\n", u.command ? "taken for a command" : "refused",
                      it.words.c_str(), u.heard.c_str(), u.beside_ms);
        continue;
      }
      Tally &t = (noise ? noisy : quiet)[{it.voice, it.pace}];
      if (right && std::string(u.command->words) != meant->words) ++t.said_otherwise;
      if (right) ++t.right;
      else if (u.command) ++t.wrong;
      else ++t.refused;
      if (show && (!right || std::string(u.command->words) != meant->words))
        std::printf("%s, pace %.2f, %s: \"%s\" heard as \"%s\"%s%s\n", kVoices[it.voice].name, it.pace,
                    noise ? "noise" : "quiet", it.words.c_str(), u.heard.c_str(), !u.command ? "" : right ? " (the same input)" : " (a wrong command)",
                    u.beside_ms ? (", " + std::to_string(u.beside_ms) + " ms beside it").c_str() : "");
    }
  }
  std::printf("| voice | pace | quiet: right | wrong | refused | pink noise %g dB: right | wrong | refused |\n"
              "|---|---|---|---|---|---|---|---|\n", snr);
  Tally q_all, n_all;
  for (const auto &[k, q] : quiet) {
    const Tally &n = noisy[k];
    std::printf("| %s | %.2f | %s | %d | %d | %s | %d | %d |\n", kVoices[k.first].name, k.second,
                percent(q.right, q.all()).c_str(), q.wrong, q.refused, percent(n.right, n.all()).c_str(), n.wrong,
                n.refused);
    q_all.right += q.right, q_all.wrong += q.wrong, q_all.refused += q.refused;
    n_all.right += n.right, n_all.wrong += n.wrong, n_all.refused += n.refused;
    q_all.said_otherwise += q.said_otherwise, n_all.said_otherwise += n.said_otherwise;
  }
  std::printf("| **all** (%d commands each) | | **%s** | %d | %d | **%s** | %d | %d |\n", q_all.all(),
              percent(q_all.right, q_all.all()).c_str(), q_all.wrong, q_all.refused,
              percent(n_all.right, n_all.all()).c_str(), n_all.wrong, n_all.refused);
  std::printf("\nRight is the input the command is: of the right, %d in quiet and %d in noise were heard as\n"
              "another way of saying the same input (\"check\" for \"checked\", \"on\" for \"off\" of a toggle).\n",
              q_all.said_otherwise, n_all.said_otherwise);
  int taken = 0, sentences = 0;
  std::printf("\n| voice | sentences that are no command | taken for a command |\n|---|---|---|\n");
  for (const auto &[v, a] : accepted) {
    std::printf("| %s | %d | %d (%s) |\n", kVoices[v].name, a.second, a.first, percent(a.first, a.second).c_str());
    taken += a.first, sentences += a.second;
  }
  std::printf("| **all** | %d | **%d (%s)** |\n", sentences, taken, percent(taken, sentences).c_str());
  std::sort(times.begin(), times.end());
  if (!times.empty())
    std::printf("\nprocessor time per utterance: median %.1f ms, 95th percentile %.1f ms\n",
                times[times.size() / 2], times[times.size() * 95 / 100]);
  }
  if (scores) std::fclose(scores);
  return 0;
}
