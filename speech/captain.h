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
  bool narrowband = false;  // nothing above 4 kHz in the audio (narrowband())
  double high_band_db = 0;  // high_band_db()
  // For a command with an opposite: how much better a frame its words fit the audio than the
  // opposite's (the library's log units; 0 where not measured).
  double opposite_margin = 0;
};

// The recogniser on the commands' grammar; one utterance at a time from any thread.
class CaptainEar {
 public:
  // Null with the reason when pocketsphinx or its English model is missing.
  static std::unique_ptr<CaptainEar> open(std::string *error, const GrammarTuning &tuning = {});
  // 16-bit samples at kListenRate.
  Understood hear(const std::vector<int16_t> &pcm);

 private:
  // One hearing of audio made ready, and the rules that refuse what is no command (with
  // `words_alone`, anything but the command's own words).
  Understood judge(Recogniser &rec, const std::vector<int16_t> &pcm, bool words_alone);
  std::mutex mu_;
  std::unique_ptr<Recogniser> rec_;
  std::unique_ptr<Recogniser> narrow_;  // for narrowband audio, where its tuning asks for one
  std::unique_ptr<Recogniser> high_, low_;  // frequency-warped, for voices pitched high or low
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
// With `against_noise`, only what stands above the noise around the words counts (the audio
// before and after them, its quietest frames).
int speech_beside_ms(const std::vector<int16_t> &pcm, const std::vector<Hearing::Segment> &segments,
                     const SpokenCommand &command, bool against_noise = true);

// Whether the audio has nothing above 4 kHz where it is loud: a headset or a phone line that
// sends telephone-quality sound (8 kHz), which the recogniser, trained on 16 kHz speech, hears worse.
bool narrowband(const std::vector<int16_t> &pcm);
// The median pitch of the voiced frames in Hz (0: none voiced).
double median_pitch_hz(const std::vector<int16_t> &pcm);
// The band above 4.4 kHz against the band from 2.8 to 3.8 kHz, in dB, where the audio is loud.
double high_band_db(const std::vector<int16_t> &pcm);

bool read_posted_audio(const std::string &body, std::vector<int16_t> *pcm, std::string *error, double max_seconds = 15);

}  // namespace speech
