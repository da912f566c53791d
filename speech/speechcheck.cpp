// speechcheck: how much of the voice pack a recogniser understands. Reads a list of voice files
// with who speaks them, through which channel, and their words (as `voicegen --manifest`
// writes it), hears each file with pocketsphinx's general US English model and prints the word
// error rate per speaker, per channel and over all, as Markdown tables.
//
//   speechcheck MANIFEST.tsv PACK_DIR [--jobs N] [--show]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/voicegen/soundfile.h"
#include "speech/recogniser.h"
#include "speech/words.h"

namespace {

// One manifest row and its results. The worker that claims the row fills in everything after
// `words`, and main reads it only once the threads are joined, so the fields need no lock.
struct Line {
  std::string file, who, channel, words;
  size_t said = 0, errors = 0;                        // the words as the dictionary spells them
  size_t said_as_written = 0, errors_as_written = 0;  // as the catalogue writes them
  std::string heard, error;
};

// Adds up counts rather than averaging each line's rate, so a long line weighs more than a short
// one. Extra words heard count as errors too, so the rate can pass 100: two words said with three
// errors give 150%.
struct Tally {
  size_t lines = 0, words = 0, errors = 0;
  void add(const Line &l) { ++lines, words += l.said, errors += l.errors; }
  double rate() const { return words ? 100.0 * static_cast<double>(errors) / static_cast<double>(words) : 0; }
};

// An empty field between two separators is kept, but one after the last separator is not: "a\t\tb"
// gives three fields, "a\t" only one. An empty string gives none.
std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> pos;
  int jobs = 2;
  bool show = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A value that is no number reads as 0 and is raised to 1, so there is always a worker.
    // `--jobs` as the last argument has no value and falls through to the positional ones.
    if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--show") show = true;
    else pos.push_back(a);
  }
  // Unknown options were gathered as positional arguments, so a mistyped one usually ends here as
  // a wrong count.
  if (pos.size() != 2) {
    std::fputs("usage: speechcheck MANIFEST.tsv PACK_DIR [--jobs N] [--show]\n", stderr);
    return 2;
  }
  std::ifstream in(pos[0]);
  if (!in) {
    std::fprintf(stderr, "speechcheck: cannot read %s\n", pos[0].c_str());
    return 1;
  }
  std::vector<Line> lines;
  for (std::string s; std::getline(in, s);) {
    auto f = split(s, '\t');
    // Blank lines and rows without words are passed over silently; fields after the fourth are
    // ignored.
    if (f.size() < 4 || f[3].empty()) continue;
    Line l;
    l.file = f[0], l.who = f[1], l.channel = f[2], l.words = f[3];
    lines.push_back(l);
  }
  // Shared by the workers: each `next++` hands out an index once, so no two of them write to the
  // same Line.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    std::string error;
    // Each thread has its own recogniser, since a decoder holds the state of the utterance it is
    // hearing. The empty setup has no grammar, which selects the general language model.
    auto rec = speech::Recogniser::open({}, &error);
    if (!rec) {
      std::fprintf(stderr, "speechcheck: %s\n", error.c_str());
      failed = true;
      return;
    }
    // The vector is not resized while the workers run, so the reference `l` stays valid. An index
    // past the end stops the worker.
    for (size_t i; (i = next++) < lines.size();) {
      Line &l = lines[i];
      voicegen::Samples s;
      if (!voicegen::read_sound(pos[1] + "/" + l.file, &s, &l.error)) continue;
      // Heard as played into a quiet room: a little of it before and after the file.
      const size_t pad = voicegen::frames(0.3);
      s.insert(s.begin(), pad, 0.0f);
      s.resize(s.size() + pad, 0.0f);
      // The dither's seed comes from the row's place in the manifest and not from the thread, so
      // the samples heard are the same for any `--jobs`.
      auto pcm = speech::to_listen_rate(s, voicegen::kRate, static_cast<uint32_t>(i + 1));
      l.heard = rec->hear(pcm.data(), pcm.size()).words;
      const auto said = speech::spoken_words(l.words), heard = speech::spoken_words(l.heard);
      const auto said_spelt = speech::dictionary_words(said);
      l.said = said_spelt.size();
      // Scored in both spellings. "APU" heard as "a p u" is no error in three words here, but
      // three errors in one word as written: a substitution and two insertions.
      l.errors = speech::word_errors(said_spelt, speech::dictionary_words(heard));
      l.said_as_written = said.size();
      l.errors_as_written = speech::word_errors(said, heard);
    }
  };
  std::vector<std::thread> pool;
  for (int j = 0; j < jobs; ++j) pool.emplace_back(worker);
  for (auto &t : pool) t.join();
  // One worker without a recogniser fails the whole run, even if the others got through every row.
  if (failed) return 1;

  Tally all;
  std::map<std::string, Tally> by_channel;
  std::map<std::pair<std::string, std::string>, Tally> by_speaker;
  // The first row in manifest order with a read error ends the run before any table is printed.
  for (const auto &l : lines) {
    if (!l.error.empty()) {
      std::fprintf(stderr, "speechcheck: %s\n", l.error.c_str());
      return 1;
    }
    if (show) std::printf("%s\t%s\t%zu/%zu\n  said:  %s\n  heard: %s\n", l.file.c_str(), l.who.c_str(), l.errors,
                          l.said, l.words.c_str(), l.heard.c_str());
    all.add(l);
    by_channel[l.channel].add(l);
    by_speaker[{l.who, l.channel}].add(l);
  }
  std::printf("| speaker | channel | lines | words | word error rate |\n|---|---|---|---|---|\n");
  for (const auto &[k, t] : by_speaker)
    std::printf("| %s | %s | %zu | %zu | %.1f%% |\n", k.first.c_str(), k.second.c_str(), t.lines, t.words, t.rate());
  std::printf("\n| channel | lines | words | word error rate |\n|---|---|---|---|\n");
  for (const auto &[k, t] : by_channel)
    std::printf("| %s | %zu | %zu | %.1f%% |\n", k.c_str(), t.lines, t.words, t.rate());
  std::printf("| **all** | %zu | %zu | **%.1f%%** |\n", all.lines, all.words, all.rate());
  size_t written = 0, written_errors = 0;
  for (const auto &l : lines) written += l.said_as_written, written_errors += l.errors_as_written;
  std::printf("\nWords compared as the recogniser's dictionary spells them (\"stabiliser\" as \"stabilizer\", "
              "\"autobrakes\" as \"auto brakes\", \"APU\" as \"a p u\"); compared as the catalogue writes them: "
              "%.1f%% over all.\n",
              written ? 100.0 * static_cast<double>(written_errors) / static_cast<double>(written) : 0.0);
  return 0;
}
