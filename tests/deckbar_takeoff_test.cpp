// The takeoff through the real deckbar.gau: the captain-flown takeoff and climb-out, the takeoff
// data readback, the first officer's takeoff and the missed approach, on the journal to the
// tick; the settings and tokens at their edges; mode 0; a second takeoff and a restart without
// unloading; and the order of the rules within one tick.
#include <algorithm>

#include "tests/support/deckbar_bar.h"
#include "tests/support/transcript.h"

namespace deckbar_test {
namespace {

using Lines = std::vector<std::string>;

// Token ids the tests write to fly the aircraft. Height and altitude are separate inputs: 614 is
// in metres and drives the takeoff's positive climb call, while 74 is in feet and is measured
// against the latched reference.
constexpr uint32_t kOnGround = 60, kAirspeed = 61, kAltitude = 74, kPitch = 78, kThrust = 128,
                   kFlapHandle = 328, kVerticalSpeed = 556, kEpr = 630, kN1 = 643,
                   kHeightM = 614, kCallSwitch = 881;

// Fixture for the captain-flown takeoff, and base of the missed approach and first officer
// fixtures. A test moves the dial or the tokens through the helpers, lets ticks pass, and compares
// what the journal holds from a remembered tick.
class Takeoff : public Bar {
 protected:
  // Besides the framework's own call, the table-driven tests call this at the head of each row,
  // and the rows rely on it to start afresh, since many of the calls come once per takeoff. In a
  // derived fixture the same call runs the derived version.
  void SetUp() override {
    Bar::SetUp();
    for (const auto &[name, value] : kSettings) set(name, value);
    host().set_token(kOnGround, 1);
    // The preparation latches this altitude as the reference, so the height limits in the tests
    // read as 600 plus a number: the packs' 1500 feet, for example, become 2100 on token 74.
    host().set_token(kAltitude, 600);
    // Comes last, so that the phase begins with the settings and tokens already in place. It
    // leaves checklist at 5000, the value that shows the takeoff phase is still active.
    start_phase(kTAT);
  }
  // Baseline for each test, which then overrides just the settings it is about. A table row that
  // names one setting therefore still expects the words for 100, 5, 27 and right from here.
  static constexpr std::pair<const char *, int32_t> kSettings[] = {
      {"topacks", 0}, {"toflap", 0},  {"fotakeoff", 0}, {"epr", 0},     {"takeoffpower", 100},
      {"tp", 5},      {"v1", 146},    {"vr", 150},      {"v2", 158},    {"rwy", 27},
      {"rwypos", 3},  {"fohdgsel", 1},
      // The climb's altitude calls stay out of the way below 18000 feet.
      {"transalt", 18000}, {"cruisealt", 350},
  };
  void token(uint32_t id, double v) { host().set_token(id, v); }
  // Turns the dial and runs the given ticks. The tick returned is the one before the first of
  // them, so whatever the gauge does at its first sight of the new dial value shows as +1 in
  // said().
  int64_t command(double value, int ticks) {
    int64_t t = host().tick();
    set_dial(value);
    host().run(ticks);
    return t;
  }
  // The same time base as command() with the dial left alone, for work that is set off by tokens.
  int64_t run(int ticks) {
    int64_t t = host().tick();
    host().run(ticks);
    return t;
  }
  // Everything but the dial's own winding back and the readback group's words as they play.
  Lines said(int64_t from) {
    // Both filters are plain substring matches on the finished line. The readback's own add and
    // group lines stay in, because they read "add ft" and "group ft" and do not hold " as ft".
    Lines out;
    for (auto &l : testing_support::transcript(host().journal(), "deckbar", from))
      if (l.find("0x10312") == std::string::npos && l.find(" as ft") == std::string::npos)
        out.push_back(l);
    return out;
  }
  // The spaces on both sides make the match a whole word: asking for "key" leaves out "keys"
  // lines, and a file name that holds "say" does not count as a say.
  Lines said(int64_t from, const std::string &what) {
    Lines out;
    for (const auto &l : said(from))
      if (l.find(" " + what + " ") != std::string::npos) out.push_back(l);
    return out;
  }
  // Airborne at `alt` feet, 1000 above the reference the preparation latched at 600.
  void airborne(double alt) {
    // The 300 metres are well past the 20 of the positive climb rule, so the call and the gear
    // lever follow on the next ticks. Tests that want them out of the way put the height back to
    // 10 afterwards.
    token(kOnGround, 0);
    token(kHeightM, 300);
    token(kAltitude, alt);
  }
  // The preparation run to its end with the packs on, the reference altitude latched at 600.
  void prepared() {
    // 200 ticks outlast the packs-on sequence, which ends at +161. With the packs off it would run
    // to +281, so there the clearance that follows cuts off the rest.
    command(10, 200);
    host().journal().clear();
  }
};

// ---------------------------------------------------------------------------------------
// 1. Preparation and the readback

const Lines kPreparation = {
    "+1 add ft ft\\entry.wav",    "+1 add ft ft\\limit.wav",    "+1 add ft ft\\100.wav",
    "+1 add ft ft\\5.wav",        "+1 add ft ft\\position.wav", "+1 add ft ft\\27.wav",
    "+1 add ft ft\\right.wav",    "+1 group ft",
    "+41 open 23500",
    "+71 click left Tarvox Overhead 1269,1136",
    "+91 close 23500",
    "+111 open 31500",
    "+131 click right Tarvox Radio Panel 568,327",
    "+131 click right Tarvox Radio Panel 568,327",
    "+131 click right Tarvox Radio Panel 568,327",
    "+161 close 31500",
};

// The offsets count from command 10, not from the end of kPreparation, so the two lists can be
// joined end to end. The first entry falls 20 ticks after the last panel closes at +161.
const Lines kPacksOff = {
    "+181 open 23500",
    "+201 click left Tarvox Overhead 1177,934",
    "+221 click left Tarvox Overhead 1333,934",
    "+241 click left Tarvox Overhead 1490,934",
    "+261 say to\\packscomplete.wav",
    "+281 close 23500",
    "+281 keys Tab+Ctrl+H",
};

// The run goes on to 400 ticks, far past the last entry at +161, so the comparison also shows that
// none of the packs-off steps follow.
TEST_F(Takeoff, PreparationWithThePacksOnForTakeoff) {
  int64_t t = command(10, 400);
  EXPECT_EQ(said(t), kPreparation);
}

TEST_F(Takeoff, PreparationWithThePacksOff) {
  set("topacks", 1);
  int64_t t = command(10, 400);
  // The packs-off preparation differs in its first word and in its tail; the panel work between
  // keeps its ticks. Replacing element 0 depends on the entry word staying first in kPreparation.
  Lines expected = kPreparation;
  expected[0] = "+1 add ft ft\\entrypacksoff.wav";
  expected.insert(expected.end(), kPacksOff.begin(), kPacksOff.end());
  EXPECT_EQ(said(t), expected);
}

TEST_F(Takeoff, NoPreparationForAnUnknownPacksSetting) {
  set("topacks", 2);
  int64_t t = command(10, 300);
  EXPECT_TRUE(said(t).empty()) << "no readback either";
}

// One row of the readback table. The words in `added` must match even when `played` is false,
// since a phrase that meets a value without a word keeps the words it already has.
struct ReadbackCase {
  std::vector<std::pair<const char *, int32_t>> settings;
  Lines added;  // files in order
  bool played;
};

TEST_F(Takeoff, TheReadbackComposedFromTheSettings) {
  // The rows sit on the edges of each range: power has words from 93 to 107, tp from 0 to 9, the
  // runway up to 36, and the position from 0 to 3 as blank, left, center and right. The first
  // value without a word stops the phrase, so a power of 92 leaves just entry and limit.
  const ReadbackCase cases[] = {
      {{{"topacks", 1}, {"takeoffpower", 97}, {"tp", 2}, {"rwy", 27}, {"rwypos", 3}},
       {"entrypacksoff", "limit", "97", "2", "position", "27", "right"}, true},
      {{{"takeoffpower", 93}, {"tp", 0}, {"rwy", 0}, {"rwypos", 0}},
       {"entry", "limit", "93", "0", "position", "0", "blank"}, true},
      {{{"takeoffpower", 107}, {"tp", 9}, {"rwy", 36}, {"rwypos", 1}},
       {"entry", "limit", "107", "9", "position", "36", "left"}, true},
      {{{"rwypos", 2}}, {"entry", "limit", "100", "5", "position", "27", "center"}, true},
      // A value without a word holds the phrase there, unplayed.
      {{{"takeoffpower", 92}}, {"entry", "limit"}, false},
      {{{"takeoffpower", 108}}, {"entry", "limit"}, false},
      {{{"tp", 10}}, {"entry", "limit", "100"}, false},
      {{{"tp", -1}}, {"entry", "limit", "100"}, false},
      {{{"rwy", 37}}, {"entry", "limit", "100", "5", "position"}, false},
      {{{"rwypos", 4}}, {"entry", "limit", "100", "5", "position", "27"}, false},
      // Thrust by pressure ratio: hundredths of EPR have no words.
      {{{"epr", 1}, {"takeoffpower", 45}}, {"entry", "limit"}, false},
  };
  for (const auto &c : cases) {
    SetUp();
    std::string label;
    for (const auto &[n, v] : c.settings) {
      set(n, v);
      label += std::string(n) + "=" + std::to_string(v) + " ";
    }
    SCOPED_TRACE(label);
    // Three ticks are enough, because a phrase that is not held is added and grouped within the
    // first tick.
    int64_t t = command(10, 3);
    Lines expected;
    for (const auto &f : c.added) expected.push_back("+1 add ft ft\\" + f + ".wav");
    if (c.played) expected.push_back("+1 group ft");
    EXPECT_EQ(said(t, "add").size() + said(t, "group").size(), expected.size());
    Lines got = said(t, "add");
    // The group lines are put after the adds whatever their place in the journal, so this compares
    // the order of the words among themselves; the place of the group line is checked against
    // kPreparation.
    for (const auto &g : said(t, "group")) got.push_back(g);
    EXPECT_EQ(got, expected);
  }
}

// A held readback goes on from where it stopped once the value has a word.
TEST_F(Takeoff, AHeldReadbackGoesOnWhenTheValueComesIntoRange) {
  set("tp", 12);
  // With tp at 12 the phrase stops after the word 100. The new value is seen on the eleventh tick,
  // and the remaining words and the group all come in that one tick.
  int64_t t = command(10, 10);
  set("tp", 4);
  host().run(1);
  EXPECT_EQ(said(t, "add").back(), "+11 add ft ft\\right.wav");
  EXPECT_EQ(said(t, "group"), Lines{"+11 group ft"});
}

// ---------------------------------------------------------------------------------------
// 2. The takeoff clearance

TEST_F(Takeoff, ClearanceWithFlaps20) {
  // toflap is 0 here, which stands for flaps 20. The key comes 30 ticks after the call, and the
  // dial is not moved on.
  prepared();
  int64_t t = command(20, 40);
  EXPECT_EQ(said(t), (Lines{"+1 say to\\allset.wav", "+31 key 0x100D7=0"}));
}

// After flaps 10 the dial goes one step on, so that the captain's next step is flaps 5.
TEST_F(Takeoff, ClearanceWithFlaps10SkipsTheFlaps10Command) {
  set("toflap", 1);
  // toflap 1 stands for flaps 10. Event 0x10311 moves the dial up one step, from 20 to 30, in the
  // same tick as the follow-up key.
  prepared();
  int64_t t = command(20, 40);
  EXPECT_EQ(said(t), (Lines{"+1 say to\\allset.wav", "+31 key 0x100D7=0", "+31 key 0x10311=0"}));
  EXPECT_EQ(host().token(kDial), 30);
  // The dial now rests on 30, which would call flaps 10 after a flaps 20 takeoff. Sixty more ticks
  // show that it stays silent here, and the next command, 40, gives flaps 5 as usual.
  host().run(60);
  EXPECT_TRUE(said(t + 40).empty()) << "command 30 is no flap call after flaps 10";
  t = command(40, 50);
  EXPECT_EQ(said(t), (Lines{"+1 say to\\flap5ca.wav", "+46 key 0x100DF=0"}));
}

TEST_F(Takeoff, TheClearanceFollowUpWaitsForAKnownFlapSetting) {
  set("toflap", 2);
  prepared();
  // The call itself does not look at the flap setting; the follow-up, due at +31, does. It is held
  // rather than dropped, so the first tick with a known setting, the 101st, sends it.
  int64_t t = command(20, 100);
  EXPECT_EQ(said(t), Lines{"+1 say to\\allset.wav"});
  set("toflap", 0);
  host().run(1);
  EXPECT_EQ(said(t).back(), "+101 key 0x100D7=0");
}

TEST_F(Takeoff, AClearanceDuringThePreparationCutsItShort) {
  set("topacks", 1);
  // The clearance is given 100 ticks into a preparation that would otherwise run to +281. Its
  // follow-up comes 31 ticks later, at +131, and the last journal line being that one shows the
  // rest was abandoned.
  int64_t t = command(10, 100);
  command(20, 400);
  Lines all = said(t);
  EXPECT_EQ(all.back(), "+131 key 0x100D7=0") << "state 0 at the follow-up: nothing after it";
}

// ---------------------------------------------------------------------------------------
// 3. The roll

struct RollCase {
  const char *label;
  // Settings go in one tick before the tokens. The calls are listed in playing order, and an empty
  // list expects silence.
  std::vector<std::pair<const char *, int32_t>> settings;
  std::vector<std::pair<uint32_t, double>> tokens;
  Lines calls;
};

TEST_F(Takeoff, RollCalloutsAtTheirSpeeds) {
  // The limits are strict. Power set needs N1 above the setting less 1, so 95 is met at 94.01 and
  // not at 94. With epr the setting is hundredths above 1: 45 gives a target of 1.45, less 0.2 is
  // 1.25. The V1 call needs more than 146 - 5 = 141 knots, and rotate more than 150.
  const RollCase cases[] = {
      {"N1 one below the limit", {{"takeoffpower", 95}}, {{kN1, 94}}, {}},
      {"N1 above one below", {{"takeoffpower", 95}}, {{kN1, 94.01}}, {"to\\powersetfo.wav"}},
      {"EPR at the target less 0.2", {{"epr", 1}, {"takeoffpower", 45}}, {{kEpr, 1.25}}, {}},
      {"EPR above", {{"epr", 1}, {"takeoffpower", 45}}, {{kEpr, 1.2501}}, {"to\\powersetfo.wav"}},
      {"N1 ignored with EPR", {{"epr", 1}, {"takeoffpower", 45}}, {{kN1, 120}}, {}},
      {"80 knots", {}, {{kAirspeed, 80}}, {}},
      {"above 80", {}, {{kAirspeed, 80.5}}, {"to\\80fo.wav"}},
      {"V1 less 5", {}, {{kAirspeed, 141}}, {"to\\80fo.wav"}},
      {"above V1 less 5", {}, {{kAirspeed, 141.5}}, {"to\\80fo.wav", "to\\v1fo.wav"}},
      {"VR", {}, {{kAirspeed, 150}}, {"to\\80fo.wav", "to\\v1fo.wav"}},
      {"above VR", {}, {{kAirspeed, 150.5}}, {"to\\80fo.wav", "to\\v1fo.wav", "to\\vrfo.wav"}},
      // Taken unsigned: a V1 below 5 and a negative VR are never reached.
      {"V1 of 4", {{"v1", 4}, {"vr", -1}}, {{kAirspeed, 400}}, {"to\\80fo.wav"}},
      {"in the air", {}, {{kOnGround, 0}, {kAirspeed, 200}, {kN1, 101}}, {}},
      {"on the ground but not exactly", {}, {{kOnGround, 0.5}, {kAirspeed, 200}}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    for (const auto &[n, v] : c.settings) set(n, v);
    host().run(1);  // the EPR target follows on the next tick
    int64_t t = host().tick();
    for (const auto &[id, v] : c.tokens) token(id, v);
    host().run(200);  // the voices last 1.5 s each: the busy calls follow each other
    Lines expected;
    for (const auto &f : c.calls) expected.push_back(voice(f));
    // Files are compared in order and without their ticks, since a call that waits for silence
    // comes later than its condition.
    std::vector<std::string> got = host().journal().sounds("deckbar");
    EXPECT_EQ(got, expected) << t;
  }
}

// Power set and 80 knots wait for silence; V1 and rotate do not.
TEST_F(Takeoff, OnlyPowerSetAndEightyWaitForSilence) {
  // The click is still playing when the speed and N1 jump. At 160 knots V1 and rotate are both due
  // and play over it; the two waiting calls come out together on tick 28, the first silent one.
  press(kLightsSwitch);  // the switch's click plays for 1.5 s
  int64_t t = host().tick();
  token(kN1, 101);
  token(kAirspeed, 160);
  host().run(60);
  EXPECT_EQ(said(t), (Lines{"+0 say misc\\click.wav", "+1 say to\\v1fo.wav", "+1 say to\\vrfo.wav",
                            "+28 say to\\powersetfo.wav", "+28 say to\\80fo.wav"}));
}

// ---------------------------------------------------------------------------------------
// 4 to 8. The climb-out

TEST_F(Takeoff, PositiveClimbAndTheGear) {
  // The limit is strict, more than 20 metres. The gear lever key follows 50 ticks after the call.
  token(kOnGround, 0);
  token(kHeightM, 20);
  int64_t t = run(5);
  EXPECT_TRUE(said(t).empty()) << "20 m is not yet a climb";
  token(kHeightM, 20.5);
  t = run(60);
  EXPECT_EQ(said(t), (Lines{"+1 say to\\posclimbfo.wav", "+51 key 0x1021F=0"}));
}

TEST_F(Takeoff, FlapsOnTheCaptainsCommands) {
  prepared();
  command(20, 40);
  airborne(1500);
  token(kFlapHandle, 5000);  // flaps not yet up: no clean-up
  const std::pair<double, const char *> steps[] = {
      {30, "to\\flap10ca.wav"}, {40, "to\\flap5ca.wav"}, {50, "to\\flap1ca.wav"},
      {60, "to\\flapupca.wav"}};
  for (const auto &[dial, file] : steps) {
    SCOPED_TRACE(dial);
    // Each command gives its call on the next tick and moves the flap lever 45 ticks after that,
    // so 50 ticks hold one whole step.
    int64_t t = command(dial, 50);
    Lines got = said(t);
    // The climb set up above also brings the positive climb call and the gear lever. Their ticks,
    // 1 and 51, fall in the windows of the first two flap steps, so they are taken out before the
    // comparison.
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](const std::string &l) { return l.find("posclimb") != l.npos ||
                                                               l.find("0x1021F") != l.npos; }),
              got.end());
    EXPECT_EQ(got, (Lines{"+1 say " + std::string(file), "+46 key 0x100DF=0"}));
  }
  int64_t t = command(30, 50);
  EXPECT_TRUE(said(t, "say").empty()) << "each once";
}

// After takeoff complete ends the phase, the work it had started goes on to its end: the flap
// lever, the clean-up and the packs.
TEST_F(Takeoff, ItsTimedWorkGoesOnOnceThePhaseHasEnded) {
  set("topacks", 1);
  prepared();
  command(20, 40);
  airborne(2200);  // 1600 above the reference: the packs come back on
  token(kFlapHandle, 0);
  host().set_token(kHeightM, 10);  // no positive climb call in the way
  // No tick has run since the tokens were set, so the flap lever, the packs and the clean-up start
  // counting together and their offsets share one base. Command 70 then ends the phase on the
  // third tick, long before any of them is done.
  int64_t t = command(60, 2);
  command(70, 400);
  EXPECT_EQ(crew("checklist"), 0);
  EXPECT_EQ(said(t), (Lines{"+1 say to\\flapupca.wav", "+3 say to\\atoca.wav",
                            "+21 open 23500", "+41 click right Tarvox Overhead 1177,934",
                            "+46 key 0x100DF=0", "+201 click right Tarvox Overhead 1333,934",
                            "+221 click right Tarvox Overhead 1490,934",
                            "+251 say to\\packsclimb.wav", "+271 close 23500",
                            "+291 say to\\cleanfo.wav", "+321 open 32000",
                            "+341 click left Tarvox Gear Panel 14,65", "+361 close 32000"}));
}

// No command is given, yet the offsets are those of the test above: the clean-up is set off by the
// flap handle at 0 off the ground, not by the flaps-up command. The packs stay out of it because
// topacks is 0.
TEST_F(Takeoff, CleanUpOnceTheFlapsAreUpInTheAir) {
  airborne(3000);
  token(kFlapHandle, 0);
  host().set_token(kHeightM, 10);  // no positive climb call in the way
  int64_t t = run(400);
  EXPECT_EQ(said(t), (Lines{"+291 say to\\cleanfo.wav", "+321 open 32000",
                            "+341 click left Tarvox Gear Panel 14,65", "+361 close 32000"}));
}

struct CallSwitchCase {
  double altitude;  // the reference is 600
  Lines lines;
};

TEST_F(Takeoff, HeadingSelectAndAutopilotOnTheCallSwitch) {
  // Heights above the reference decide: 799 feet gives heading select, 901 the autopilot, and from
  // 800 up to and including 900 the switch does nothing. Token 60 is still 1 in these rows, so
  // neither call depends on having left the ground.
  const CallSwitchCase cases[] = {
      {1399, {"+1 say to\\hdgselca.wav", "+31 keys Tab+Ctrl+G", "+31 key 0x103AE=0"}},
      {1400, {}},
      {1500, {}},
      {1501, {"+1 say to\\autopiloton.wav", "+41 keys Tab+Ctrl+D", "+41 key 0x103AE=0"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.altitude);
    SetUp();
    prepared();
    token(kAltitude, c.altitude);
    token(kCallSwitch, 1);
    int64_t t = run(60);
    EXPECT_EQ(said(t), c.lines);
  }
}

TEST_F(Takeoff, PacksBackOnAfterAPacksOffTakeoff) {
  set("topacks", 1);
  // 300 ticks let the packs-off preparation reach its end at +281, so that nothing of it is left
  // to mix with the lines below.
  command(10, 300);
  token(kAltitude, 2100);
  int64_t t = run(5);
  EXPECT_TRUE(said(t).empty()) << "1500 above is not yet above";
  token(kAltitude, 2101);
  t = run(300);
  EXPECT_EQ(said(t), (Lines{"+21 open 23500", "+41 click right Tarvox Overhead 1177,934",
                            "+201 click right Tarvox Overhead 1333,934",
                            "+221 click right Tarvox Overhead 1490,934",
                            "+251 say to\\packsclimb.wav", "+271 close 23500"}));
}

// With the reference at 600 the second call needs more than 11600, that is 11000 feet above it.
// The dial stays on 60 between the two runs, so passing the height is what brings the call,
// without a new command.
TEST_F(Takeoff, TenThousandAboveTheFieldOnCommandSixty) {
  prepared();
  token(kAltitude, 11600);
  int64_t t = command(60, 3);
  EXPECT_EQ(said(t, "say"), Lines{"+1 say to\\flapupca.wav"});
  token(kAltitude, 11601);
  t = run(3);
  EXPECT_EQ(said(t, "say"), Lines{"+1 say fo\\missat.wav"});
}

// ---------------------------------------------------------------------------------------
// 9. After takeoff complete, and a second takeoff in the same load

TEST_F(Takeoff, AfterTakeoffCompleteEndsThePhase) {
  // Command 70 is taken without a preparation or a clearance before it. The call, the cleared
  // checklist and the dark lamp are there within two ticks; the dial takes longer, as it winds
  // itself back to 0.
  int64_t t = command(70, 2);
  EXPECT_EQ(said(t, "say"), Lines{"+1 say to\\atoca.wav"});
  EXPECT_EQ(crew("checklist"), 0);
  EXPECT_EQ(image(kTATLamp), 0);
  host().run(40);
  EXPECT_EQ(host().token(kDial), 0);
}

// The first takeoff gives each call once, so that the second shows which are given again. Command
// 70 lets the preparation, the speed calls, the positive climb, the gear lever and the clean-up's
// clicks repeat; the readback, the clearance, power set, the flap commands and the packs stay
// spent.
TEST_F(Takeoff, ASecondTakeoffRepeatsOnlyWhatCommandSeventyCleared) {
  set("topacks", 1);
  command(10, 300);
  command(20, 40);
  token(kN1, 101);
  token(kAirspeed, 160);
  host().run(100);
  airborne(2200);
  token(kFlapHandle, 0);
  token(kCallSwitch, 1);
  for (double d : {30.0, 40.0, 50.0, 60.0}) command(d, 50);
  // Lets the packs and the clean-up, which take up to 361 ticks, finish before the phase ends.
  // Work still under way would go on past command 70 and show up in the second takeoff.
  host().run(400);
  command(70, 40);
  // Again, on the ground, without reloading.
  token(kOnGround, 1);
  token(kAltitude, 600);
  token(kAirspeed, 0);
  start_phase(kTAT);
  host().journal().clear();
  int64_t t = command(10, 300);
  EXPECT_TRUE(said(t, "add").empty()) << "no second readback";
  EXPECT_EQ(said(t, "say"), Lines{"+261 say to\\packscomplete.wav"}) << "the preparation again";
  t = command(20, 40);
  EXPECT_TRUE(said(t).empty()) << "no second clearance";
  token(kN1, 101);
  token(kAirspeed, 160);
  t = run(100);
  EXPECT_EQ(said(t, "say"), (Lines{"+1 say to\\80fo.wav", "+1 say to\\v1fo.wav",
                                   "+1 say to\\vrfo.wav"}))
      << "the roll again, without power set";
  airborne(2200);
  // The clean-up still counts the same way: its clicks fall at +321 to +361 as in a first takeoff,
  // and just the spoken call at +291 is missing.
  t = run(500);
  EXPECT_EQ(said(t), (Lines{"+1 say to\\posclimbfo.wav", "+51 key 0x1021F=0", "+321 open 32000",
                            "+341 click left Tarvox Gear Panel 14,65", "+361 close 32000"}))
      << "positive climb and the gear lever again; no clean call, autopilot or packs";
  for (double d : {30.0, 40.0, 50.0, 60.0}) {
    t = command(d, 50);
    EXPECT_TRUE(said(t).empty()) << "no flap command " << d;
  }
}

// ---------------------------------------------------------------------------------------
// 10. The flap-speed warning

struct FlapSpeedCase {
  double handle, speed;
  bool warns;
};

TEST_F(Takeoff, FlapSpeedWarningAtEachDetent) {
  // The handle positions are sixths of 16384, and each has its own limit: 280, 260, 240, 230, 205
  // and 180 knots, which must be exceeded. At 2731, a third of a unit off the first detent, even
  // 400 knots gives no warning, so a handle between detents is not judged.
  const FlapSpeedCase cases[] = {
      {2730.6667, 280, false}, {2730.6667, 280.5, true}, {5461.3333, 260.5, true},
      {8192, 240.5, true},     {8192, 240, false},       {10922.6667, 230.5, true},
      {13653.3333, 205.5, true}, {16384, 180.5, true},   {16384, 180, false},
      {2731, 400, false},      {0, 400, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.handle << " at " << c.speed);
    SetUp();
    set("mode", 0);  // in any phase, the crew active or not
    token(kOnGround, 0);
    token(kFlapHandle, c.handle);
    token(kAirspeed, c.speed);
    int64_t t = run(3);
    EXPECT_EQ(said(t, "say"), c.warns ? Lines{"+1 say misc\\flapspeed.wav"} : Lines{});
  }
}

// The warning comes at once and then every 141 ticks: 1, 142, 283. The next would be at 424, past
// the end of the run.
TEST_F(Takeoff, AContinuingOverspeedIsCalledEvery141Ticks) {
  token(kOnGround, 0);
  token(kFlapHandle, 16384);
  token(kAirspeed, 200);
  int64_t t = run(300);
  EXPECT_EQ(said(t, "say"), (Lines{"+1 say misc\\flapspeed.wav", "+142 say misc\\flapspeed.wav",
                                   "+283 say misc\\flapspeed.wav"}));
}

TEST_F(Takeoff, NothingOnTheDialWhileTheCrewIsInactive) {
  set("mode", 0);
  token(kCallSwitch, 1);
  int64_t t = command(10, 100);
  command(20, 100);
  command(70, 10);
  EXPECT_TRUE(said(t).empty());
  // The checklist still holds the value the phase began with, so command 70 has not ended the
  // phase either.
  EXPECT_EQ(crew("checklist"), 5000);
}

// ---------------------------------------------------------------------------------------
// 13. The missed approach

class MissedApproach : public Takeoff {
 protected:
  // No tick runs after the height is set, so a test can put checklist to 77 before the takeoff
  // rules see 300 metres and make their own positive climb call.
  void SetUp() override {
    Takeoff::SetUp();
    airborne(800);
    token(kFlapHandle, 10922.6667);
    host().journal().clear();
  }
};

// Checklist 77 is a missed approach that waits and 87 one under way. With the dial at 20 it stays
// waiting, because the same dial values mean other commands there: 20 is the clearance in a
// takeoff and flaps 5 in a missed approach.
TEST_F(MissedApproach, HeldUntilTheDialIsBackAtZero) {
  set_dial(20);
  set("checklist", 77);
  host().run(5);
  EXPECT_EQ(crew("checklist"), 77);
  EXPECT_EQ(bar().text(kGoAroundIndicator), "W");
  EXPECT_FALSE(bar().hidden(kGoAroundIndicator));
  set_dial(0);
  host().run(1);
  EXPECT_EQ(crew("checklist"), 87);
  EXPECT_EQ(bar().text(kGoAroundIndicator), "W") << "the indicator comes before in the chain";
  host().run(1);
  EXPECT_EQ(bar().text(kGoAroundIndicator), "M");
}

TEST_F(MissedApproach, TheClimbOut) {
  set_dial(0);
  set("checklist", 77);
  token(kVerticalSpeed, 2);
  // The dial is already at 0, so the wait ends at once. The climb is judged by the vertical speed,
  // which must be above 2; the 300 metres set earlier do not count. The gear lever follows 60
  // ticks after the call, against 50 in a takeoff.
  int64_t t = run(60);
  EXPECT_TRUE(said(t).empty()) << "no climb yet";
  token(kVerticalSpeed, 2.5);
  int64_t climb = run(70);
  EXPECT_EQ(said(t), (Lines{"+61 say to\\posclimbfo.wav", "+121 key 0x1021F=0"}));
  t = command(10, 50);
  EXPECT_EQ(said(t), (Lines{"+1 say to\\flap10ca.wav", "+47 key 0x100DF=0"}))
      << "the takeoff element moves the lever, on the tick after the missed approach's";
  t = command(20, 50);
  EXPECT_EQ(said(t), (Lines{"+1 say to\\flap5ca.wav", "+47 key 0x100DF=0"}));
  t = command(30, 90);
  // The gear lever's counter has run before command 30 started it: it counts from the next tick.
  EXPECT_EQ(said(t), (Lines{"+1 say map\\flap5map.wav", "+42 open 32000",
                            "+62 click left Tarvox Gear Panel 14,65", "+82 close 32000"}));
  EXPECT_EQ(crew("checklist"), 0);
  EXPECT_TRUE(bar().hidden(kGoAroundIndicator));
  (void)climb;
}

// The flap calls share their flags with the takeoff's: given there, silent here.
TEST_F(MissedApproach, AfterATakeoffsFlapCommandsTheirCallsAreSilent) {
  prepared();
  command(20, 40);
  command(30, 50);
  command(40, 50);
  command(70, 10);
  // Gives the dial time to wind back from 70 to 0; otherwise the missed approach would be held and
  // the commands below would not be heard.
  host().run(60);
  set("checklist", 77);
  host().run(2);
  int64_t t = command(10, 50);
  command(20, 50);
  EXPECT_TRUE(said(t, "say").empty());
  // Command 30 has its own flag, so it still calls and ends the missed approach although both flap
  // calls before it were silent.
  t = command(30, 3);
  EXPECT_EQ(said(t, "say"), Lines{"+1 say map\\flap5map.wav"});
  EXPECT_EQ(crew("checklist"), 0);
}

// ---------------------------------------------------------------------------------------
// The first officer's takeoff

class FoTakeoff : public Takeoff {
 protected:
  // Ends with the preparation done, so the next dial command is the clearance, which hands the
  // takeoff to the first officer when fotakeoff is 1.
  void SetUp() override {
    Takeoff::SetUp();
    set("fotakeoff", 1);
    prepared();
  }
  // The hand-over: returns its tick.
  int64_t hand_over() { return command(20, 2); }
};

TEST_F(FoTakeoff, TheHandOverOnTheClearance) {
  int64_t t = hand_over();
  EXPECT_EQ(said(t), Lines{"+1 say foto\\pass.wav"});
  // 60000 marks the first officer's takeoff under way, in place of the 5000 of the captain-flown
  // one.
  EXPECT_EQ(crew("checklist"), 60000);
  EXPECT_EQ(image(kTATLamp), 1) << "the T/AT lamp stays lit";
}

TEST_F(FoTakeoff, ThrustUpFrom120TicksThenTheReferenceOnceAbove7000) {
  int64_t t = hand_over();  // the thrust counts from the hand-over's own tick
  token(kThrust, 7299);
  // With the two ticks of the hand-over this reaches tick 130. The thrust key is sent on each tick
  // from 121 while the levers are below 7300, hence ten times.
  host().run(128);
  EXPECT_EQ(key_ticks(0x10040).size(), 10u);
  EXPECT_EQ(key_ticks(0x10040).front(), t + 121);
  token(kThrust, 7300);
  // Reaches tick 300 exactly. One more tick sends the reference keys, and the 200 after it show
  // that they are sent once.
  host().run(170);
  EXPECT_EQ(key_ticks(0x10040).size(), 10u) << "not at 7300";
  EXPECT_TRUE(said(t, "keys").empty()) << "above 7000, but not yet past 300 ticks";
  host().run(1);
  EXPECT_EQ(said(t, "keys"), Lines{"+301 keys Tab+Ctrl+I"});
  host().run(200);
  EXPECT_EQ(said(t, "keys").size(), 1u);
}

TEST_F(FoTakeoff, TheThrustReferenceWaitsForTheLevers) {
  int64_t t = hand_over();
  token(kThrust, 7000);
  // Reaches tick 400, and 121 to 400 makes 280 thrust keys. The levers at exactly 7000 are not
  // enough for the reference keys, which come on the first tick above it, however late.
  host().run(398);
  EXPECT_TRUE(said(t, "keys").empty());
  EXPECT_EQ(key_ticks(0x10040).size(), 280u) << "every tick from 121 while below 7300";
  token(kThrust, 7000.5);
  host().run(1);
  EXPECT_EQ(said(t, "keys"), Lines{"+401 keys Tab+Ctrl+I"});
}

// Indexed by dial command: entry i belongs to 30 + 10 * i, from power set on 30 to complete on 90,
// which ends the takeoff.
const Lines kCaptainCalls = {"foto\\powerset.wav", "foto\\80.wav", "foto\\v1.wav",
                             "foto\\vr.wav",       "foto\\posrate.wav", "foto\\clean.wav",
                             "foto\\complete.wav"};

TEST_F(FoTakeoff, TheCaptainsCallsInOrderThenTheEnd) {
  hand_over();
  token(kThrust, 8000);
  for (int i = 0; i < 7; ++i) {
    int64_t t = command(30 + 10 * i, 3);
    EXPECT_EQ(said(t, "say"), Lines{"+1 say " + kCaptainCalls[i]}) << 30 + 10 * i;
  }
  EXPECT_EQ(crew("checklist"), 0);
  host().run(2);
  EXPECT_EQ(image(kTATLamp), 0);
  host().run(60);
  EXPECT_EQ(host().token(kDial), 0);
}

TEST_F(FoTakeoff, CallsOutOfOrderAreIgnored) {
  hand_over();
  // Each call needs the one before it. A command given too early is dropped, not stored: after 30
  // is accepted, just the power set call follows, and neither 80 nor V1 catches up.
  int64_t t = command(40, 3);
  command(50, 3);
  EXPECT_TRUE(said(t, "say").empty());
  t = command(30, 3);
  EXPECT_EQ(said(t, "say"), Lines{"+1 say foto\\powerset.wav"});
}

// The rotate call starts the rotation at once, even on the ground; the elevator then follows
// token 78 step by step.
TEST_F(FoTakeoff, TheRotationFollowsThePitch) {
  hand_over();
  // The calls leading up to rotate have to be given first, since command 60 is ignored out of
  // order.
  for (double d : {30.0, 40.0, 50.0}) command(d, 3);
  token(kPitch, -12.9);
  int64_t t = command(60, 2);
  EXPECT_EQ(key_values(0x100E2), std::vector<int32_t>{-10000});
  const std::pair<double, std::vector<int32_t>> steps[] = {
      {-13, {}},          {-13.5, {}},  // -13.5 is -13 as a whole number
      {-14, {-6000}},     {-15, {-6000, -4000, -4000}},
      {-18, {-6000, -4000, -4000}},     {-19, {-6000, -4000, -4000, -2000}},
      // -21 passes two steps at once: they fire in table order.
      {-21.9, {-6000, -4000, -4000, -2000, 4000, 0}},
      {-22, {-6000, -4000, -4000, -2000, 4000, 0, 6000}},
  };
  for (const auto &[pitch, values] : steps) {
    token(kPitch, pitch);
    host().run(1);
    // key_values() covers the whole journal, so each row repeats the values of the rows before it.
    // An unchanged list, as at -18, means that no new step fired and that the earlier ones are not
    // sent again.
    EXPECT_EQ(key_values(0x1009E), values) << pitch;
  }
  (void)t;
}

// The table begins with the step for the largest pitch, so a single jump from -12 to -22 sends the
// values in the reverse of the order a gradual rotation gives.
TEST_F(FoTakeoff, APitchDropOfTenDegreesFiresEveryStepInOneTickInTableOrder) {
  hand_over();
  for (double d : {30.0, 40.0, 50.0, 60.0}) command(d, 3);
  token(kPitch, -12);
  host().run(1);
  token(kPitch, -22);
  host().run(1);
  EXPECT_EQ(key_values(0x1009E), (std::vector<int32_t>{6000, 4000, 0, -2000, -4000, -4000, -6000}));
}

struct FoCallCase {
  const char *label;
  // Feet above the reference of 1000 and knots above the V2 of 158; 24.5, for example, puts the
  // airspeed at 182.5.
  double altitude_above, speed_above_v2;
  std::vector<std::pair<const char *, int32_t>> settings;
  Lines calls;
};

TEST_F(FoTakeoff, TheFirstOfficersCallsAtTheirHeightsAndSpeeds) {
  // Heading select depends on fohdgsel and the height; the flap calls need both a height and a
  // speed, each strictly exceeded. The flaps 10 call is left out after a flaps 10 takeoff, and
  // 1800.5 feet without more speed than for flaps 5 does not bring flaps 1.
  const FoCallCase cases[] = {
      {"400 ft", 400, 0, {}, {}},
      {"above 400 ft", 400.5, 0, {}, {"foto\\hdg.wav"}},
      {"above 400 ft without heading select", 400.5, 0, {{"fohdgsel", 0}}, {}},
      {"above 1000 ft", 1000.5, 0, {{"fohdgsel", 0}}, {"foto\\autopilot.wav"}},
      {"above 1500 ft, V2+24", 1500.5, 24, {{"fohdgsel", 0}}, {"foto\\autopilot.wav"}},
      {"above 1500 ft, above V2+24", 1500.5, 24.5, {{"fohdgsel", 0}},
       {"foto\\autopilot.wav", "foto\\f10.wav"}},
      {"flaps 10 takeoff", 1500.5, 24.5, {{"fohdgsel", 0}, {"toflap", 1}}, {"foto\\autopilot.wav"}},
      {"flaps 5", 1700.5, 44.5, {{"fohdgsel", 0}, {"toflap", 1}},
       {"foto\\autopilot.wav", "foto\\f5.wav"}},
      {"flaps 1 height only", 1800.5, 44.5, {{"fohdgsel", 0}, {"toflap", 1}},
       {"foto\\autopilot.wav", "foto\\f5.wav"}},
      {"all of them", 1900.5, 84.5, {},
       {"foto\\hdg.wav", "foto\\autopilot.wav", "foto\\f10.wav", "foto\\f5.wav", "foto\\f1.wav",
        "foto\\fup.wav"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    for (const auto &[n, v] : c.settings) set(n, v);
    token(kAltitude, 1000);  // the first officer's reference
    // The hand-over takes the 1000 feet as reference in place of the preparation's 600, so the
    // altitude has to be set before it and raised after it.
    hand_over();
    // sounds() takes no starting tick, so the hand-over's own call has to be cleared away first.
    host().journal().clear();
    token(kOnGround, 0);
    token(kAltitude, 1000 + c.altitude_above);
    token(kAirspeed, 158 + c.speed_above_v2);
    // Even the six calls of the last row come within these three ticks, so they do not wait for
    // each other to finish playing.
    host().run(3);
    Lines expected;
    for (const auto &f : c.calls) expected.push_back(voice(f));
    EXPECT_EQ(host().journal().sounds("deckbar"), expected);
  }
}

// Command 90 clears the calls, the clearance and the flap commands of the takeoff, not the
// rotation: a second first-officer takeoff this load has its calls but no rotation.
TEST_F(FoTakeoff, ASecondFirstOfficerTakeoffHasNoRotation) {
  hand_over();
  for (int i = 0; i < 7; ++i) command(30 + 10 * i, 3);
  ASSERT_EQ(crew("checklist"), 0);
  host().run(60);
  start_phase(kTAT);
  host().journal().clear();
  int64_t t = hand_over();
  EXPECT_EQ(said(t, "say"), Lines{"+1 say foto\\pass.wav"}) << "the clearance was cleared";
  for (int i = 0; i < 4; ++i) command(30 + 10 * i, 3);
  // The hand-over's call and those for commands 30 to 60. The rotate call is among them, while its
  // elevator key 0x100E2 is not sent again.
  EXPECT_EQ(host().journal().sounds("deckbar").size(), 5u);
  EXPECT_TRUE(key_values(0x100E2).empty());
}

// Within one tick the takeoff element runs the first officer's takeoff after the captain-flown
// rules and before the flap-speed warning: the hand-over's thrust counts from its own tick, and
// a rotation step and a warning in the same tick come in that order.
TEST_F(FoTakeoff, RulesRunInTheirOrderWithinTheTick) {
  int64_t t = hand_over();
  for (double d : {30.0, 40.0, 50.0, 60.0}) command(d, 3);
  token(kFlapHandle, 16384);
  token(kAirspeed, 200);
  token(kPitch, -14);
  // Both conditions are set before this one tick, so the order of the two lines is the order of
  // the rules. The handle at 16384 allows 180 knots, and a pitch of -14 passes the first rotation
  // step.
  int64_t now = run(1);
  EXPECT_EQ(said(now), (Lines{"+1 key 0x1009E=-6000", "+1 say misc\\flapspeed.wav"}));
  (void)t;
}

// A restart without unloading keeps the first officer's takeoff where it was.
TEST_F(FoTakeoff, ARestartWithoutUnloadingKeepsTheTakeoff) {
  hand_over();
  command(30, 3);
  host().restart("deckbar");
  // The 80 knots call is accepted only after power set, so hearing it shows that the restart kept
  // the place in the sequence; from a fresh start command 40 would be ignored.
  int64_t t = command(40, 3);
  EXPECT_EQ(said(t, "say"), Lines{"+1 say foto\\80.wav"});
  EXPECT_EQ(crew("checklist"), 60000);
}

}  // namespace
}  // namespace deckbar_test
