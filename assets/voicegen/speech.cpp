#include "assets/voicegen/speech.h"

#include <sndfile.h>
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

bool read_sound(const std::string &path, Samples *out, std::string *error) {
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    *error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  std::vector<float> raw(static_cast<size_t>(info.frames) * static_cast<size_t>(std::max(1, info.channels)));
  sf_count_t got = sf_readf_float(f, raw.data(), info.frames);
  sf_close(f);
  const int ch = std::max(1, info.channels);
  Samples mono(static_cast<size_t>(std::max<sf_count_t>(0, got)));
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0;
    for (int c = 0; c < ch; ++c) sum += raw[i * static_cast<size_t>(ch) + static_cast<size_t>(c)];
    mono[i] = sum / static_cast<float>(ch);
  }
  if (info.samplerate == kRate || mono.empty()) {
    *out = std::move(mono);
    return true;
  }
  // Linear resampling is plenty for speech.
  const double step = static_cast<double>(info.samplerate) / kRate;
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

bool write_wav(const std::string &path, const Samples &s, std::string *error) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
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
