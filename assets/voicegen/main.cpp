// voicegen: the generated voice pack. Reads the phrase catalogue and writes one WAV file per
// phrase: words spoken by festival, flite or espeak-ng in the voice of whoever says them (voices.cpp),
// through their channel (channel.cpp), sounds in parentheses made from tones and noise
// (effects.cpp).
//
//   voicegen PHRASES.tsv OUT_DIR [--jobs N] [--espeak PROGRAM] [--festival PROGRAM] [--flite PROGRAM]
//   voicegen PHRASES.tsv --manifest
//
// OUT_DIR stands for the simulator's sound\tarvox\747 folder; each file goes to its path there
// in lower case. --manifest lists each file with its speaker, channel and words (tab between)
// instead, for scripts/voice_bench.sh. To try a voice: --every N speaks every Nth phrase only,
// --voice ENGINE:VOICE:PACE:PITCH:SIZE[:ACCENT] speaks them all in that voice (ENGINE festival,
// flite or espeak; ACCENT es, fr, de or uk, festival only), --channel NAME through one channel
// (direct, interphone, radio, cabin).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/voicegen/accents.h"
#include "assets/voicegen/catalogue.h"
#include "assets/voicegen/channel.h"
#include "assets/voicegen/effects.h"
#include "assets/voicegen/soundfile.h"
#include "assets/voicegen/speech.h"
#include "assets/voicegen/voices.h"

namespace fs = std::filesystem;
using namespace voicegen;

namespace {

constexpr double kGapSeconds = 0.15;  // between a sound and the words after it
constexpr float kSpeechPeak = 0.7f;  // one voice alone stays well below where a mix is softened

int usage() {
  std::fputs("usage: voicegen PHRASES.tsv OUT_DIR [--jobs N] [--espeak PROGRAM] [--festival PROGRAM] [--flite PROGRAM]\n"
             "               [--every N] [--voice ENGINE:VOICE:PACE:PITCH:SIZE[:ACCENT]] [--channel NAME]\n"
             "       voicegen PHRASES.tsv --manifest\n",
             stderr);
  return 2;
}

struct WorkDir {
  std::string path;
  WorkDir() {
    std::string pattern = (fs::temp_directory_path() / "voicegen.XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~WorkDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// "festival:kal_diphone:1.0:0:0.9", and optionally an accent: "festival:kal_diphone:1.0:0:0.9:fr"
bool parse_voice(const std::string &spec, Speaker *out, std::string *storage) {
  std::vector<std::string> f;
  std::stringstream in(spec);
  for (std::string x; std::getline(in, x, ':');) f.push_back(x);
  if ((f.size() != 5 && f.size() != 6) || (f[0] != "festival" && f[0] != "espeak" && f[0] != "flite")) return false;
  storage[0] = f[1];
  storage[1] = f.size() == 6 ? f[5] : "";
  if (!storage[1].empty() && (f[0] != "festival" || accent_phones(storage[1]).empty())) return false;
  *out = {"tried voice", f[0] == "festival" ? Engine::Festival : f[0] == "flite" ? Engine::Flite : Engine::Espeak, storage[0].c_str(),
          std::atof(f[2].c_str()), std::atoi(f[3].c_str()), std::atof(f[4].c_str()), storage[1].c_str()};
  return out->pace > 0 && out->size > 0;
}

bool parse_channel(const std::string &name, Channel *out) {
  const std::pair<const char *, Channel> names[] = {
      {"direct", Channel::Direct}, {"interphone", Channel::Interphone}, {"radio", Channel::Radio}, {"cabin", Channel::Cabin}};
  for (const auto &[n, c] : names)
    if (name == n) return *out = c, true;
  return false;
}

std::string words_of(const Phrase &p) {
  std::string w;
  for (const auto &part : p.parts)
    if (!part.effect) w += (w.empty() ? "" : " ") + part.text;
  return w;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> positional;
  int jobs = static_cast<int>(std::thread::hardware_concurrency());
  Programs programs;
  bool manifest = false;
  int every = 1;
  Speaker tried{};
  std::string tried_name[2];  // the voice and the accent named
  bool trying = false;
  Channel channel{};
  bool one_channel = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--jobs" && i + 1 < argc) jobs = std::atoi(argv[++i]);
    else if (a == "--espeak" && i + 1 < argc) programs.espeak = argv[++i];
    else if (a == "--festival" && i + 1 < argc) programs.festival = argv[++i];
    else if (a == "--flite" && i + 1 < argc) programs.flite = argv[++i];
    else if (a == "--manifest") manifest = true;
    else if (a == "--every" && i + 1 < argc) every = std::max(1, std::atoi(argv[++i]));
    else if (a == "--voice" && i + 1 < argc) {
      if (!parse_voice(argv[++i], &tried, tried_name)) return usage();
      trying = true;
    } else if (a == "--channel" && i + 1 < argc) {
      if (!parse_channel(argv[++i], &channel)) return usage();
      one_channel = true;
    } else if (!a.empty() && a[0] == '-') return usage();
    else positional.push_back(a);
  }
  if (positional.size() != (manifest ? 1u : 2u)) return usage();
  jobs = std::clamp(jobs, 1, 16);
  const auto t0 = std::chrono::steady_clock::now();

  std::ifstream in(positional[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "voicegen: cannot read %s\n", positional[0].c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<Phrase> phrases;
  try {
    phrases = read_catalogue(text.str(), positional[0]);
  } catch (const CatalogueError &e) {
    std::fprintf(stderr, "voicegen: %s\n", e.what());
    return 1;
  }
  if (every > 1) {
    std::vector<Phrase> some;
    for (size_t p = 0; p < phrases.size(); p += static_cast<size_t>(every)) some.push_back(phrases[p]);
    phrases = std::move(some);
  }
  auto speaker_of = [&](const Phrase &p) -> const Speaker & { return trying ? tried : *voice_for(p.path).speaker; };
  auto channel_of = [&](const Phrase &p) { return one_channel ? channel : voice_for(p.path).channel; };
  if (manifest) {
    for (const auto &p : phrases) {
      std::string words = words_of(p);
      if (!words.empty())
        std::printf("%s\t%s\t%s\t%s\n", p.file.c_str(), speaker_of(p).who, channel_name(channel_of(p)), words.c_str());
    }
    return 0;
  }

  // Every spoken part of every phrase is spoken before any file is put together.
  std::vector<Utterance> utterances;
  std::vector<std::vector<long>> spoken_index(phrases.size());
  for (size_t p = 0; p < phrases.size(); ++p) {
    const Speaker &v = speaker_of(phrases[p]);
    for (const auto &part : phrases[p].parts) {
      if (part.effect) {
        spoken_index[p].push_back(-1);
        continue;
      }
      spoken_index[p].push_back(static_cast<long>(utterances.size()));
      Utterance u;
      u.words = part.text;
      u.engine = v.engine;
      u.voice = v.voice;
      u.pace = v.pace;
      u.pitch = v.pitch;
      u.size = v.size;
      u.accent = v.accent;
      utterances.push_back(std::move(u));
    }
  }
  WorkDir work;
  if (work.path.empty()) {
    std::fprintf(stderr, "voicegen: cannot make a work folder\n");
    return 1;
  }
  if (!speak(utterances, programs, work.path, jobs)) {
    for (const auto &u : utterances)
      if (!u.error.empty()) std::fprintf(stderr, "voicegen: %s\n", u.error.c_str());
    return 1;
  }

  const fs::path out_dir = positional[1];
  int effects = 0;
  for (size_t p = 0; p < phrases.size(); ++p) {
    const Phrase &phrase = phrases[p];
    const Channel ch = channel_of(phrase);
    Samples all;
    for (size_t k = 0; k < phrase.parts.size(); ++k) {
      Samples piece;
      if (phrase.parts[k].effect) {
        piece = make_effect(phrase.parts[k].text);
        ++effects;
      } else {
        piece = std::move(utterances[static_cast<size_t>(spoken_index[p][k])].samples);
        through_channel(piece, ch, seed_of(phrase.path));
        normalise(piece, kSpeechPeak);
      }
      if (!all.empty()) all.resize(all.size() + frames(kGapSeconds), 0.0f);
      all.insert(all.end(), piece.begin(), piece.end());
    }
    fs::path file = out_dir / phrase.file;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    if (!write_wav(file.string(), all, &error)) {
      std::fprintf(stderr, "voicegen: %s (for line %d)\n", error.c_str(), phrase.line);
      return 1;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("voicegen: %zu voice files (%zu spoken parts, %d sounds) in %s, %.1f s\n", phrases.size(),
              utterances.size(), effects, out_dir.string().c_str(), seconds);
  return 0;
}
