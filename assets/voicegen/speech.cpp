#include "assets/voicegen/speech.h"

#include "assets/voicegen/soundfile.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

extern char **environ;

namespace voicegen {

namespace {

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
}

std::string run(const std::string &program, const std::vector<std::string> &args) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return "cannot run " + program + " (is it installed?)";
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return "lost " + program;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return program + " failed";
  return "";
}

void speak_one(Utterance &u, const std::string &program, const std::string &stem) {
  const std::string text = stem + ".txt", wav = stem + ".wav";
  {
    std::ofstream out(text, std::ios::binary);
    out << u.words << '\n';
    if (!out) {
      u.error = "cannot write " + text;
      return;
    }
  }
  u.error = run(program, {"-v", u.voice, "-s", std::to_string(u.words_per_minute), "-p", std::to_string(u.pitch),
                          "-w", wav, "-f", text});
  if (!u.error.empty()) return;
  if (!read_sound(wav, &u.samples, &u.error)) return;
  trim_silence(u.samples);
  if (u.samples.empty()) u.error = program + " said nothing for \"" + u.words + "\"";
}

}  // namespace

bool speak(std::vector<Utterance> &utterances, const std::string &program, const std::string &work_dir, int jobs) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next++) < utterances.size();)
      speak_one(utterances[i], program, work_dir + "/u" + std::to_string(i));
  };
  std::vector<std::thread> pool;
  for (int j = 1; j < std::max(1, jobs); ++j) pool.emplace_back(worker);
  worker();
  for (auto &t : pool) t.join();
  return std::none_of(utterances.begin(), utterances.end(), [](const Utterance &u) { return !u.error.empty(); });
}

}  // namespace voicegen
