// The captain's voice: his speech heard on the grammar of his commands, and, for scenario
// lines and tests, his words spoken in a generated voice.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "speech/commands.h"
#include "speech/recogniser.h"

namespace speech {

struct Understood {
  std::string heard;                      // the words the recogniser settled on
  const SpokenCommand *command = nullptr; // null: not understood
  double seconds = 0;                     // processor time
  int beside_ms = 0;  // loud speech beside the command's words (the recogniser's silence or fillers)
};

// The recogniser on the commands' grammar; one utterance at a time from any thread.
class CaptainEar {
 public:
  // Null with the reason when pocketsphinx or its English model is missing.
  static std::unique_ptr<CaptainEar> open(std::string *error, const GrammarTuning &tuning = {});
  // 16-bit samples at kListenRate.
  Understood hear(const std::vector<int16_t> &pcm);

 private:
  std::mutex mu_;
  std::unique_ptr<Recogniser> rec_;
  GrammarTuning tuning_;
};

// One process-wide ear, opened on first use; null (with the reason) when it cannot be.
CaptainEar *shared_ear(std::string *error);

struct SpeakingVoice {
  std::string engine = "festival";  // or "flite", "espeak"
  std::string voice = "cmu_us_slt_arctic_hts";
  double pace = 1.0;
  int pitch = 0;
  double size = 1.0;
};

// Speaks `text` in a generated voice (festival, as the voice pack does) and gives it as the
// recogniser hears it: 16-bit samples at kListenRate with a quarter second of quiet room noise
// around the words, as a microphone would have. False with the reason when it cannot.
bool speak_words(const std::string &text, const SpeakingVoice &voice, std::vector<int16_t> *pcm, std::string *error);

// Audio as a page posts it: a WAV file (16-bit or float PCM, any rate, mono or stereo), or raw
// 16-bit little-endian mono samples at kListenRate. At most `max_seconds`.
// How long the speaker spoke beside the command's own words, in ms: frames that the recogniser
// put down as silence or filler words, yet as loud as the command's words. Someone who said
// "Ignition back to normal." and was heard as "ignition normal" spoke for 400 ms beside it.
int speech_beside_ms(const std::vector<int16_t> &pcm, const std::vector<Hearing::Segment> &segments,
                     const SpokenCommand &command);

bool read_posted_audio(const std::string &body, std::vector<int16_t> *pcm, std::string *error, double max_seconds = 15);

}  // namespace speech
