// commandcheck: how well the captain's commands are heard. Speaks every command of the grammar
// in several generated voices at two paces, hears each quiet and in pink noise, and counts the
// commands understood right, those taken for another command and those refused; then speaks
// sentences that are no command (lines of the phrase catalogue) and counts those taken for one.
// Prints Markdown tables and the recogniser's processor time per utterance.
//
//   commandcheck PHRASES.tsv [--jobs N] [--snr DB] [--show] [--scores FILE] [--others-from 0-9]
//                [--try FILLERS:WIP:LW:BESIDE_MS:FILLER_MS:FILLER_WEIGHT,...]
//
// --scores writes one line per utterance heard (the setting tried, command or other, the
// outcome, voice, pace, quiet or noise, the words said and heard, the speech beside the
// command in ms, the processor time in ms), tab-separated.
#include <algorithm>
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

std::string percent(int n, int of) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f%%", of ? 100.0 * n / of : 0.0);
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  std::string catalogue_path;
  int jobs = 2;
  double snr = 20;
  bool show = false;
  size_t others_from = 0;
  std::string scores_path;  // one line per utterance heard: what it was, what was heard, its scores
  std::vector<speech::GrammarTuning> tunings;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--snr" && i + 1 < argc) snr = std::atof(argv[++i]);
    else if (a == "--show") show = true;
    else if (a == "--scores" && i + 1 < argc) scores_path = argv[++i];
    else if (a == "--others-from" && i + 1 < argc) others_from = static_cast<size_t>(std::clamp(std::atoi(argv[++i]), 0, 9));
    else if (a == "--try" && i + 1 < argc) {
      // FILLERS[:WIP[:LW[:BESIDE_MS[:FILLER_MS[:FILLER_WEIGHT]]]]],...: the ear tuned several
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
        tunings.push_back(t);
      }
    }
    else catalogue_path = a;
  }
  if (tunings.empty()) tunings.push_back({});
  if (catalogue_path.empty()) {
    std::fputs("usage: commandcheck PHRASES.tsv [--jobs N] [--snr DB] [--show] [--scores FILE] [--others-from 0-9]\n"
               "                    [--try FILLERS:WIP:LW:BESIDE_MS:FILLER_MS:FILLER_WEIGHT,...]\n",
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
  std::string dir = (fs::temp_directory_path() / "commandcheck.XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  bool ok = voicegen::speak(utterances, {}, dir, jobs);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ok) {
    for (const auto &u : utterances)
      if (!u.error.empty()) std::fprintf(stderr, "commandcheck: %s\n", u.error.c_str());
    return 1;
  }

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
