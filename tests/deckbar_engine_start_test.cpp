// The engine start flow through the real deckbar.gau: each command's voice, windows, clicks and
// keystrokes to the tick, the settings that choose between them at their edges, the ground
// crew in each accent, the reminder, mode 0, a second start and a restart without unloading.
#include "tests/support/deckbar_bar.h"
#include "tests/support/transcript.h"

namespace deckbar_test {
namespace {

using Lines = std::vector<std::string>;

class EngineStart : public Bar {
 protected:
  void SetUp() override {
    Bar::SetUp();
    settings({{"autostart", 1}, {"apustart", 0}, {"nai", 1}, {"toflap", 0}, {"region", 0},
              {"groundside", 0}});
    start_phase(kES);
  }
  void settings(const std::vector<std::pair<const char *, int32_t>> &values) {
    for (const auto &[name, value] : values) set(name, value);
  }
  // The captain dials a command and the flow runs `ticks` cycles; returns the tick before the
  // command, from which the transcript counts.
  int64_t command(double value, int ticks) {
    int64_t t = host().tick();
    set_dial(value);
    host().run(ticks);
    return t;
  }
  Lines said(int64_t from) { return testing_support::transcript(host().journal(), "deckbar", from); }
  // The lines of one kind ("say", "click", "key" ...) only.
  Lines said(int64_t from, const std::string &what) {
    Lines out;
    for (const auto &l : said(from))
      if (l.find(" " + what + " ") != std::string::npos) out.push_back(l);
    return out;
  }
};

const Lines kEngines43 = {
    "+1 say eng\\start43.wav",
    "+31 open 23500",
    "+51 click left Tarvox Overhead 1330,928",
    "+71 click left Tarvox Overhead 1490,928",
    "+86 close 23500",
    "+121 keys Tab+Ctrl+E",
    "+121 say eng\\recall.wav",
    "+151 open 24",
    "+171 click left Overhead 806,623",
    "+191 click left Overhead 712,623",
    "+211 close 24",
    "+231 open 37000",
    "+251 click left Tarvox Throttles 392,392",
    "+271 click left Tarvox Throttles 334,392",
    "+291 close 37000",
};

const Lines kEngines12 = {
    "+1 say eng\\start12.wav",
    "+51 open 24",
    "+71 click left Overhead 523,623",
    "+91 click left Overhead 619,623",
    "+111 close 24",
    "+131 open 37000",
    "+151 click left Tarvox Throttles 217,392",
    "+171 click left Tarvox Throttles 273,392",
    "+191 close 37000",
    "+1071 say eng\\goodstarts.wav",
};

const Lines kAntiIceOnApu = {
    "+1 say eng\\nacon.wav",
    "+51 open 24",
    "+66 click left Overhead 365,490",
    "+76 close 24",
    "+76 open 23500",
    "+91 click right Tarvox Overhead 420,993",
    "+101 click right Tarvox Overhead 420,993",
    "+121 click left Tarvox Overhead 555,1032",
    "+141 click left Tarvox Overhead 613,1008",
    "+161 click left Tarvox Overhead 664,1008",
    "+181 click left Tarvox Overhead 722,1032",
    "+201 click left Tarvox Overhead 1515,734",
    "+221 click right Tarvox Overhead 1330,928",
    "+241 click right Tarvox Overhead 1490,928",
    "+261 close 23500",
    "+281 keys Tab+Ctrl+E",
    "+281 say eng\\recall.wav",
    "+301 keys Tab+Ctrl+F",
};

const Lines kFlaps20AndEnd = {
    "+1 say eng\\flap20.wav",
    "+51 key 0x100DE=0",
    "+51 key 0x100DE=0",
    "+51 key 0x100DE=0",
    "+51 key 0x100DE=0",
    "+521 key 0x103AE=0",
    "+521 keys Tab+Ctrl+F",
};

TEST_F(EngineStart, TheFlowInOrderToTheTick) {
  int64_t t = command(10, 300);
  EXPECT_EQ(said(t), kEngines43);
  t = command(20, 1100);
  EXPECT_EQ(said(t), kEngines12);
  t = command(30, 310);
  EXPECT_EQ(said(t), kAntiIceOnApu);
  t = command(40, 5);
  EXPECT_EQ(said(t), Lines{"+1 say startcrew\\us\\upb8left.wav"});
  EXPECT_EQ(crew("checklist"), 6000);
  EXPECT_EQ(image(kESLamp), 1);
  t = command(50, 522);
  Lines flaps = said(t);
  flaps.erase(std::remove_if(flaps.begin(), flaps.end(),
                             [](const std::string &l) { return l.find("0x10312") != std::string::npos; }),
              flaps.end());
  EXPECT_EQ(flaps, kFlaps20AndEnd);
  EXPECT_EQ(crew("checklist"), 0);
  host().run(60);
  EXPECT_EQ(image(kESLamp), 0);
  EXPECT_EQ(host().token(kDial), 0) << "the dial is wound back at the end";
}

// Another phase started meanwhile leaves the first pair's start to run to its end.
TEST_F(EngineStart, TheFirstPairGoesOnWhenAnotherPhaseStarts) {
  int64_t t = command(10, 3);
  press_and_run(kBTX, 297);
  EXPECT_EQ(crew("checklist"), 3000);
  Lines got = said(t);
  got.erase(std::remove_if(got.begin(), got.end(),
                           [](const std::string &l) { return l.find("0x10312") != l.npos; }),
            got.end());
  EXPECT_EQ(got, kEngines43);
}

// Without autostart the captain works the fuel control switches: no throttle quadrant, and the
// good starts come 30 ticks later.
TEST_F(EngineStart, WithoutAutostartTheThrottlesAreLeftToTheCaptain) {
  set("autostart", 0);
  int64_t t = command(10, 300);
  EXPECT_EQ(said(t), Lines(kEngines43.begin(), kEngines43.begin() + 11));
  t = command(20, 1110);
  EXPECT_EQ(said(t), (Lines{"+1 say eng\\start12.wav", "+51 open 24",
                            "+71 click left Overhead 523,623", "+91 click left Overhead 619,623",
                            "+111 close 24", "+1101 say eng\\goodstarts.wav"}));
}

// The good-starts call waits for a quiet tick; its counter goes on meanwhile.
TEST_F(EngineStart, GoodStartsWaitForSilence) {
  command(10, 300);
  int64_t t = command(20, 1060);
  press(kLightsSwitch);  // a click sound plays for 1.5 s (27 ticks) from the next tick
  host().run(60);
  EXPECT_EQ(said(t, "say"), (Lines{"+1 say eng\\start12.wav", "+1060 say misc\\click.wav",
                                   "+1087 say eng\\goodstarts.wav"}))
      << "the first quiet tick after the click";
}

struct AntiIceCase {
  int32_t apustart, nai;
  Lines lines;
};

TEST_F(EngineStart, AntiIceAndApuByTheirSettings) {
  const AntiIceCase cases[] = {
      {0, 1, kAntiIceOnApu},
      {1, 1, {"+1 say eng\\nacona.wav", "+76 close 24", "+76 open 23500",
              "+91 click right Tarvox Overhead 420,993", "+101 click right Tarvox Overhead 420,993",
              "+121 click left Tarvox Overhead 555,1032", "+141 click left Tarvox Overhead 613,1008",
              "+161 click left Tarvox Overhead 664,1008", "+181 click left Tarvox Overhead 722,1032",
              "+201 click left Tarvox Overhead 1515,734",
              "+221 click right Tarvox Overhead 1330,928",
              "+241 click right Tarvox Overhead 1490,928", "+261 close 23500",
              "+281 keys Tab+Ctrl+E", "+281 say eng\\recall.wav", "+301 keys Tab+Ctrl+F"}},
      // Without engine anti-ice the counter jumps from 121 to 180: the rest comes 59 ticks early.
      {0, 0, {"+1 say eng\\nacoff.wav", "+51 open 24", "+66 click left Overhead 365,490",
              "+76 close 24", "+76 open 23500", "+91 click right Tarvox Overhead 420,993",
              "+101 click right Tarvox Overhead 420,993",
              "+142 click left Tarvox Overhead 1515,734",
              "+162 click right Tarvox Overhead 1330,928",
              "+182 click right Tarvox Overhead 1490,928", "+202 close 23500",
              "+222 keys Tab+Ctrl+E", "+222 say eng\\recall.wav", "+242 keys Tab+Ctrl+F"}},
      {1, 0, {"+1 say eng\\nacoffa.wav", "+76 close 24", "+76 open 23500",
              "+91 click right Tarvox Overhead 420,993", "+101 click right Tarvox Overhead 420,993",
              "+142 click left Tarvox Overhead 1515,734",
              "+162 click right Tarvox Overhead 1330,928",
              "+182 click right Tarvox Overhead 1490,928", "+202 close 23500",
              "+222 keys Tab+Ctrl+E", "+222 say eng\\recall.wav", "+242 keys Tab+Ctrl+F"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "apustart " << c.apustart << ", nai " << c.nai);
    SetUp();
    settings({{"apustart", c.apustart}, {"nai", c.nai}});
    command(10, 300);
    command(20, 1100);
    int64_t t = command(30, 310);
    EXPECT_EQ(said(t), c.lines);
    // The action has ended: it runs again in full on the next start.
    host().run(400);
    EXPECT_EQ(said(t).size(), c.lines.size());
  }
}

struct GroundCrewCase {
  int32_t region, groundside;
  const char *voice;  // nullptr: silence
};

TEST_F(EngineStart, TheGroundCrewInTheAccentOfTheRegion) {
  const GroundCrewCase cases[] = {
      {0, 0, "startcrew\\us\\upb8left.wav"},  {0, 1, "startcrew\\us\\upb8right.wav"},
      {1, 0, "startcrew\\es\\upb8left.wav"},  {1, 1, "startcrew\\es\\upb8right.wav"},
      {2, 0, "startcrew\\uk\\upb8left.wav"},  {2, 1, "startcrew\\uk\\upb8right.wav"},
      {3, 0, "startcrew\\fr\\upb8left.wav"},  {3, 1, "startcrew\\fr\\upb8right.wav"},
      {4, 0, "startcrew\\de\\upb8left.wav"},  {4, 1, "startcrew\\de\\upb8right.wav"},
      {5, 0, nullptr},  {-1, 0, nullptr},  {0, 2, nullptr},  {0, -1, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "region " << c.region << ", groundside " << c.groundside);
    SetUp();
    settings({{"region", c.region}, {"groundside", c.groundside}});
    // The call does not wait for the flow's step.
    int64_t t = command(40, 3);
    EXPECT_EQ(said(t), c.voice ? Lines{"+1 say " + std::string(c.voice)} : Lines{});
    host().run(20);
    EXPECT_EQ(said(t).size(), c.voice ? 1u : 0u) << "once";
  }
}

// A region without an accent leaves the call pending: it comes as soon as the region has one.
TEST_F(EngineStart, TheGroundCrewCallsOnceTheRegionHasAnAccent) {
  set("region", 5);
  int64_t t = command(40, 10);
  EXPECT_TRUE(said(t).empty());
  set("region", 2);
  host().run(1);
  EXPECT_EQ(said(t), Lines{"+11 say startcrew\\uk\\upb8left.wav"});
}

struct FlapsCase {
  int32_t toflap;
  const char *voice;
  size_t notches;
};

TEST_F(EngineStart, FlapsForTakeoffThenTheEnd) {
  const FlapsCase cases[] = {
      {0, "eng\\flap20.wav", 4}, {1, "eng\\flap10.wav", 3}, {2, nullptr, 0}, {-1, nullptr, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "toflap " << c.toflap);
    SetUp();
    set("toflap", c.toflap);
    command(10, 300);
    command(20, 1100);
    command(30, 310);
    int64_t t = command(50, 51);
    EXPECT_EQ(said(t, "say"), c.voice ? Lines{"+1 say " + std::string(c.voice)} : Lines{});
    EXPECT_EQ(key_ticks(0x100DE).size(), c.notches);
    host().run(469);
    EXPECT_EQ(crew("checklist"), 6000) << "one tick before the end";
    host().run(1);
    EXPECT_EQ(crew("checklist"), 0);
    EXPECT_EQ(key_ticks(0x103AE), std::vector<int64_t>{t + 521});
  }
}

TEST_F(EngineStart, CommandsOutOfOrderAreIgnored) {
  for (double dial : {20.0, 30.0, 50.0}) {
    int64_t t = command(dial, 200);
    EXPECT_TRUE(said(t).empty()) << "command " << dial;
    command(0, 2);
  }
  int64_t t = command(10, 2);
  EXPECT_EQ(said(t), Lines{"+1 say eng\\start43.wav"});
}

// The reminder for the second pair counts only while the captain has not got there, in this
// phase: 990 ticks of command 10 or below.
TEST_F(EngineStart, TheSecondPairReminder) {
  int64_t t = command(10, 990);
  EXPECT_EQ(said(t, "say").size(), 2u) << "start43 and recall only";
  host().run(1);
  EXPECT_EQ(said(t, "say").back(), "+991 say eng\\ready12.wav");
  host().run(2000);
  EXPECT_EQ(said(t, "say").size(), 3u) << "once";
}

TEST_F(EngineStart, TheReminderHoldsWhileTheCommandIsTwentyOrMore) {
  int64_t t = command(10, 500);  // 500 ticks counted
  set_dial(20);
  host().run(1000);  // held: the first pair's call is followed by engines 1 and 2 instead
  set_dial(10);
  host().run(489);
  for (const auto &l : said(t, "say")) EXPECT_EQ(l.find("ready12"), std::string::npos) << l;
  host().run(2);
  EXPECT_EQ(said(t, "say").back(), "+1991 say eng\\ready12.wav");
}

TEST_F(EngineStart, ClearLeftOnTheCallSwitchOncePerFlow) {
  host().set_token(881, 1);
  int64_t t = host().tick();
  host().run(5);
  EXPECT_EQ(said(t), Lines{"+1 say startcrew\\clearleft.wav"});
  host().set_token(881, 0);
  host().run(1);
  host().set_token(881, 1);
  host().run(5);
  EXPECT_EQ(said(t).size(), 1u);
}

TEST_F(EngineStart, NothingWhileTheCrewIsInactive) {
  set("mode", 0);
  host().set_token(881, 1);
  int64_t t = command(10, 50);
  command(40, 50);
  EXPECT_TRUE(said(t).empty());
}

// A second start without reloading: engines 4 and 3 lose their window change for good, and
// with it the clicks into the aircraft's overhead, which is not open to take them.
TEST_F(EngineStart, ASecondStartRepeatsAllButTheWindowChange) {
  command(10, 300);
  command(20, 1100);
  command(30, 310);
  command(40, 5);
  command(50, 600);
  ASSERT_EQ(crew("checklist"), 0);
  start_phase(kES);
  int64_t t = command(10, 300);
  Lines second;
  for (const auto &l : kEngines43)
    if (l != "+86 close 23500" && l != "+151 open 24" && l.find(" Overhead 806") == l.npos &&
        l.find(" Overhead 712") == l.npos)
      second.push_back(l);
  EXPECT_EQ(said(t), second);
  t = command(40, 5);
  EXPECT_TRUE(said(t).empty()) << "the ground crew have gone";
}

// After a first run without autostart nothing sets engines 4 and 3 back to their first state:
// a second start goes on from the throttle quadrant.
TEST_F(EngineStart, AfterAnAutostartOffRunTheSecondStartOnlyWorksTheThrottles) {
  set("autostart", 0);
  command(10, 300);
  set("autostart", 1);
  set_dial(0);
  press_and_run(kES, 2);  // off
  start_phase(kES);       // and on again
  int64_t t = command(10, 300);
  EXPECT_EQ(said(t), (Lines{"+1 say eng\\start43.wav", "+231 open 37000",
                            "+251 click left Tarvox Throttles 392,392",
                            "+271 click left Tarvox Throttles 334,392", "+291 close 37000"}));
}

// A restart without unloading keeps every cell: the flow goes on where it was.
TEST_F(EngineStart, ARestartWithoutUnloadingKeepsTheFlow) {
  int64_t t = command(10, 100);
  host().restart("deckbar");
  host().run(200);
  EXPECT_EQ(said(t), kEngines43);
  command(40, 5);
  host().restart("deckbar");
  t = command(20, 2);
  set_dial(40);
  host().run(5);
  EXPECT_EQ(said(t), Lines{"+1 say eng\\start12.wav"}) << "the ground crew called already";
}

}  // namespace
}  // namespace deckbar_test
