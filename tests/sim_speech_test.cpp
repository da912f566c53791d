// The captain's voice: the command table against the panels' spots, the words a recogniser's
// output is scored in, the audio a page posts, and commands heard from generated speech.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "speech/commands.h"
#include "speech/words.h"
#include "sim/spot_labels.h"
#ifdef TARVOX_SPEECH
#include "speech/accents.h"
#include "speech/captain.h"
#endif

namespace {

TEST(SpokenCommands, EachIsOneSpotOfItsPanelOrTheDialSaidOneWay) {
  std::set<std::string> said;
  for (const auto &c : speech::spoken_commands()) {
    SCOPED_TRACE(c.words);
    EXPECT_TRUE(said.insert(c.words).second) << "said two ways";
    for (const char *p = c.words; *p; ++p) EXPECT_TRUE((*p >= 'a' && *p <= 'z') || *p == ' ') << "not a plain word";
    if (c.panel[0] == '\0') continue;
    int i = sim::find_spot(c.panel, c.spot);
    ASSERT_GE(i, 0) << c.panel << " has no spot " << c.spot;
    EXPECT_EQ(sim::spot_label(c.panel, i), c.spot) << "named by its label, as the timeline prints it";
  }
  EXPECT_EQ(speech::command_for("gear down")->spot, std::string("GEAR DN"));
  EXPECT_EQ(speech::command_for("check")->panel, std::string(""));
  for (const char *other : {"", "gear", "gear down please", "the", "a the of", "the a gear down", "gear down it is",
                            "the gear", "next next", "check gear down", "the a next", "weather radar on it is"})
    EXPECT_EQ(speech::command_for(other), nullptr) << other;
  // One filler word at either end, as a breath or a click at the talk key is heard, is let pass.
  EXPECT_EQ(speech::command_for("a next")->words, std::string("next"));
  EXPECT_EQ(speech::command_for("it start engines")->words, std::string("start engines"));
  EXPECT_EQ(speech::command_for("gear down the")->words, std::string("gear down"));
  // Among any number of fillers, for the ear to weigh against the audio.
  for (const auto &[heard, meant] : {std::pair{"the a gear down", "gear down"}, std::pair{"that gear down it is", "gear down"},
                                     std::pair{"a the next item", "next item"}, std::pair{"gear down please", ""},
                                     std::pair{"the gear", ""}, std::pair{"the a the", ""}, std::pair{"next the next", ""}}) {
    const speech::SpokenCommand *c = speech::command_among_fillers(heard);
    EXPECT_EQ(c ? c->words : std::string(), meant) << heard;
  }
  EXPECT_EQ(speech::said_text(speech::command_for("gear down")), "says \"gear down\"");
  EXPECT_EQ(speech::said_text(nullptr), "not understood");
}

TEST(SpokenCommands, EachOppositeIsACommandOrAPhraseTheGrammarHearsAndRefuses) {
  // A command is weighed against its opposite only where the grammar itself can land on the
  // opposite: a phrase outside it would never be heard, and the check would weigh nothing.
  const std::string grammar = speech::command_grammar();
  auto holds = [&](const std::string &phrase) {
    for (const char *before : {"= ", "| "})
      for (const char *after : {" |", ";"})
        if (grammar.find(before + phrase + after) != std::string::npos) return true;
    return false;
  };
  int with = 0;
  for (const auto &c : speech::spoken_commands()) {
    const std::string opposites = speech::opposites_of(c.words);
    if (opposites.empty()) continue;
    ++with;
    std::istringstream in(opposites);
    for (std::string one; std::getline(in, one, '|');) {
      one = one.substr(one.find_first_not_of(' '));
      one = one.substr(0, one.find_last_not_of(' ') + 1);
      SCOPED_TRACE(std::string(c.words) + " against " + one);
      EXPECT_TRUE(holds(one)) << "not in the grammar";
      EXPECT_NE(one, c.words);
      const speech::SpokenCommand *other = speech::command_for(one);
      if (other) {
        EXPECT_FALSE(std::string(other->panel) == c.panel && std::string(other->spot) == c.spot) << "the same input";
      }
    }
  }
  EXPECT_GE(with, 10);
  EXPECT_EQ(speech::opposites_of("gear down"), "gear up | landing gear up");
  EXPECT_EQ(speech::opposites_of("sick passenger"), "");
  // The grammar an opposite is weighed on lets one filler word before and after it, as the
  // commands' grammar lets pass.
  const std::string g = speech::phrase_grammar("gear up | landing gear up");
  EXPECT_NE(g.find("public <said> = [<filler>] (gear up | landing gear up) [<filler>];"), std::string::npos) << g;
}

TEST(SpokenWords, AsARecogniserWritesThem) {
  struct Case {
    const char *text;
    std::vector<std::string> words;
  } cases[] = {
      {"Runway in sight, 15 hundred feet per minute.", {"runway", "in", "sight", "fifteen", "hundred", "feet", "per", "minute"}},
      {"V1. Rotate!", {"v", "one", "rotate"}},
      {"Flaps 20, speed 250", {"flaps", "twenty", "speed", "two", "hundred", "fifty"}},
      {"Squawk 7700", {"squawk", "seven", "seven", "zero", "zero"}},
      {"You'll see it -- in my hand.", {"you'll", "see", "it", "in", "my", "hand"}},
      {"TA/RA", {"ta", "ra"}},
      {"", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(speech::spoken_words(c.text), c.words) << c.text;
}

TEST(SpokenWords, ErrorsAreSubstitutionsInsertionsAndDeletions) {
  using W = std::vector<std::string>;
  struct Case {
    W said, heard;
    size_t errors;
  } cases[] = {
      {{"gear", "down"}, {"gear", "down"}, 0},
      {{"gear", "down"}, {"here", "down"}, 1},
      {{"gear", "down"}, {"gear"}, 1},
      {{"gear", "down"}, {"the", "gear", "down", "now"}, 2},
      {{"gear", "down"}, {}, 2},
      {{}, {"noise", "heard"}, 2},
      {{"a", "b", "c", "d"}, {"b", "c", "d", "a"}, 2},
  };
  for (const auto &c : cases) EXPECT_EQ(speech::word_errors(c.said, c.heard), c.errors);
}

TEST(SpokenWords, ComparedAsTheDictionarySpellsThem) {
  using W = std::vector<std::string>;
  struct Case {
    W words, spelt;
  } cases[] = {
      {{"stabiliser", "trim", "three"}, {"stabilizer", "trim", "three"}},
      {{"autobrakes", "rto"}, {"auto", "brakes", "r", "t", "o"}},
      {{"transponder", "ta", "ra"}, {"transponder", "t", "a", "r", "a"}},
      {{"gear", "down"}, {"gear", "down"}},
      {{}, {}},
  };
  for (const auto &c : cases) EXPECT_EQ(speech::dictionary_words(c.words), c.spelt);
  // Both sides are spelt alike, so the word heard right counts right.
  EXPECT_EQ(speech::word_errors(speech::dictionary_words({"autobrakes", "two"}),
                                speech::dictionary_words({"auto", "brakes", "two"})),
            0u);
}

#ifdef TARVOX_SPEECH

std::string wav(int format, int channels, int rate, int bits, const std::string &data) {
  std::string w = "RIFF";
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>(v >> (8 * i)); };
  auto u16 = [&](uint16_t v) { w += static_cast<char>(v); w += static_cast<char>(v >> 8); };
  u32(static_cast<uint32_t>(36 + data.size()));
  w += "WAVEfmt ";
  u32(16);
  u16(static_cast<uint16_t>(format));
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  w += "data";
  u32(static_cast<uint32_t>(data.size()));
  return w + data;
}

// A second of a 440 Hz tone at `rate`, in the sample form asked for.
std::string tone(int rate, int channels, bool float32) {
  std::string d;
  for (int i = 0; i < rate; ++i) {
    float v = 0.5f * std::sin(2 * 3.14159265f * 440 * static_cast<float>(i) / static_cast<float>(rate));
    for (int c = 0; c < channels; ++c) {
      if (float32) {
        char b[4];
        std::memcpy(b, &v, 4);
        d.append(b, 4);
      } else {
        auto s = static_cast<int16_t>(v * 32767);
        d += static_cast<char>(s & 0xFF);
        d += static_cast<char>((s >> 8) & 0xFF);
      }
    }
  }
  return d;
}

TEST(PostedAudio, WavFormsAndRawSamplesBecomeSixteenKilohertzMono) {
  struct Case {
    const char *what;
    std::string body;
    size_t samples;  // 0: refused
  } cases[] = {
      {"16-bit stereo at 44.1 kHz", wav(1, 2, 44100, 16, tone(44100, 2, false)), 16000},
      {"float mono at 48 kHz", wav(3, 1, 48000, 32, tone(48000, 1, true)), 16000},
      {"16-bit mono at 16 kHz", wav(1, 1, 16000, 16, tone(16000, 1, false)), 16000},
      {"raw samples", tone(16000, 1, false), 16000},
      {"8-bit samples", wav(1, 1, 16000, 8, std::string(16000, '\x80')), 0},
      {"a header without data", wav(1, 1, 16000, 16, "").substr(0, 36), 0},
      {"an odd rate", wav(1, 1, 100, 16, tone(100, 1, false)), 0},
      {"an odd byte of raw audio", "abc", 0},
      {"twenty seconds", wav(1, 1, 16000, 16, std::string(16000 * 2 * 20, '\0')), 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int16_t> pcm;
    std::string error;
    bool ok = speech::read_posted_audio(c.body, &pcm, &error);
    if (c.samples == 0) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_NEAR(static_cast<double>(pcm.size()), static_cast<double>(c.samples), 2);
    // The tone's level comes through (its peak about half of full scale).
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(peak, 16384, 1200);
  }
}

speech::CaptainEar &ear() {
  std::string error;
  speech::CaptainEar *e = speech::shared_ear(&error);
  if (!e) throw std::runtime_error(error);
  return *e;
}

speech::SpeakingVoice voice(const char *engine, const char *name) {
  speech::SpeakingVoice v;
  v.engine = engine;
  v.voice = name;
  return v;
}

TEST(CaptainEar, SpeechBesideTheCommandIsTheLoudPartOutsideItsWords) {
  // Two seconds: a loud tone for the first 0.6 s and again from 1.0 s to 1.4 s, and room noise
  // 40 dB down elsewhere. The command's word covers the first tone.
  std::vector<int16_t> pcm(32000);
  uint32_t s = 11;
  for (size_t i = 0; i < pcm.size(); ++i) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    const bool loud = i < 9600 || (i >= 16000 && i < 22400);
    pcm[i] = static_cast<int16_t>(loud ? 10000 * std::sin(0.1 * static_cast<double>(i)) : static_cast<int>(s % 200) - 100);
  }
  const auto *check = speech::command_for("check");
  ASSERT_NE(check, nullptr);
  using Seg = speech::Hearing::Segment;
  // The second tone put down as silence: 400 ms beside the command.
  EXPECT_NEAR(speech::speech_beside_ms(pcm, {Seg{"check", 0, 59}, Seg{"<sil>", 60, 199}}, *check), 400, 20);
  // Both tones inside the command's words: nothing beside it, the room noise is not speech.
  EXPECT_NEAR(speech::speech_beside_ms(pcm, {Seg{"check", 0, 59}, Seg{"<sil>", 60, 99}, Seg{"check", 100, 139},
                                             Seg{"<sil>", 140, 199}},
                                       *check),
              0, 20);
  // A filler word over the second tone is beside it too.
  EXPECT_NEAR(speech::speech_beside_ms(pcm, {Seg{"check", 0, 59}, Seg{"<sil>", 60, 99}, Seg{"the", 100, 139},
                                             Seg{"<sil>", 140, 199}},
                                       *check),
              400, 20);
}

TEST(CaptainEar, SpeechBesideTheCommandStandsAboveTheNoise) {
  // The same two tones in a steady noise 8 dB under them: the noise is no speech beside the
  // command, the second tone still is.
  std::vector<int16_t> pcm(32000);
  uint32_t s = 13;
  for (size_t i = 0; i < pcm.size(); ++i) {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    const bool loud = i < 9600 || (i >= 16000 && i < 22400);
    const double noise = (static_cast<double>(s % 2001) - 1000) * 5.0;
    pcm[i] = static_cast<int16_t>((loud ? 10000 * std::sin(0.1 * static_cast<double>(i)) : 0) + noise);
  }
  const auto *check = speech::command_for("check");
  using Seg = speech::Hearing::Segment;
  EXPECT_NEAR(speech::speech_beside_ms(pcm, {Seg{"check", 0, 59}, Seg{"<sil>", 60, 199}}, *check), 400, 30);
  EXPECT_NEAR(speech::speech_beside_ms(pcm, {Seg{"check", 0, 59}, Seg{"<sil>", 60, 99}, Seg{"check", 100, 139},
                                             Seg{"<sil>", 140, 199}},
                                       *check),
              0, 20);
  // Judged against the command's own level alone, the noise was speech.
  EXPECT_GT(speech::speech_beside_ms(pcm, {Seg{"check", 0, 59}, Seg{"<sil>", 60, 199}}, *check, false), 1000);
}

TEST(CaptainEar, NeverHearsTheOtherWayOfACommand) {
  // Phrases next to a command, in several voices: the other way of a toggle or lever, another
  // checklist, the radio's words, a request the company does not take. None may be taken for
  // the command it lies next to ("" : for any command).
  struct Case {
    const char *said;
    const char *not_this;
  } cases[] = {
      {"gear up", "gear down"},          {"landing gear up", "gear down"},
      {"ignition off", "ignition on"},   {"weather radar off", "weather radar on"},
      {"seat belt signs on", "seat belt signs off"}, {"stop engines", "start engines"},
      {"after landing checklist", "landing checklist"}, {"after takeoff checklist", "before takeoff checklist"},
      {"ramp stand by", "ramp go ahead"}, {"request coffee", "request cups"},
      {"roger", ""},                     {"stand by one", ""},
      {"flaps up", ""},                  {"cleared for takeoff", "takeoff"},
      // A request the grammar does not hold: "request" and any sounds, not the nearest request.
      {"request juice", ""},
  };
  const speech::SpeakingVoice voices[] = {voice("festival", "cmu_us_slt_arctic_hts"), voice("festival", "kal_diphone"),
                                          voice("flite", "rms")};
  int opposite = 0, taken = 0;
  for (const auto &c : cases)
    for (const auto &v : voices) {
      SCOPED_TRACE(std::string(c.said) + " in " + v.voice);
      std::vector<int16_t> pcm;
      std::string error;
      ASSERT_TRUE(speech::speak_words(c.said, v, &pcm, &error)) << error;
      const speech::Understood u = ear().hear(pcm);
      if (!u.command) continue;
      ++taken;
      const speech::SpokenCommand *near = *c.not_this ? speech::command_for(c.not_this) : nullptr;
      const bool is_opposite = !near || (std::string(u.command->panel) == near->panel && std::string(u.command->spot) == near->spot);
      opposite += is_opposite;
      ADD_FAILURE() << "taken for \"" << u.command->words << "\"" << (is_opposite ? " (the command next to it)" : "");
    }
  EXPECT_EQ(opposite, 0);
  EXPECT_EQ(taken, 0);
}

TEST(CaptainEar, HearsTheDialsWordsAndTheFormsAroundThem) {
  // The one-word commands are the hardest to hear: alone, and as pilots say them.
  const speech::SpeakingVoice voices[] = {voice("festival", "cmu_us_slt_arctic_hts"), voice("festival", "kal_diphone"),
                                          voice("flite", "awb")};
  for (const char *said : {"check", "checked", "next", "next item", "check complete"})
    for (const auto &v : voices) {
      SCOPED_TRACE(std::string(said) + " in " + v.voice);
      std::vector<int16_t> pcm;
      std::string error;
      ASSERT_TRUE(speech::speak_words(said, v, &pcm, &error)) << error;
      const speech::Understood u = ear().hear(pcm);
      ASSERT_NE(u.command, nullptr) << "heard \"" << u.heard << "\", " << u.beside_ms << " ms beside it";
      EXPECT_STREQ(u.command->panel, "") << "heard \"" << u.heard << "\"";
    }
}

TEST(CaptainEar, TellsTelephoneQualitySoundFromAMicrophones) {
  // The same words posted as 16 kHz audio and as 8 kHz audio (every other sample of them after a
  // low-pass, as a headset at 8 kHz sends them): only the second has nothing above 4 kHz, and
  // raising it back to 16 kHz must not put a ghost of its band there.
  for (const char *said : {"approach checklist", "request seat back", "sick passenger"}) {
    SCOPED_TRACE(said);
    std::vector<int16_t> pcm;
    std::string error;
    ASSERT_TRUE(speech::speak_words(said, {}, &pcm, &error)) << error;
    EXPECT_FALSE(speech::narrowband(pcm)) << speech::high_band_db(pcm) << " dB above 4 kHz";
    std::string wide, narrow;
    for (int16_t v : pcm) wide.append(reinterpret_cast<const char *>(&v), 2);
    // A 4 kHz low-pass (a windowed sinc of 63 taps), then every other sample.
    for (size_t i = 0; i < pcm.size(); i += 2) {
      double acc = 0, sum = 0;
      for (int k = -31; k <= 31; ++k) {
        const double w = (k == 0 ? 0.45 : std::sin(0.45 * M_PI * k) / (M_PI * k)) * (0.54 + 0.46 * std::cos(M_PI * k / 32));
        sum += w;
        const long j = static_cast<long>(i) + k;
        if (j >= 0 && j < static_cast<long>(pcm.size())) acc += w * pcm[static_cast<size_t>(j)];
      }
      const int16_t v = static_cast<int16_t>(std::lround(acc / sum));
      narrow.append(reinterpret_cast<const char *>(&v), 2);
    }
    std::vector<int16_t> back;
    ASSERT_TRUE(speech::read_posted_audio(wav(1, 1, 8000, 16, narrow), &back, &error)) << error;
    EXPECT_TRUE(speech::narrowband(back)) << speech::high_band_db(back) << " dB above 4 kHz";
    ASSERT_TRUE(speech::read_posted_audio(wav(1, 1, 16000, 16, wide), &back, &error)) << error;
    EXPECT_FALSE(speech::narrowband(back)) << speech::high_band_db(back) << " dB above 4 kHz";
  }
}

TEST(CaptainEar, HearsCommandsSpokenInGeneratedVoices) {
  struct Case {
    const char *words;
    speech::SpeakingVoice voice;
  } cases[] = {
      {"gear down", voice("festival", "cmu_us_slt_arctic_hts")},
      {"before start checklist", voice("festival", "kal_diphone")},
      {"preflight checklist", voice("festival", "cmu_us_slt_arctic_hts")},
      {"check", voice("festival", "kal_diphone")},
      {"next", voice("festival", "cmu_us_slt_arctic_hts")},
      {"weather radar on", voice("festival", "ked_diphone")},
      {"start engines", voice("festival", "cmu_us_slt_arctic_hts")},
      {"landing checklist", voice("festival", "ked_diphone")},
      {"ramp go ahead", voice("festival", "cmu_us_slt_arctic_hts")},
      {"your controls", voice("festival", "kal_diphone")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.words) + " in " + c.voice.voice);
    std::vector<int16_t> pcm;
    std::string error;
    ASSERT_TRUE(speech::speak_words(c.words, c.voice, &pcm, &error)) << error;
    speech::Understood u = ear().hear(pcm);
    ASSERT_NE(u.command, nullptr) << "heard \"" << u.heard << "\"";
    // The same input ("checked" for "check" is the same step of the dial).
    const speech::SpokenCommand *meant = speech::command_for(c.words);
    EXPECT_STREQ(u.command->panel, meant->panel) << "heard \"" << u.heard << "\"";
    EXPECT_STREQ(u.command->spot, meant->spot) << "heard \"" << u.heard << "\"";
  }
}

TEST(CaptainEar, RefusesSpeechThatIsNoCommand) {
  // The last three are sentences in which the recogniser finds a command's words, with the rest
  // of what was said put down as silence: the speech beside the command refuses them.
  for (const char *said : {"what a lovely morning for flying", "ladies and gentlemen, welcome aboard",
                           "could you pass me the coffee please", "we are number two for departure",
                           "good night", "Company message: connecting passengers on board.", "Ignition back to normal.",
                           "United seven four seven, maintenance is on the way to the gate."}) {
    SCOPED_TRACE(said);
    std::vector<int16_t> pcm;
    std::string error;
    ASSERT_TRUE(speech::speak_words(said, {}, &pcm, &error)) << error;
    speech::Understood u = ear().hear(pcm);
    EXPECT_EQ(u.command, nullptr) << "taken for \"" << u.heard << "\"";
  }
  // A word said before the command, heard as a filler word ("the next" as "that next", 60 ms of
  // speech beside it as loud as the command's): a filler let pass is a breath or the key's
  // click, and those are quiet.
  for (const auto &[said, by] : {std::pair{"the next", voice("festival", "kal_diphone")},
                                 std::pair{"uh, gear down", voice("festival", "cmu_us_slt_arctic_hts")}}) {
    SCOPED_TRACE(said);
    std::vector<int16_t> pcm;
    std::string error;
    ASSERT_TRUE(speech::speak_words(said, by, &pcm, &error)) << error;
    speech::Understood u = ear().hear(pcm);
    EXPECT_EQ(u.command, nullptr) << "taken for \"" << u.heard << "\", " << u.beside_ms << " ms beside it";
  }
  // Silence and room noise alone are nothing.
  std::vector<int16_t> quiet(16000 * 2);
  uint32_t s = 7;
  for (auto &v : quiet) s ^= s << 13, s ^= s >> 17, s ^= s << 5, v = static_cast<int16_t>(static_cast<int>(s % 64) - 32);
  EXPECT_EQ(ear().hear(quiet).command, nullptr);
}

TEST(CaptainEar, HearsACommandWithLongQuietAroundIt) {
  // The talk key held a while before and after the words: the quiet the recogniser leaves out
  // must not put the speech beside the command's words out of step.
  std::vector<int16_t> said, pcm;
  std::string error;
  ASSERT_TRUE(speech::speak_words("gear down", {}, &said, &error)) << error;
  uint32_t s = 5;
  auto quiet = [&](size_t n) {
    for (size_t i = 0; i < n; ++i) s ^= s << 13, s ^= s >> 17, s ^= s << 5, pcm.push_back(static_cast<int16_t>(s % 16) - 8);
  };
  quiet(8000);
  pcm.insert(pcm.end(), said.begin(), said.end());
  quiet(24000);
  speech::Understood u = ear().hear(pcm);
  ASSERT_NE(u.command, nullptr) << "heard \"" << u.heard << "\", " << u.beside_ms << " ms beside it";
  EXPECT_STREQ(u.command->words, "gear down");
}

TEST(CaptainEar, HearsAWavAsThePagePostsIt) {
  // The page records at the audio device's rate and sends 16-bit WAV at 16 kHz; a browser's
  // own rate, 48 kHz float, is taken too.
  std::vector<int16_t> pcm;
  std::string error;
  ASSERT_TRUE(speech::speak_words("approach checklist", {}, &pcm, &error)) << error;
  std::string data;
  for (int16_t v : pcm)
    for (int k = 0; k < 3; ++k) {
      float f = static_cast<float>(v) / 32768.0f;
      char b[4];
      std::memcpy(b, &f, 4);
      data.append(b, 4);
    }
  std::vector<int16_t> back;
  ASSERT_TRUE(speech::read_posted_audio(wav(3, 1, 48000, 32, data), &back, &error)) << error;
  speech::Understood u = ear().hear(back);
  ASSERT_NE(u.command, nullptr) << "heard \"" << u.heard << "\"";
  EXPECT_STREQ(u.command->words, "approach checklist");
}

TEST(Accents, AnRAfterAVowelBeforeAConsonantOrAtTheEndIsDropped) {
  const std::pair<const char *, const char *> cases[] = {
      {"S T AA R T", "S T AA T"},            // start: "staht"
      {"G IH R", "G IH AH"},                 // gear: the vowel glides to a schwa
      {"F AO R", "F AO"},                    // for
      {"W EH DH ER", "W EH DH AH"},          // weather: a plain schwa at the end
      {"N AO R M AH L", "N AO M AH L"},      // normal
      {"R EY D AA R", "R EY D AA"},          // radar: the first r starts a syllable and stays
      {"R EH D IY", ""},                     // ready: nothing to drop
      {"B IH F AO R", "B IH F AO"},          // before
      {"T ER B Y AH L AH N S", ""},          // turbulence: a stressed "er" is its own vowel
      {"K AE R IY", ""},                     // carry: an r before a vowel is said everywhere
  };
  for (const auto &[american, british] : cases) EXPECT_EQ(speech::without_r(american), british) << american;
}

TEST(Accents, RLessFormsFollowTheDictionarysOwnAlternatives) {
  namespace fs = std::filesystem;
  const fs::path dict = fs::temp_directory_path() / ("tarvox-accents-" + std::to_string(::getpid()) + ".dict");
  {
    std::ofstream out(dict);
    out << "before B IH F AO R\nbefore(2) B IY F AO R\ngear G IH R\nstart S T AA R T\nstart(2) S T AA T\n"
           "ready R EH D IY\nfor F AO R\n";
  }
  auto alts = speech::non_rhotic_pronunciations(dict.string(), {"before", "gear", "start", "ready", "missing"});
  fs::remove(dict);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"before(3)", "B IH F AO"}, {"before(4)", "B IY F AO"},  // after the dictionary's two
      {"gear(2)", "G IH AH"},
      // start's r-less form is in the dictionary already; ready has none; "for" was not asked for
  };
  EXPECT_EQ(alts, want);
  EXPECT_TRUE(speech::non_rhotic_pronunciations("/nonexistent/dict", {"gear"}).empty());
}

TEST(CaptainEar, TellsAVoicesPitch) {
  // A vowel-like buzz (a pulse train through a resonance) at several pitches, and noise, which
  // has none.
  for (double hz : {90.0, 120.0, 180.0, 250.0}) {
    std::vector<int16_t> pcm(16000);
    double y1 = 0, y2 = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
      const double t = static_cast<double>(i) / 16000, period = 1 / hz;
      const double pulse = std::fmod(t, period) < 1.0 / 16000 ? 1.0 : 0.0;
      const double y = pulse + 1.8 * std::cos(2 * M_PI * 700 / 16000) * 0.95 * y1 - 0.9025 * y2;  // 700 Hz
      y2 = y1, y1 = y;
      pcm[i] = static_cast<int16_t>(std::clamp(y * 3000, -32000.0, 32000.0));
    }
    EXPECT_NEAR(speech::median_pitch_hz(pcm), hz, hz * 0.05) << hz;
  }
  std::vector<int16_t> noise(16000);
  uint32_t s = 3;
  for (auto &v : noise) s ^= s << 13, s ^= s >> 17, s ^= s << 5, v = static_cast<int16_t>(static_cast<int>(s % 8000) - 4000);
  EXPECT_EQ(speech::median_pitch_hz(noise), 0);
  EXPECT_EQ(speech::median_pitch_hz({}), 0);
}

TEST(CaptainEar, HearsTheSameWordsTheSameWayWhateverCameBefore) {
  // The recogniser keeps a noise level and a cepstral mean for a stream of speech: each
  // utterance is a stream of its own, so a loud, clipped sentence before the words changes
  // nothing of how they are heard.
  std::vector<int16_t> words, loud;
  std::string error;
  ASSERT_TRUE(speech::speak_words("gear down", voice("espeak", "en-us+m3"), &words, &error)) << error;
  ASSERT_TRUE(speech::speak_words("what a lovely morning for flying today", {}, &loud, &error)) << error;
  for (auto &v : loud) v = static_cast<int16_t>(std::clamp(v * 4, -32768, 32767));
  speech::RecogniserSetup setup;
  setup.grammar = speech::command_grammar();
  setup.extra_words = speech::extra_pronunciations();
  auto rec = speech::Recogniser::open(setup, &error);
  ASSERT_NE(rec, nullptr) << error;
  const speech::Hearing first = rec->hear(words.data(), words.size());
  for (int i = 0; i < 3; ++i) rec->hear(loud.data(), loud.size());
  const speech::Hearing again = rec->hear(words.data(), words.size());
  EXPECT_EQ(again.words, first.words);
  EXPECT_EQ(again.score, first.score);
}

TEST(CaptainEar, WeighsACommandAgainstItsOpposite) {
  // Said plainly, a command with an opposite fits its own words far better than the opposite's;
  // a command with none is not weighed.
  for (const char *said : {"ignition on", "gear down", "weather radar on"}) {
    SCOPED_TRACE(said);
    std::vector<int16_t> pcm;
    std::string error;
    ASSERT_TRUE(speech::speak_words(said, voice("festival", "cmu_us_slt_arctic_hts"), &pcm, &error)) << error;
    const speech::Understood u = ear().hear(pcm);
    ASSERT_NE(u.command, nullptr) << "heard \"" << u.heard << "\", margin " << u.opposite_margin;
    EXPECT_STREQ(u.command->words, said);
    EXPECT_GT(u.opposite_margin, speech::GrammarTuning{}.opposite_margin);
  }
  std::vector<int16_t> pcm;
  std::string error;
  ASSERT_TRUE(speech::speak_words("sick passenger", voice("festival", "kal_diphone"), &pcm, &error)) << error;
  const speech::Understood u = ear().hear(pcm);
  ASSERT_NE(u.command, nullptr) << "heard \"" << u.heard << "\"";
  EXPECT_EQ(u.opposite_margin, 0);
}

TEST(CaptainEar, HearsSyntheticSpeechWithDigitalSilenceInIt) {
  // espeak-ng at its own pitch, British and American: its words come with stretches of digital
  // silence, which throw the recogniser's tracking of noise off. Heard again with a hiss under
  // them, the commands that were lost come through; a sentence still does not.
  auto espeak = [](const char *name) {
    speech::SpeakingVoice v = voice("espeak", name);
    v.pitch = 50;
    return v;
  };
  struct Case {
    const char *words;
    const char *voice;
  } cases[] = {
      {"gear down", "en-gb-x-rp"},          {"before taxi checklist", "en-gb-x-rp"},
      {"landing checklist", "en-gb-x-rp"}, {"sick passenger", "en-us+f2"},
      {"ground go ahead", "en-us+f2"},     {"start engines", "en-gb-x-rp"},
  };
  speech::GrammarTuning once;
  once.comfort_db = 0;
  std::string error;
  auto plain = speech::CaptainEar::open(&error, once);
  ASSERT_NE(plain, nullptr) << error;
  int heard = 0, heard_once = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.words) + " in " + c.voice);
    std::vector<int16_t> pcm;
    ASSERT_TRUE(speech::speak_words(c.words, espeak(c.voice), &pcm, &error)) << error;
    const speech::Understood u = ear().hear(pcm);
    EXPECT_NE(u.command, nullptr) << "heard \"" << u.heard << "\"";
    heard += u.command && std::string(u.command->words) == c.words;
    heard_once += plain->hear(pcm).command != nullptr;
  }
  EXPECT_EQ(heard, static_cast<int>(std::size(cases)));
  EXPECT_LT(heard_once, heard) << "the second hearing made no difference here";
  std::vector<int16_t> pcm;
  ASSERT_TRUE(speech::speak_words("we are number two for departure", espeak("en-gb-x-rp"), &pcm, &error)) << error;
  EXPECT_EQ(ear().hear(pcm).command, nullptr);
}

#else

TEST(CaptainEar, NeedsPocketsphinx) { GTEST_SKIP() << "built without pocketsphinx: no recogniser"; }

#endif

}  // namespace
