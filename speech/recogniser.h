// Speech in: pocketsphinx on 16 kHz mono samples, either with its general US English language
// model (to measure how well the crew's voices are understood) or on a grammar (the captain's
// commands). Built where Debian's libpocketsphinx-dev and pocketsphinx-en-us are installed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace speech {

constexpr int kListenRate = 16000;
constexpr int kFrameSamples = kListenRate / 100;  // the recogniser's 10 ms frame step

struct RecogniserSetup {
  std::string model_dir = "/usr/share/pocketsphinx/model/en-us";  // en-us/, en-us.lm.bin, the dictionary
  std::string grammar;     // JSGF text; empty: the general language model
  std::string dictionary;  // pronunciations in the CMU dictionary's form; empty: the model's own
  std::vector<std::pair<std::string, std::string>> extra_words;  // word, phones ("P R IY F L AY T")
  double word_penalty = 0.65;  // each word's insertion probability (the library's -wip)
  double language_weight = 6.5;  // the grammar's weight against the sounds (-lw; the library's default)
  // The library's own further options, as its command line names them ({"-warp_params", "1.1"}).
  std::vector<std::pair<std::string, std::string>> options;
};

struct Hearing {
  std::string words;  // what was heard, lower case, one space between words ("" for nothing)
  double seconds = 0; // processor time of the decoding
  // Where each word lies in the audio, in order ("<sil>", "(NULL)", "[NOISE]" and the like for
  // the stretches between words; a word's other pronunciation is named as the word).
  struct Segment {
    std::string word;
    int start = 0, end = 0;  // frames of kFrameSamples, inclusive
  };
  std::vector<Segment> segments;
  int score = 0;  // the path's score (the library's log units: sounds and grammar together)
};

class Recogniser {
 public:
  // Null with the reason in `error` when the models cannot be loaded or the grammar is refused.
  static std::unique_ptr<Recogniser> open(const RecogniserSetup &setup, std::string *error);
  ~Recogniser();
  Recogniser(const Recogniser &) = delete;
  Recogniser &operator=(const Recogniser &) = delete;

  // A further grammar (JSGF) the same recogniser can hear on, by name; false with the reason.
  bool add_grammar(const std::string &name, const std::string &jsgf, std::string *error);
  // One utterance, whole: 16-bit samples at kListenRate (normalised over the whole of it), heard
  // on the setup's grammar or on one added by that name.
  Hearing hear(const int16_t *pcm, size_t n, const std::string &grammar = "");
  // The same in blocks, as audio arrives: start, feed any number of times, finish.
  void start(const std::string &grammar = "");
  void feed(const int16_t *pcm, size_t n);
  Hearing finish();

 private:
  Recogniser() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Float samples (-1..1) at `rate` to 16-bit samples at kListenRate, low-passed before the
// rate falls; a quiet seeded dither keeps stretches of digital silence from confusing the
// recogniser's noise tracking.
std::vector<int16_t> to_listen_rate(const std::vector<float> &samples, int rate, uint32_t seed = 1);

}  // namespace speech
