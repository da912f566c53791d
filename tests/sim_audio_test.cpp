// Hearing a flight: the voices of a journal mixed into one sound file, to the sample, against
// fixture voice files played through the host's own sound library; and the generated voice pack
// that the tarvox command flies with.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/voicegen/accents.h"
#include "assets/voicegen/catalogue.h"
#include "assets/voicegen/effects.h"
#include "assets/voicegen/soundfile.h"
#include "assets/voicegen/speech.h"
#include "host/profile.h"
#include "sim/audio.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using voicegen::Samples;

// The tests run 18 ticks and 22050 samples to the second, and 22050 / 18 is exactly 1225, so each
// tick begins on a whole sample and a tick times F is its index in a mix that starts at 0.
constexpr int64_t F = 1225;  // samples a tick
// About 0.00024, or eight 16-bit steps. Neighbouring ramp samples differ by 0.001, four times as
// much, so a loop that is one sample out still fails.
constexpr float kQ = 1.0f / 4096;  // well above the 16-bit steps of two round trips
// Written with backslashes, as a plug-in gives its paths. The host's path mapping turns it into
// the sound/tarvox/747 folder under the sim root, which is where Mixer::write puts the files.
constexpr const char *kVoices = "sound\\tarvox\\747\\";

std::string voice(const std::string &name) { return kVoices + std::string("t\\") + name + ".wav"; }

Samples constant(size_t n, float v) { return Samples(n, v); }

// Fixture voices, each telling its samples apart from the others'.
struct Fixtures {
  // 2000 samples is more than one tick and less than two, so the file ends at a different place
  // from the tick on which the library calls it finished.
  Samples mark = constant(2000, 0.25f);  // 0.5 first, -0.5 last
  // Shorter than a tick, and 1225 is no multiple of 300, so a loop crosses tick boundaries in the
  // middle of the file.
  Samples ramp;                          // 300 samples rising 0.1 to 0.399: where a loop is
  Samples count;                         // ten ticks rising slowly: where a voice was cut in
  // Two seconds, or 36 ticks: long enough that a stop or a terminate always finds it still
  // playing.
  Samples low = constant(2 * 22050, 0.125f);
  Samples loud = constant(22050, 0.8f);
  Samples loudneg = constant(22050, -0.8f);
  Fixtures() {
    mark.front() = 0.5f;
    mark.back() = -0.5f;
    for (int k = 0; k < 300; ++k) ramp.push_back(0.1f + 0.001f * static_cast<float>(k));
    // Rises from 0.05 to just under 0.35, so the level tells how far into the file a voice is:
    // four ticks in it is 0.05 + 0.3 * 0.4 = 0.17.
    for (int64_t k = 0; k < 10 * F; ++k) count.push_back(0.05f + 0.3f * static_cast<float>(k) / (10 * F));
  }
};

// Each test gets its own host, journal and fixture files. A test moves time on with at(), plays
// through sounds(), and then render() mixes what the journal holds by that moment, so the clock
// must have passed the events a test wants to hear.
class Mixer : public ::testing::Test {
 protected:
  Fixtures fx;
  // Its sim_root is shared: write() puts the voices there, and the host built from the same
  // options looks for them there.
  host::Options opts = testing_support::options();
  std::unique_ptr<host::Host> h;
  std::string out_dir = testing_support::temp_dir();

  void SetUp() override {
    write("mark", fx.mark);
    write("ramp", fx.ramp);
    write("count", fx.count);
    write("low", fx.low);
    write("loud", fx.loud);
    write("loudneg", fx.loudneg);
    // 4410 frames at 44100 Hz last 0.1 s, which is 2205 samples at the mix's rate.
    write("hifi", constant(4410, 0.2f), 44100);
    h = std::make_unique<host::Host>(opts);
  }
  // A failed assertion returns from this helper only, and SetUp goes on; the fatal failure it
  // records still keeps googletest from running the test body.
  void write(const std::string &name, const Samples &s, int rate = voicegen::kRate) {
    fs::create_directories(opts.sim_root + "/sound/tarvox/747/t");
    std::string error;
    ASSERT_TRUE(voicegen::write_wav(opts.sim_root + "/sound/tarvox/747/t/" + name + ".wav", s, &error, rate)) << error;
  }
  // Takes an absolute tick, while the host's run() takes a number of ticks to go. Time can't go
  // back, so an earlier tick is a failure; the current tick runs nothing.
  void at(int64_t tick) {
    ASSERT_GE(tick, h->tick());
    h->run(static_cast<int>(tick - h->tick()));
  }
  host::Sounds &sounds() { return h->sounds(); }

  // Mixes the journal over [from, to) and reads the file back.
  Samples render(int64_t from, int64_t to, sim::AudioReport *report = nullptr, const std::string &name = "mix.wav") {
    sim::AudioOptions o;
    o.from = from;
    o.to = to;
    host::Host *hp = h.get();
    // The journal keeps paths as the plug-in gave them. Resolving them through the host's own
    // mapping makes the mixer open the same files the host played.
    o.resolve = [hp](const std::string &p) { return hp->map_path(p); };
    std::string path = out_dir + "/" + name;
    // An AudioError leaves render() here, before the report is copied or the file is opened; the
    // tests of bad output names rely on that.
    sim::AudioReport r = sim::render_audio(sim::voice_spans(h->journal().entries()), o, path);
    if (report) *report = r;
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    // EXPECT and an early return, since ASSERT can't be used in a function that returns a value.
    // The callers that assert the size stop at the empty result before they index it.
    EXPECT_TRUE(f);
    if (!f) return {};
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frames, (to - from) * F) << "the file lasts exactly the window";
    Samples s(static_cast<size_t>(info.frames));
    // libsndfile scales 16-bit samples to floats between -1 and 1, the same scale as the fixtures.
    // With one channel, a frame is one sample.
    sf_readf_float(f, s.data(), info.frames);
    sf_close(f);
    return s;
  }
};

TEST_F(Mixer, AVoiceStartsOnTheSampleOfItsTickAndPlaysItsFileOnce) {
  at(18);
  sounds().play(voice("mark"), "", 0);
  at(60);
  sim::AudioReport r;
  Samples s = render(0, 60, &r);
  ASSERT_EQ(s.size(), 60u * F);
  EXPECT_EQ(s[18 * F - 1], 0.0f);
  EXPECT_NEAR(s[18 * F], 0.5f, kQ) << "1 s in: sample 22050";
  EXPECT_NEAR(s[18 * F + 1], 0.25f, kQ);
  EXPECT_NEAR(s[18 * F + 1999], -0.5f, kQ) << "its last sample";
  // The voice ends at sample 22050 + 2000 = 24050, although two whole ticks would last until
  // 24500: the mix goes by the file's length.
  EXPECT_EQ(s[18 * F + 2000], 0.0f) << "a one-shot plays once, whatever tick the library ends it on";
  EXPECT_EQ(r.voices, 1);
  EXPECT_EQ(r.missing, 0);
  EXPECT_EQ(r.frames, 60 * F);
  EXPECT_EQ(r.rate, 22050);
}

TEST_F(Mixer, ALoopRepeatsItsFileUntilStopped) {
  at(10);
  sounds().play(voice("ramp"), "r", 1);
  // Twenty ticks are 24500 samples: 81 whole passes of 300 and 200 samples more, so the stop falls
  // inside a pass. The last sample heard is ramp[199], 0.299.
  at(30);
  sounds().stop("r");
  at(35);
  Samples s = render(0, 35);
  ASSERT_EQ(s.size(), 35u * F);
  EXPECT_EQ(s[10 * F - 1], 0.0f);
  // 37 shares no factor with 300, so these 663 probes reach every position of the loop without
  // checking each sample.
  for (int64_t j = 0; j < 20 * F; j += 37)
    ASSERT_NEAR(s[static_cast<size_t>(10 * F + j)], fx.ramp[static_cast<size_t>(j % 300)], kQ) << j;
  EXPECT_NEAR(s[10 * F + 299], 0.399f, kQ);
  EXPECT_NEAR(s[10 * F + 300], 0.1f, kQ) << "the loop starts over";
  EXPECT_NEAR(s[30 * F - 1], fx.ramp[(20 * F - 1) % 300], kQ);
  for (size_t k = 30 * F; k < s.size(); ++k) ASSERT_EQ(s[k], 0.0f) << "stopped on the sample of its stop";
}

TEST_F(Mixer, StopAndTerminateCutVoicesShort) {
  sounds().play(voice("low"), "l", 0);
  at(9);
  sounds().stop("l");
  at(20);
  // Played without an alias, so no stop by name can reach it and terminate() has to end it.
  sounds().play(voice("low"), "", 0);
  sounds().play(voice("ramp"), "r", 1);
  at(25);
  sounds().terminate();
  at(40);
  Samples s = render(0, 40);
  EXPECT_NEAR(s[9 * F - 1], 0.125f, kQ);
  EXPECT_EQ(s[9 * F], 0.0f) << "stopped by its alias";
  EXPECT_NEAR(s[20 * F], 0.125f + 0.1f, kQ);
  // 5 * 1225 - 1 = 6124, which is 124 samples into the ramp's 21st pass: 0.224, and 0.125 from the
  // other voice.
  EXPECT_NEAR(s[25 * F - 1], 0.125f + fx.ramp[(5 * F - 1) % 300], kQ);
  for (size_t k = 25 * F; k < s.size(); ++k) ASSERT_EQ(s[k], 0.0f) << "TerminateSounds stops the loop and the one-shot";
}

TEST_F(Mixer, AGroupPlaysItsFilesInOrderAndAPlainStopLeavesIt) {
  // Adding to a group only queues the file; nothing sounds until play_group.
  sounds().add_to_group(voice("mark"), "g");
  sounds().add_to_group(voice("ramp"), "g");
  at(5);
  sounds().play(voice("low"), "g", 0);  // a plain voice under the group's name
  sounds().play_group("g");
  at(6);
  sounds().stop("g");  // stops the plain voice only, as the library does
  at(20);

  // The spans are checked before the sound, so that a wrong reading of the journal shows apart
  // from a wrong mix. A file's end is rounded up to a tick: 2000 / 1225 is 1.6, so 5 + 2 = 7.
  auto spans = sim::voice_spans(h->journal().entries());
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].path, voice("low"));
  EXPECT_EQ(spans[0].stop, 6);
  EXPECT_EQ(spans[1].path, voice("mark"));
  EXPECT_EQ(spans[1].start, 5);
  EXPECT_EQ(spans[1].stop, 7) << "2000 samples: the library ends it after two ticks";
  EXPECT_EQ(spans[2].path, voice("ramp"));
  EXPECT_EQ(spans[2].start, 7);
  EXPECT_FALSE(spans[2].loop);

  Samples s = render(0, 20);
  EXPECT_NEAR(s[5 * F], 0.5f + 0.125f, kQ);
  // 0.25 is mark alone. It would be 0.375 had the plain voice gone on, and 0.125 or 0 had the stop
  // reached the group.
  EXPECT_NEAR(s[6 * F], 0.25f, kQ) << "the group's voice goes on";
  // Mark's last sample is at 8124 and this one is at 8575: the group waits for the tick, which
  // leaves 450 silent samples between its files.
  EXPECT_NEAR(s[7 * F], 0.1f, kQ) << "the group's next file on the tick the first ended";
  EXPECT_NEAR(s[7 * F + 299], 0.399f, kQ);
  EXPECT_EQ(s[7 * F + 300], 0.0f);
}

TEST_F(Mixer, OverlappingVoicesAddUpAndTheLimiterKeepsThemInsideFullScale) {
  sounds().play(voice("mark"), "", 0);
  sounds().play(voice("low"), "", 0);
  // The two-second voice still sounds until tick 36, so the sum under the loud pair is 0.8 + 0.8 +
  // 0.125 = 1.725 for their whole second.
  at(10);
  sounds().play(voice("loud"), "a", 0);
  sounds().play(voice("loud"), "b", 0);
  // By now the first pair, which ended at tick 28, and the long voice are over, so the negative
  // pair is heard alone at -1.6 and its aliases are free again.
  at(40);
  sounds().play(voice("loudneg"), "a", 0);
  sounds().play(voice("loudneg"), "b", 0);
  at(70);
  sim::AudioReport r;
  Samples s = render(0, 70, &r);
  EXPECT_NEAR(s[1], 0.25f + 0.125f, kQ) << "below the knee the sum is exact";
  for (int64_t k = 10 * F; k < 10 * F + 22050; k += 101) {
    ASSERT_GT(s[static_cast<size_t>(k)], 0.9f);
    ASSERT_LT(s[static_cast<size_t>(k)], 1.0f) << "0.8 + 0.8 never clips nor wraps";
  }
  for (int64_t k = 40 * F; k < 40 * F + 22050; k += 101) {
    ASSERT_LT(s[static_cast<size_t>(k)], -0.9f);
    ASSERT_GE(s[static_cast<size_t>(k)], -1.0f) << "the 16-bit scale reaches -1 on the negative side only";
  }
  // One loud second on each side of zero. Nothing else reaches the limiter: mark and low together
  // come to 0.625 at most.
  EXPECT_EQ(r.limited, 2 * 22050);
  EXPECT_LE(r.peak, 1.0f);
  EXPECT_GT(r.peak, 0.99f);
}

TEST(Limiter, BendsOnlyAboveTheKneeAndNeverPassesFullScale) {
  // Compared exactly, not within a tolerance: up to and including 0.9 the limiter must hand back
  // the very same value.
  for (float x : {0.0f, 0.3f, -0.5f, 0.9f, -0.9f}) EXPECT_EQ(sim::limit(x), x);
  // Starting the comparison at the knee also proves that the curve has no downward jump where it
  // begins to bend.
  float last = sim::limit(0.9f);
  for (float x = 0.91f; x < 8; x += 0.01f) {
    float y = sim::limit(x);
    // Equal neighbours are allowed, because close to 1 a float can no longer show the small rise
    // from one step to the next.
    ASSERT_GE(y, last) << x;
    ASSERT_LE(y, 1.0f) << x;
    ASSERT_EQ(sim::limit(-x), -y) << x;
    last = y;
  }
  EXPECT_LT(sim::limit(1.0f), 1.0f);
}

TEST_F(Mixer, AMissingVoiceIsSilenceForTheTimeItPlayed) {
  sounds().play(kVoices + std::string("t\\nothere.wav"), "", 0);
  // 1.5 s at 18 ticks a second is 27 ticks. One more tick passes before the next voice, which
  // therefore starts at 28.
  at(27);  // the default 1.5 s
  h->run(1);
  sounds().play(voice("mark"), "", 0);
  at(40);
  sim::AudioReport r;
  Samples s = render(0, 40, &r);
  for (size_t k = 0; k < 28 * F; ++k) ASSERT_EQ(s[k], 0.0f);
  EXPECT_NEAR(s[28 * F], 0.5f, kQ);
  // A voice whose file can't be found still counts as a voice, and is counted again under missing.
  EXPECT_EQ(r.voices, 2);
  EXPECT_EQ(r.missing, 1);
  ASSERT_EQ(r.missing_paths.size(), 1u);
  // Reported as the plug-in wrote it, not as the path it was mapped to.
  EXPECT_EQ(r.missing_paths[0], kVoices + std::string("t\\nothere.wav"));
}

TEST_F(Mixer, AWindowHearsTheRestOfAVoiceStartedBeforeIt) {
  at(2);
  sounds().play(voice("count"), "", 0);
  at(6);
  sounds().play(voice("mark"), "", 0);
  at(30);
  sim::AudioReport r;
  // Tick 4 becomes sample 0 of the file. The first voice started at tick 2 and must enter 2450
  // samples in, at 0.05 + 0.3 * 0.2 = 0.11.
  Samples s = render(4, 8, &r);
  ASSERT_EQ(s.size(), 4u * F);
  EXPECT_NEAR(s[0], fx.count[2 * F], kQ) << "cut in two ticks after it started";
  EXPECT_NEAR(s[2 * F], fx.count[4 * F] + 0.5f, kQ);
  EXPECT_EQ(r.voices, 2);
  // The longer voice runs ten ticks from tick 2 and so ends exactly where this window begins. A
  // voice that only touches the start is not in the window.
  Samples none = render(12, 14, &r, "none.wav");
  EXPECT_EQ(r.voices, 0) << "both ended before the window";
}

TEST_F(Mixer, OtherRatesAreResampledAndTheFileNameChoosesTheFormat) {
  sounds().play(voice("hifi"), "", 0);
  at(10);
  Samples s = render(0, 10);
  // The 0.1 s end between samples 2204 and 2205. Only one index on each side is probed, and 2205
  // itself is left out.
  EXPECT_NEAR(s[2204], 0.2f, kQ);
  EXPECT_EQ(s[2206], 0.0f) << "0.1 s at 44100 Hz is 0.1 s here";

  Samples flac = render(0, 10, nullptr, "mix.flac");
  EXPECT_NEAR(flac[100], 0.2f, kQ);
  EXPECT_THROW(render(0, 10, nullptr, "mix.mp3"), sim::AudioError);
  EXPECT_THROW(render(0, 10, nullptr, "no/such/folder/mix.wav"), sim::AudioError);
}

// The catalogue as the voice pack generator reads it.
TEST(VoiceCatalogue, WordsAndSoundsInOrderAndBadLinesNamed) {
  // The text mixes what the reader must cope with: a comment, an empty line, a carriage return,
  // capitals and backslashes in a path, and a file named twice.
  auto p = voicegen::read_catalogue(
      "# comment\n\nmisc\\PDC.wav\t(printer) Departure clearance received.\r\n"
      "fo\\a.wav\tOne (click) two\nfo\\a.wav\tAgain.\n",
      "c.tsv");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].file, "misc/pdc.wav");
  ASSERT_EQ(p[0].parts.size(), 2u);
  EXPECT_TRUE(p[0].parts[0].effect);
  EXPECT_EQ(p[0].parts[0].text, "printer");
  EXPECT_FALSE(p[0].parts[1].effect);
  EXPECT_EQ(p[0].parts[1].text, "Departure clearance received.");
  ASSERT_EQ(p[1].parts.size(), 1u) << "a later line for a file replaces the earlier";
  EXPECT_EQ(p[1].parts[0].text, "Again.");
  // Lines are counted with the comment and the empty line, and the entry carries the number of the
  // line that won.
  EXPECT_EQ(p[1].line, 5);

  const std::pair<const char *, const char *> bad[] = {
      {"fo\\a.wav words", "c.tsv:1: no tab"},
      {"..\\..\\evil.wav\thi", "c.tsv:1: empty, \".\" or \"..\""},
      {"fo\\..\\..\\x.wav\thi", "c.tsv:1: empty"},
      {"\\abs.wav\thi", "c.tsv:1: the path must be relative"},
      {"C:\\x.wav\thi", "c.tsv:1: the path must be relative"},
      {"fo\\a.mp3\thi", "c.tsv:1: the file must end in .wav"},
      {"fo\\a.wav\t  ", "c.tsv:1: nothing to say"},
  };
  for (auto [line, why] : bad) {
    try {
      voicegen::read_catalogue(std::string(line) + "\n", "c.tsv");
      ADD_FAILURE() << line;
    } catch (const voicegen::CatalogueError &e) {
      // rfind from position 0 matches at the start only, so this is a prefix test: the message may
      // go on after the text in the table.
      EXPECT_EQ(std::string(e.what()).rfind(why, 0), 0u) << e.what();
    }
  }
}

TEST(VoiceEffects, LoopingSoundsAreSteadyAndEverySoundIsShortAndAudible) {
  for (const char *d : {"oxygen flowing, reset/test lever", "oxygen flowing through the mask", "cabin chime",
                        "switch click", "printer", "SELCAL tones, set 3", "reset", "something else"}) {
    Samples s = voicegen::make_effect(d);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // At 22050 samples a second these bounds are about 1100 and 88200 samples. An effect's peak of
    // 0.7 at most also stays under the limiter's knee of 0.9.
    EXPECT_GT(s.size(), 0.05 * voicegen::kRate) << d;
    EXPECT_LT(s.size(), 4.0 * voicegen::kRate) << d;
    EXPECT_GT(peak, 0.2f) << d;
    EXPECT_LE(peak, 0.7f) << d;
  }
  // The oxygen box loops its flow while the lever is held: no silence at either end.
  Samples oxy = voicegen::make_effect("oxygen flowing, reset/test lever");
  EXPECT_EQ(voicegen::effect_for("oxygen flowing, reset/test lever").shape, voicegen::Shape::Hiss);
  // Several samples are added up because a single sample of a noise may happen to be zero.
  EXPECT_GT(std::fabs(oxy.front()) + std::fabs(oxy[1]) + std::fabs(oxy[2]), 0.0f);
  EXPECT_GT(std::fabs(oxy.back()) + std::fabs(oxy[oxy.size() - 2]), 0.0f);
}

// Festival's US English sounds: any other would be spoken as silence or stop the batch.
const std::set<std::string> &festival_phones() {
  static const std::set<std::string> phones = {"aa", "ae", "ah", "ao", "aw", "ax", "axr", "ay", "b",  "ch", "d",  "dh",
                                               "eh", "el", "em", "en", "er", "ey", "f",  "g",  "hh", "ih", "iy", "jh",
                                               "k",  "l",  "m",  "n",  "nx", "ng", "ow", "oy", "p",  "r",  "s",  "sh",
                                               "t",  "th", "uh", "uw", "v",  "w",  "y",  "z",  "zh", "pau"};
  return phones;
}

// An accent swaps festival's US English sounds for others of the same set.
TEST(VoiceAccents, EachAccentSwapsSoundsFestivalKnows) {
  const std::set<std::string> &radio_phoneset = festival_phones();
  for (const char *accent : {"es", "fr", "de", "uk"}) {
    const std::string list = voicegen::accent_phones(accent);
    ASSERT_GE(list.size(), 2u) << accent;
    EXPECT_EQ(list.front(), '(');
    EXPECT_EQ(list.back(), ')');
    std::vector<std::string> phones;
    // Walks the quoted names: q is the opening quote and end the closing one. Leaving q on the
    // closing quote makes the next search begin after it.
    for (size_t q = list.find('"'); q != std::string::npos; q = list.find('"', q + 1)) {
      size_t end = list.find('"', q + 1);
      phones.push_back(list.substr(q + 1, end - q - 1));
      q = end;
    }
    ASSERT_GE(phones.size(), 2u) << accent;
    // The names go in pairs, a sound and the one that replaces it, so an odd count means that a
    // pair is broken.
    EXPECT_EQ(phones.size() % 2, 0u) << accent << ": a sound without its swap";
    for (const auto &p : phones) EXPECT_TRUE(radio_phoneset.count(p)) << accent << ": \"" << p << "\"";
  }
  EXPECT_EQ(voicegen::accent_phones("xx"), "");
  EXPECT_EQ(voicegen::accent_phones(""), "");
}

// The words festival is taught: each a lexicon entry of syllables in its own sounds, each
// syllable with a stress of 0 or 1, and exactly one stressed.
TEST(VoiceLexicon, EveryWordIsSpeltInSoundsFestivalKnows) {
  const std::string scheme = voicegen::lexicon_scheme();
  std::istringstream lines(scheme);
  int entries = 0;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    ASSERT_EQ(line.rfind("(lex.add.entry '(\"", 0), 0u);
    ++entries;
    int stressed = 0, syllables = 0;
    // A syllable: "(" and its sounds, ")" and its stress.
    for (size_t open = line.find('(', line.find(" nil ")); open != std::string::npos; open = line.find('(', open + 1)) {
      // The brackets that enclose the whole list of syllables are followed by another bracket, not
      // by a sound, and are passed over. The cast is needed because islower is undefined for a
      // negative char.
      if (!std::islower(static_cast<unsigned char>(line[open + 1]))) continue;
      size_t close = line.find(')', open);
      std::istringstream phones(line.substr(open + 1, close - open - 1));
      for (std::string ph; phones >> ph;) EXPECT_TRUE(festival_phones().count(ph)) << "\"" << ph << "\"";
      // A syllable reads like "(k ae t) 1": the space is one past the closing bracket and the
      // stress two past it.
      const char stress = line[close + 2];
      EXPECT_TRUE(stress == '0' || stress == '1');
      stressed += stress == '1';
      ++syllables;
    }
    EXPECT_GT(syllables, 0);
    EXPECT_EQ(stressed, 1);
  }
  EXPECT_GE(entries, 5);
}

// The build's voice pack: a file for every phrase, where the host looks for it.
TEST(VoicePack, EveryPhraseOfTheCatalogueHasItsVoiceFile) {
  std::ifstream in(TARVOX_SOURCE_DIR "/assets/phrases.tsv", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto phrases = voicegen::read_catalogue(text.str(), "phrases.tsv");
  // Also guards the loop below: a catalogue that could not be opened gives no phrases, and the
  // test would otherwise pass with nothing checked.
  ASSERT_GT(phrases.size(), 300u);

  host::Options o = testing_support::options();
  o.sim_root = TARVOX_SIM_ROOT;
  host::Host h(o);
  for (const auto &p : phrases) {
    SCOPED_TRACE(p.path);
    // Two spellings are in use: p.file, in lower case with forward slashes, opens the file
    // directly, and p.path goes to the host further down, which has to find the same file.
    std::string file = std::string(TARVOX_SIM_ROOT) + "/sound/tarvox/747/" + p.file;
    SF_INFO info{};
    SNDFILE *f = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f) << file;
    Samples s(static_cast<size_t>(info.frames));
    sf_readf_float(f, s.data(), info.frames);
    sf_close(f);
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.channels, 1);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.2f) << "not silent";
    EXPECT_LE(peak, 0.75f) << "a voice alone is never softened in a mix";
    double seconds = static_cast<double>(info.frames) / info.samplerate;
    bool spoken = false;
    // One part that is words makes the phrase spoken and asks for at least 0.3 s; a phrase made of
    // effects alone may be as short as a click.
    for (const auto &part : p.parts) spoken |= !part.effect;
    EXPECT_GT(seconds, spoken ? 0.3 : 0.05);
    EXPECT_LT(seconds, 12.0);
    // The host finds it by the path a plug-in gives, in any case, and plays it for its length.
    int64_t ticks = h.sounds().duration_ticks(std::string(kVoices) + p.path);
    // A part of a tick counts as a whole one: 0.51 s is 9.18 ticks and plays for 10.
    EXPECT_EQ(ticks, static_cast<int64_t>(std::ceil(seconds * 18)));
  }
  EXPECT_TRUE(h.journal().of(host::Kind::Note).empty()) << "no voice file was missing";
}

TEST(VoicePack, TheSettingsFileGivesTheBuiltInFlightsDepartureAndCallsign) {
  std::ifstream in(TARVOX_SIM_ROOT "/Tarvox/Zentra 747 Edition/tarvox747.ini", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  char dep[100], callsign[100];
  // The fallback text is what lands in the buffer when the key is missing, so a failed comparison
  // shows which setting was not found.
  host::profile_string(text.str(), "Tarvox Data", "DEP", "Data not found", dep, sizeof dep);
  host::profile_string(text.str(), "Tarvox Data", "CALLSIGN", "Data not found", callsign, sizeof callsign);
  EXPECT_STREQ(dep, "KORD");
  EXPECT_EQ(std::string(callsign).rfind("CPA", 0), 0u) << "callsign 7 of the dispatch terminal: " << callsign;

  // The takeoff card reads it from the sim root as the simulator's folder.
  host::Options o = testing_support::options();
  o.sim_root = TARVOX_SIM_ROOT;
  host::Host h(o);
  h.load("takeoffcard");
  h.key_event(0x103CB, 55000);
  h.run(2);
  // Compared with the value read from the file above, so the pack can change its callsign without
  // a change here.
  EXPECT_EQ(h.gauge("takeoffcard").text(2), callsign);
  EXPECT_EQ(h.gauge("takeoffcard").text(3), "KORD");
}

}  // namespace
