// ATC's SELCAL check and the company frequency watch through the real opsterm.gau.
#include "tests/opsterm_fixture.h"

namespace {

using namespace opsterm_test;
using host::Kind;

// The leading space makes the search match the group's name, which follows the verb in "add selcal
// ..." and "play selcal". The entries keep the journal's order, so a caller can compare the whole
// sequence at once.
std::vector<std::string> selcal_work(const host::Journal &journal) {
  std::vector<std::string> out;
  for (const auto &l : effects(journal))
    if (l.what.find(" selcal") != std::string::npos) out.push_back(l.what);
  return out;
}

struct SelcalCase {
  int32_t selca;
  int32_t callsign;
  // The order matters: the test turns each name into one add entry and compares the lists entry by
  // entry.
  std::vector<std::string> group;  // files added, in order; empty: the check is held
};

// GoogleTest finds this overload by the argument's type and uses it to name the parameter in its
// messages; without it a failing case would be shown as raw bytes.
void PrintTo(const SelcalCase &c, std::ostream *out) {
  *out << "selca " << c.selca << " callsign " << c.callsign;
}

class Selcal : public Opsterm, public ::testing::WithParamInterface<SelcalCase> {};

// With 16 minutes left at the start the oxygen test and the SELCAL check come in the tick the
// crew starts.
TEST_P(Selcal, BuildsTheGroupAndPlaysItOnce) {
  const SelcalCase &c = GetParam();
  h.set_crew("selca", c.selca);
  h.set_crew("callsign", c.callsign);
  h.set_crew("timeremain", 16);
  start();
  h.run(1);
  // Noted before the long run below moves the clock on, since the group has to play in this very
  // tick.
  const int64_t accepted = h.tick();
  ASSERT_EQ(count_sound("fo\\fooxygentest.wav"), 1);
  // The extra ticks give a repeated check time to show itself: a second add or play would make the
  // exact comparison below fail.
  h.run(200);
  // For selca 5 and callsign 25 this becomes three add entries and then "play selcal". For a held
  // check it stays empty, so even a lone add fails the test.
  std::vector<std::string> expected;
  for (const auto &f : c.group) expected.push_back("add selcal " + voice(f));
  if (!c.group.empty()) expected.push_back("play selcal");
  EXPECT_EQ(selcal_work(h.journal()), expected);
  if (!c.group.empty()) {
    auto play = h.journal().first(Kind::GroupPlay, "selcal");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->tick, accepted);
    // The play entry carries the group's files joined by "|", with no bar before the first.
    // Callsign 26 therefore gives two files and a single bar.
    EXPECT_EQ(play->text, [&] {
      std::string joined;
      for (const auto &f : c.group) joined += (joined.empty() ? "" : "|") + voice(f);
      return joined;
    }());
  }
}

// The cases sit on the edges of both ranges. Tone set 0 gives the same files as 8, while 9 and -1
// hold the check. Callsigns 0 and 25 have their ATC file; with 26 the group is still built and
// played, one file shorter.
INSTANTIATE_TEST_SUITE_P(
    ToneSets, Selcal,
    ::testing::Values(
        SelcalCase{0, 3, {"selcal\\8.wav", "atc\\3a.wav", "selcal\\req.wav"}},
        SelcalCase{1, 0, {"selcal\\1.wav", "atc\\0a.wav", "selcal\\req.wav"}},
        SelcalCase{8, 3, {"selcal\\8.wav", "atc\\3a.wav", "selcal\\req.wav"}},
        SelcalCase{5, 25, {"selcal\\5.wav", "atc\\25a.wav", "selcal\\req.wav"}},
        SelcalCase{3, 26, {"selcal\\3.wav", "selcal\\req.wav"}},  // no ATC file for 26
        SelcalCase{9, 3, {}}, SelcalCase{-1, 3, {}}));

TEST_F(Opsterm, HeldSelcalCheckGoesOnWithAValidToneSetAndWaitsForSilence) {
  h.set_crew("selca", 9);
  h.set_crew("callsign", 7);
  h.set_crew("timeremain", 16);
  start();
  // A held check is not given up with time: after these 150 ticks with tone set 9, the change to 4
  // below still gets it done.
  h.run(150);
  EXPECT_TRUE(selcal_work(h.journal()).empty());

  // Started before the tone set becomes valid, so that the tick which builds the group is not a
  // silent one and building can be told apart from playing.
  h.sounds().play(voice("misc\\other.wav"), "", 0);  // something else is speaking
  h.set_crew("selca", 4);
  h.run(1);
  const int64_t built = h.tick();
  // The exact list has no "play selcal" yet: the files are added at once, but the play is still
  // waiting.
  EXPECT_EQ(selcal_work(h.journal()),
            (std::vector<std::string>{"add selcal " + voice("selcal\\4.wav"),
                                      "add selcal " + voice("atc\\7a.wav"),
                                      "add selcal " + voice("selcal\\req.wav")}));
  h.run(100);
  auto play = h.journal().first(Kind::GroupPlay, "selcal");
  ASSERT_TRUE(play);
  // Stays at -1 if the other sound never ends, which no play tick can equal, so the comparison
  // below then fails.
  int64_t ended = -1;
  for (const auto &e : h.journal().of(Kind::SoundEnd))
    if (e.text == voice("misc\\other.wav")) ended = e.tick;
  EXPECT_GT(play->tick, built);
  EXPECT_EQ(play->tick, ended) << "played at the first silent tick";
  // Another valid tone set after the play must not start a second group.
  h.set_crew("selca", 2);
  h.run(100);
  EXPECT_EQ(h.journal().of(Kind::GroupPlay).size(), 1u) << "once per load";
}

struct WatchCase {
  // Becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters and digits only.
  const char *name;
  // One hexadecimal digit for each decimal digit after the leading 1 of the frequency: 0x3169 is
  // 131.69.
  uint32_t digits;
  int32_t mode;
  double call_switch;
  int32_t remaining;
  bool answers;
};

void PrintTo(const WatchCase &c, std::ostream *out) { *out << c.name; }

class FrequencyWatch : public Opsterm, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(FrequencyWatch, AnswersTheCompanyOn13169) {
  const WatchCase &c = GetParam();
  h.set_crew("mode", c.mode);
  h.set_crew("timeremain", c.remaining);
  h.set_token(kCallSwitch, c.call_switch);
  h.set_token(kFrequency, packed_frequency(c.digits));
  // Drops whatever was journalled before, so the counts below cover just the three ticks that
  // follow.
  h.journal().clear();
  h.run(3);
  // One window event and one answer are due in each of the three ticks, as this answer is repeated
  // and not sent once.
  int n = c.answers ? 3 : 0;
  EXPECT_EQ(count_key(kOpenWindow, 51000), n) << "on every tick while the conditions hold";
  EXPECT_EQ(count_key(kCallAnswered, 0), n);
  if (c.answers) {
    auto keys = h.journal().key_events("opsterm");
    auto open = std::find(keys.begin(), keys.end(), std::make_pair(kOpenWindow, 51000));
    ASSERT_NE(open, keys.end());
    // The pair after the window event is read below, so the window event must not be the last in
    // the list.
    ASSERT_NE(open + 1, keys.end());
    EXPECT_EQ(*(open + 1), std::make_pair(kCallAnswered, 0)) << "the window, then the answer";
  }
}

// Each refused case differs from "Tuned" in one value, so a failure points to one condition. The
// limits are tight: 6 minutes answer and 5 do not, the neighbours 0x3168 and 0x3170 are refused,
// and the switch has to be 1, not merely other than zero.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FrequencyWatch,
    ::testing::Values(WatchCase{"Tuned", 0x3169, 1000, 1, 10, true},
                      WatchCase{"Cruise", 0x3169, 4000, 1, 10, true},
                      WatchCase{"SixMinutes", 0x3169, 1000, 1, 6, true},
                      WatchCase{"FiveMinutes", 0x3169, 1000, 1, 5, false},
                      WatchCase{"OtherFrequency", 0x3170, 1000, 1, 10, false},
                      WatchCase{"OneBelow", 0x3168, 1000, 1, 10, false},
                      WatchCase{"NoFlight", 0x3169, 0, 1, 10, false},
                      WatchCase{"SwitchOff", 0x3169, 1000, 0, 10, false},
                      WatchCase{"SwitchTwo", 0x3169, 1000, 2, 10, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Opsterm, FrequencyWatchReadsFourPackedDigits) {
  // A fifth digit is ignored, so 0x83169 still shows 131.69. A digit above 9 is written out as its
  // decimal value: 0x3A69 gives 1, 3, 10 and then .69, hence "1310.69".
  const struct { uint32_t digits; const char *shows; } cases[] = {
      {0x3169, "131.69"}, {0x2250, "122.50"}, {0x0000, "100.00"}, {0x83169, "131.69"},
      {0x3A69, "1310.69"},
  };
  for (const auto &c : cases) {
    h.set_token(kFrequency, packed_frequency(c.digits));
    h.run(1);
    EXPECT_EQ(text(kFrequencyWatch), c.shows);
    // The text is kept up to date although the element is never shown in these cases.
    EXPECT_TRUE(g().hidden(kFrequencyWatch));
  }
}

TEST_F(Opsterm, OnlyTheCompanyFrequencyAnswersAcrossTheWholeBand) {
  h.set_crew("mode", 1000);
  h.set_crew("timeremain", 10);
  h.set_token(kCallSwitch, 1);
  std::vector<std::string> answered;
  for (uint32_t d = 0; d < 10000; ++d) {
    // Packs the decimal digits of d into four bits each: 3169 gives 3, 1, 6 and 9, hence 0x3169.
    // The loop thus covers 100.00 to 199.99.
    uint32_t digits = (d / 1000) << 12 | (d / 100 % 10) << 8 | (d / 10 % 10) << 4 | d % 10;
    h.set_token(kFrequency, packed_frequency(digits));
    // The journal is not cleared in this loop, so the old size marks where the events of the
    // coming tick begin.
    size_t before = h.journal().key_events("opsterm").size();
    h.run(1);
    for (size_t i = before; i < h.journal().key_events("opsterm").size(); ++i)
      if (h.journal().key_events("opsterm")[i] == std::make_pair(kOpenWindow, 51000))
        answered.push_back(text(kFrequencyWatch));
  }
  EXPECT_EQ(answered, std::vector<std::string>{"131.69"}) << "131.70 must not answer";
}

// The watch reads the radio again only when its digits change: tuned away and back, it shows
// and answers as the radio stands at each tick.
TEST_F(Opsterm, FrequencyWatchFollowsTheRadioAwayAndBack) {
  h.set_crew("mode", 1000);
  h.set_crew("timeremain", 10);
  h.set_token(kCallSwitch, 1);
  // The step to 0x83169 changes only the digit above the four that count, so text and answers must
  // go on as before.
  const struct { uint32_t digits; const char *shows; bool answers; } steps[] = {
      {0x3169, "131.69", true}, {0x3170, "131.70", false}, {0x3169, "131.69", true},
      {0x83169, "131.69", true}, {0x2250, "122.50", false}, {0x3169, "131.69", true},
  };
  for (const auto &s : steps) {
    h.set_token(kFrequency, packed_frequency(s.digits));
    // Cleared at each step, so the count is that of the two ticks below: 2 when tuned, otherwise
    // 0.
    h.journal().clear();
    h.run(2);
    EXPECT_EQ(text(kFrequencyWatch), s.shows) << std::hex << s.digits;
    EXPECT_EQ(count_key(kOpenWindow, 51000), s.answers ? 2 : 0) << std::hex << s.digits;
  }
}

TEST_F(Opsterm, LastMinuteAnswerIsSentOncePerLoad) {
  // The journal runs on through all steps, so the answers are running totals. Nothing is sent at
  // 4, one answer comes at 3, and the later return to 3 adds none.
  const struct { int32_t remaining; int answers; } steps[] = {
      {5, 0}, {4, 0}, {3, 1}, {2, 1}, {1, 1}, {0, 1}, {3, 1},
  };
  for (const auto &s : steps) {
    h.set_crew("timeremain", s.remaining);
    h.run(2);
    EXPECT_EQ(count_key(kCallAnswered, 0), s.answers) << s.remaining;
  }
}

TEST_F(Opsterm, LastMinuteAnswerComesAtTheFirstTickOfTheRange) {
  // The range is entered at 1 without passing 3 or 2, so the answer cannot depend on seeing the
  // count reach 3.
  h.set_crew("timeremain", 1);
  h.run(1);
  ASSERT_EQ(count_key(kCallAnswered, 0), 1);
  EXPECT_EQ(h.journal().last(Kind::KeyEvent)->tick, h.tick());
}

}  // namespace
