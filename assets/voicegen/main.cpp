// voicegen: the generated voice pack. Reads the phrase catalogue and writes one WAV file per
// phrase: words spoken by espeak-ng in the voice of whoever says them (voices.cpp), sounds in
// parentheses made from tones and noise (effects.cpp).
//
//   voicegen PHRASES.tsv OUT_DIR [--jobs N] [--espeak PROGRAM]
//
// OUT_DIR stands for the simulator's sound\tarvox\747 folder; each file goes to its path there
// in lower case.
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
  std::fputs("usage: voicegen PHRASES.tsv OUT_DIR [--jobs N] [--espeak PROGRAM]\n", stderr);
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

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> positional;
  int jobs = static_cast<int>(std::thread::hardware_concurrency());
  std::string espeak = "espeak-ng";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--jobs" && i + 1 < argc) jobs = std::atoi(argv[++i]);
    else if (a == "--espeak" && i + 1 < argc) espeak = argv[++i];
    else if (!a.empty() && a[0] == '-') return usage();
    else positional.push_back(a);
  }
  if (positional.size() != 2) return usage();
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

  // Every spoken part of every phrase is one espeak-ng run; they all run before any file is
  // put together.
  std::vector<Utterance> utterances;
  std::vector<std::vector<long>> spoken_index(phrases.size());
  for (size_t p = 0; p < phrases.size(); ++p) {
    const Voice &v = voice_for(phrases[p].path);
    for (const auto &part : phrases[p].parts) {
      if (part.effect) {
        spoken_index[p].push_back(-1);
        continue;
      }
      spoken_index[p].push_back(static_cast<long>(utterances.size()));
      utterances.push_back({part.text, v.espeak, v.words_per_minute, v.pitch, {}, {}});
    }
  }
  WorkDir work;
  if (work.path.empty()) {
    std::fprintf(stderr, "voicegen: cannot make a work folder\n");
    return 1;
  }
  if (!speak(utterances, espeak, work.path, jobs)) {
    for (const auto &u : utterances)
      if (!u.error.empty()) std::fprintf(stderr, "voicegen: %s\n", u.error.c_str());
    return 1;
  }

  const fs::path out_dir = positional[1];
  int effects = 0;
  for (size_t p = 0; p < phrases.size(); ++p) {
    const Phrase &phrase = phrases[p];
    const Voice &v = voice_for(phrase.path);
    Samples all;
    for (size_t k = 0; k < phrase.parts.size(); ++k) {
      Samples piece;
      if (phrase.parts[k].effect) {
        piece = make_effect(phrase.parts[k].text);
        ++effects;
      } else {
        piece = std::move(utterances[static_cast<size_t>(spoken_index[p][k])].samples);
        through_channel(piece, v.channel, seed_of(phrase.path));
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
