#include "assets/voicegen/speech.h"

#include "assets/voicegen/accents.h"
#include "assets/voicegen/soundfile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

extern char **environ;

namespace voicegen {

namespace {

constexpr int kEspeakWordsPerMinute = 165;  // espeak-ng's pace at 1
constexpr double kShortestWords = 0.33;     // seconds

// Cuts leading and trailing near-silence, keeping a short margin.
void trim_silence(Samples &s) {
  const float floor = 0.01f;
  size_t first = 0, last = s.size();
  while (first < s.size() && std::fabs(s[first]) < floor) ++first;
  while (last > first && std::fabs(s[last - 1]) < floor) --last;
  if (first >= last) {
    s.clear();
    return;
  }
  const size_t margin = frames(0.04);
  first = first > margin ? first - margin : 0;
  last = std::min(s.size(), last + margin);
  s = Samples(s.begin() + static_cast<long>(first), s.begin() + static_cast<long>(last));
  // A word said on its own ("eight") still takes a moment: at least a third of a second, the
  // rest quiet.
  if (s.size() < frames(kShortestWords)) s.resize(frames(kShortestWords), 0.0f);
}

std::string run(const std::string &program, const std::vector<std::string> &args, const std::string &quiet_to = "") {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!quiet_to.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, quiet_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return "cannot run " + program + " (is it installed?)";
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return "lost " + program;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return program + " failed";
  return "";
}

// The spoken file back as the pack's samples: resized (its pitch and formants moved together)
// and trimmed.
void take(Utterance &u, const std::string &wav, const std::string &program) {
  Samples s;
  int rate = 0;
  if (!read_sound_as_is(wav, &s, &rate, &u.error)) return;
  u.samples = resample(s, rate * u.size, kRate);
  trim_silence(u.samples);
  if (u.samples.empty()) u.error = program + " said nothing for \"" + u.words + "\"";
}

// The words for a program that reads them from a file.
bool write_words(Utterance &u, const std::string &path, const std::string &words) {
  std::ofstream out(path, std::ios::binary);
  out << words << '\n';
  if (!out) u.error = "cannot write " + path;
  return static_cast<bool>(out);
}

void speak_espeak(Utterance &u, const std::string &program, const std::string &stem) {
  const std::string text = stem + ".txt", wav = stem + ".wav";
  if (!write_words(u, text, u.words)) return;
  const int wpm = static_cast<int>(std::lround(kEspeakWordsPerMinute * u.pace * u.size));
  u.error = run(program, {"-v", u.voice, "-s", std::to_string(wpm), "-p", std::to_string(u.pitch), "-w", wav, "-f", text});
  if (u.error.empty()) take(u, wav, program);
}

// Words that festival would read otherwise than a crew says them, each rewritten to a form it
// reads right: "TA/RA" is read "TA slash R A" where a crew says the four letters; "autobrakes"
// gets the "a" of "father" ("auto brakes" keeps the "o" of "auto"); the British "stabiliser"
// rhymes with "fizz" (the American spelling gives the "eye" of "stabilize"). Flite, whose
// rules are festival's, is given the same words.
constexpr std::pair<const char *, const char *> kReadAs[] = {
    {"TA/RA", "T-A-R-A"},
    {"Autobrake", "Auto brake"},
    {"autobrake", "auto brake"},
    {"Stabiliser", "Stabilizer"},
    {"stabiliser", "stabilizer"},
};

std::string read_as(std::string words) {
  for (const auto &[written, said] : kReadAs)
    for (size_t at = 0; (at = words.find(written, at)) != std::string::npos; at += std::strlen(said))
      words.replace(at, std::strlen(written), said);
  return words;
}

void speak_flite(Utterance &u, const std::string &program, const std::string &stem) {
  const std::string text = stem + ".txt", wav = stem + ".wav";
  if (!write_words(u, text, read_as(u.words))) return;
  char stretch[64];
  std::snprintf(stretch, sizeof stretch, "duration_stretch=%.3f", u.size / u.pace);
  std::vector<std::string> args = {"-voice", u.voice, "--setf", stretch};
  if (u.pitch > 0) args.insert(args.end(), {"--setf", "int_f0_target_mean=" + std::to_string(u.pitch)});
  args.insert(args.end(), {"-f", text, "-o", wav});
  u.error = run(program, args);
  if (u.error.empty()) take(u, wav, program);
}

// Words festival's lexicon lacks and its letter-to-sound rules get wrong, as the crew says them
// (festival's US phones, each syllable with its stress): "altimeters" came out "AL-ta-meeters",
// "merci" as "m-r-chee", "gracias" with the "ch" of "church".
constexpr std::pair<const char *, const char *> kLexicon[] = {
    {"altimeters", "((ae l) 0) ((t ih) 1) ((m ax) 0) ((t er z) 0)"},
    {"altimeter", "((ae l) 0) ((t ih) 1) ((m ax) 0) ((t er) 0)"},
    {"merci", "((m eh r) 0) ((s iy) 1)"},
    {"gracias", "((g r aa) 1) ((s iy) 0) ((aa s) 0)"},
    {"danke", "((d aa ng) 1) ((k ax) 0)"},
    {"hallo", "((hh aa) 0) ((l ow) 1)"},
    {"mumbai", "((m uh m) 0) ((b ay) 1)"},
    {"recife", "((r eh) 0) ((s iy) 1) ((f iy) 0)"},
    {"christchurch", "((k r ay s t) 1) ((ch er ch) 0)"},
};

std::string scheme_string(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c == '\n' || c == '\t' ? ' ' : c;
  }
  return out + "\"";
}

// One festival process for a batch: a script that chooses each utterance's voice and pace,
// speaks it and saves it, then the files are read back.
void speak_festival(std::vector<Utterance *> batch, const std::string &program, const std::string &stem) {
  const std::string script = stem + ".scm";
  {
    std::ofstream out(script, std::ios::binary);
    out << accent_hook_scheme();
    for (size_t i = 0; i < batch.size(); ++i) {
      const Utterance &u = *batch[i];
      char number[64];
      out << "(voice_" << u.voice << ")\n" << lexicon_scheme();
      // Choosing the voice sets its own post-lexical rules; the accent's hook comes after them.
      const std::string swaps = accent_phones(u.accent);
      out << "(set! tarvox_accent '" << (swaps.empty() ? "nil" : swaps) << ")\n";
      if (!swaps.empty()) out << "(set! postlex_rules_hooks (append postlex_rules_hooks (list tarvox_accent_apply)))\n";
      std::snprintf(number, sizeof number, "%.3f", u.size / u.pace);
      out << "(Parameter.set 'Duration_Stretch " << number << ")\n";
      if (u.pitch > 0)
        out << "(set! int_lr_params '((target_f0_mean " << u.pitch << ") (target_f0_std " << u.pitch / 7
            << ") (model_f0_mean 170) (model_f0_std 34)))\n";
      out << "(utt.save.wave (utt.synth (Utterance Text " << scheme_string(read_as(u.words)) << ")) "
          << scheme_string(stem + "_" + std::to_string(i) + ".wav") << " 'riff)\n";
    }
    if (!out) {
      for (auto *u : batch) u->error = "cannot write " + script;
      return;
    }
  }
  std::string error = run(program, {"--batch", script}, stem + ".log");
  for (size_t i = 0; i < batch.size(); ++i) {
    if (!error.empty()) {
      batch[i]->error = error + " (" + stem + ".log)";
      continue;
    }
    take(*batch[i], stem + "_" + std::to_string(i) + ".wav", program);
  }
}

}  // namespace

std::string lexicon_scheme() {
  std::string out;
  for (const auto &[word, syllables] : kLexicon)
    out += std::string("(lex.add.entry '(\"") + word + "\" nil (" + syllables + ")))\n";
  return out;
}

bool speak(std::vector<Utterance> &utterances, const Programs &programs, const std::string &work_dir, int jobs) {
  jobs = std::max(1, jobs);
  std::vector<std::function<void()>> tasks;
  // Festival starts slowly: a few batches a process, the longest texts spread among them.
  std::vector<Utterance *> fest;
  for (auto &u : utterances)
    if (u.engine == Engine::Festival) fest.push_back(&u);
  const size_t batches = std::min(fest.size(), static_cast<size_t>(jobs) * 3);
  std::vector<std::vector<Utterance *>> batch(batches);
  for (size_t i = 0; i < fest.size(); ++i) batch[i % batches].push_back(fest[i]);
  for (size_t b = 0; b < batches; ++b)
    tasks.push_back([&, b] { speak_festival(batch[b], programs.festival, work_dir + "/f" + std::to_string(b)); });
  for (size_t i = 0; i < utterances.size(); ++i)
    if (utterances[i].engine == Engine::Espeak)
      tasks.push_back([&, i] { speak_espeak(utterances[i], programs.espeak, work_dir + "/u" + std::to_string(i)); });
    else if (utterances[i].engine == Engine::Flite)
      tasks.push_back([&, i] { speak_flite(utterances[i], programs.flite, work_dir + "/u" + std::to_string(i)); });

  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next++) < tasks.size();) tasks[i]();
  };
  std::vector<std::thread> pool;
  for (int j = 1; j < jobs; ++j) pool.emplace_back(worker);
  worker();
  for (auto &t : pool) t.join();
  return std::none_of(utterances.begin(), utterances.end(), [](const Utterance &u) { return !u.error.empty(); });
}

}  // namespace voicegen
