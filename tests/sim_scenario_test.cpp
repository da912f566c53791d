// Scenario files: the lines a pilot writes, what they mean, and the errors that name the line.
#include <gtest/gtest.h>

#include "sim/scenario.h"

namespace {

using sim::Command;
using sim::Condition;

// Parses a single line and adds the newline itself. The count is checked with EXPECT because the
// function returns a value; with no line parsed it gives back an empty Line, and the caller's own
// checks fail instead of reading past the end.
sim::Line one(const std::string &text) {
  auto s = sim::parse_scenario(text + "\n", "t.scn");
  EXPECT_EQ(s.lines.size(), 1u) << text;
  return s.lines.empty() ? sim::Line{} : s.lines[0];
}

TEST(ScenarioTimes, DurationsAndClockTimesInTicks) {
  // At 18 ticks a second, 1m30s and 1:30 are both 90 * 18 = 1620, and 1:02:03 is 3723 * 18 =
  // 67014. Fractions work in seconds (30.5 * 18 = 549), and a plain tick count carries a t.
  const std::pair<const char *, int64_t> good[] = {
      {"2s", 36}, {"1.5s", 27}, {"3m", 3240}, {"1m30s", 1620}, {"90t", 90}, {"1h", 64800},
      {"500ms", 9}, {"1:30", 1620}, {"0:30.5", 549}, {"1:02:03", 67014}};
  for (auto [text, ticks] : good) {
    auto d = sim::parse_duration(text);
    // ASSERT, since the value is dereferenced on the next line and an empty one must not be.
    ASSERT_TRUE(d) << text;
    EXPECT_EQ(*d, ticks) << text;
  }
  // Past the longest duration (1e8 s) in ticks, in one piece or summed, is refused, not wrapped.
  for (const char *bad : {"", "s", "2", "2x", "-1s", "1:3", "1:60", "1.5t", "abc", "1e30t",
                          "1800000001t", "1800000000t1t"})
    EXPECT_FALSE(sim::parse_duration(bad)) << bad;
}

TEST(ScenarioLines, GoodLinesAndWhatTheyMean) {
  auto l = one("at 1:30 click deckbar T/AT");
  EXPECT_EQ(l.time.kind, sim::TimeSpec::At);
  EXPECT_EQ(l.time.ticks, 1620);
  EXPECT_EQ(l.command.kind, Command::Click);
  EXPECT_EQ(l.command.names[0], "deckbar");
  EXPECT_EQ(l.command.spot, "T/AT");

  // A spot label may hold spaces, so the parser has to take the x3 off its end. The comment and
  // the blanks before it are dropped from the kept source as well.
  l = one("+5s rightclick opsterm FLT LEVEL x3   # three steps up");
  EXPECT_EQ(l.time.kind, sim::TimeSpec::After);
  EXPECT_EQ(l.time.ticks, 90);
  EXPECT_EQ(l.command.kind, Command::RightClick);
  EXPECT_EQ(l.command.spot, "FLT LEVEL");
  EXPECT_EQ(l.command.count, 3);
  EXPECT_EQ(l.source, "+5s rightclick opsterm FLT LEVEL x3");

  l = one("hold oxytest mask for 2s");
  EXPECT_EQ(l.command.kind, Command::Hold);
  EXPECT_EQ(l.command.ticks, 36);

  l = one("click oxytest @180,230");
  ASSERT_TRUE(l.command.point);
  EXPECT_EQ(l.command.point->first, 180);

  l = one("dial up 2");
  EXPECT_EQ(l.command.kind, Command::Dial);
  EXPECT_TRUE(l.command.flag);
  EXPECT_EQ(l.command.count, 2);

  l = one("set token 61 = 140");
  EXPECT_EQ(l.command.kind, Command::SetToken);
  EXPECT_EQ(l.command.id, 61u);
  EXPECT_EQ(l.command.value, 140);
  // The name airspeed stands for token 61, so both spellings give the same command.
  EXPECT_EQ(one("set airspeed = 140").command.id, 61u) << "a named token needs no \"token\"";

  // value is where the ramp ends, and has_from tells that a start was written too. 40 s are 40 *
  // 18 = 720 ticks.
  l = one("ramp airspeed from 0 to 160 over 40s");
  EXPECT_EQ(l.command.kind, Command::RampToken);
  EXPECT_TRUE(l.command.has_from);
  EXPECT_EQ(l.command.value, 160);
  EXPECT_EQ(l.command.ticks, 720);

  l = one("set crew v1 = 150");
  EXPECT_EQ(l.command.kind, Command::SetCrew);
  EXPECT_EQ(l.command.text, "v1");

  // Here rect holds the width and height in pixels, then the width and height in millimetres; for
  // a window's move below, it holds the position and then the size.
  l = one("screen 1366x768 344x194mm");
  EXPECT_EQ(l.command.rect[0], 1366);
  EXPECT_EQ(l.command.rect[3], 194);
  EXPECT_TRUE(l.command.has_size);

  l = one("window \"Tarvox Gear Panel\" move 100,50 113x229");
  EXPECT_EQ(l.command.text, "Tarvox Gear Panel");
  EXPECT_EQ(l.command.spot, "move");
  EXPECT_EQ(l.command.rect[2], 113);

  l = one("key GEAR_DOWN");
  EXPECT_EQ(l.command.id, 0x10220u);
  EXPECT_EQ(one("key 0x103CB 25000").command.value, 25000);
  // Kept as seconds since midnight: 50730 here.
  EXPECT_EQ(one("clock 14:05:30").command.value, 14 * 3600 + 5 * 60 + 30);
  EXPECT_EQ(one("load all").command.kind, Command::LoadAll);
  EXPECT_EQ(one("load oxytest deckbar").command.names.size(), 2u);
}

TEST(ScenarioLines, Conditions) {
  auto c = one(R"(expect sound "misc\oxy2.wav" by oxytest within 1s)").command;
  EXPECT_EQ(c.kind, Command::Expect);
  EXPECT_EQ(c.cond.kind, Condition::Sound);
  EXPECT_EQ(c.cond.text, R"(misc\oxy2.wav)") << "backslashes are kept as written";
  EXPECT_EQ(c.cond.by, "oxytest");
  EXPECT_EQ(c.ticks, 18);

  // All the parts may stand together: "no" negates, "= 0" asks for a value, x4 for a number of
  // times, and "within" for a time.
  c = one("expect no key FLAPS_DOWN = 0 x4 within 3s").command;
  EXPECT_TRUE(c.cond.negate);
  EXPECT_TRUE(c.cond.has_value);
  EXPECT_EQ(c.cond.times, 4);

  c = one("expect crew oxygentested >= 1").command;
  EXPECT_EQ(c.cond.op, sim::CmpOp::Ge);
  // -1 stands for no time given, which keeps it apart from any real number of ticks.
  EXPECT_EQ(c.ticks, -1) << "no within: checked at once";

  // The verb picks the kind of condition: "opens" waits for an event, while "closed" below asks
  // how the window is at that moment.
  c = one("expect window \"Tarvox Gear Panel\" opens within 5s").command;
  EXPECT_EQ(c.cond.kind, Condition::WindowEvent);
  c = one("expect window 32000 closed").command;
  EXPECT_EQ(c.cond.kind, Condition::WindowState);
  EXPECT_EQ(c.cond.id, 32000u);
  EXPECT_FALSE(c.cond.open);

  c = one("wait until token dial = 0 max 20s").command;
  EXPECT_EQ(c.kind, Command::WaitUntil);
  EXPECT_EQ(c.cond.id, 615u);
  // The "max" of a wait goes into the same field as the "within" of an expect: 20 * 18 = 360.
  EXPECT_EQ(c.ticks, 360);
  EXPECT_EQ(one("expect keys Tab+Ctrl+E").command.cond.text, "Tab+Ctrl+E");
}

TEST(ScenarioErrors, NameTheFileTheLineAndTheReason) {
  const std::pair<const char *, const char *> bad[] = {
      {"fly away", "unknown command \"fly\""},
      {"at soon click deckbar PF", "\"soon\" is not a time"},
      {"+5 click deckbar PF", "\"+5\" is not a time step"},
      {"click deckbar", "missing a spot label"},
      {"hold oxytest mask 2s", "expected \"for\""},
      {"dial sideways", "dial goes up, down or to a value"},
      {"dial to 25", "steps of 10"},
      {"set token speed = 3", "no token named \"speed\""},
      {"set token 61 140", "expected \"=\""},
      {"set crew v1 = fast", "the value must be a number"},
      {"ramp airspeed to 160 in 40s", "expected \"over\""},
      {"expect crew v1 = 150 soon", "unexpected \"soon\""},
      {"expect no crew v1 = 1", "\"no\" goes with events"},
      {"expect weather fine", "unknown condition \"weather\""},
      {"note \"open quote", "a quoted text is not closed"},
      {"screen big", "WIDTHxHEIGHT"},
      {"screen 1e89x30", "WIDTHxHEIGHT"},  // a number past an int is refused, not converted
      {"window \"Overhead\" fly", "a window can open, close"},
      {"clock 25:00", "a time of day is HH:MM"},
      {"at 1:00", "a time with no command"},
  };
  for (auto [line, reason] : bad) {
    // The bad line comes third, after a comment and a good command, so the number in the error
    // proves that comment lines are counted too.
    std::string text = "# header\nload oxytest\n" + std::string(line) + "\n";
    try {
      sim::parse_scenario(text, "flight.scn");
      // Reached only when the parser throws nothing. An exception of another type is not caught
      // here and fails the test by itself.
      ADD_FAILURE() << "accepted: " << line;
    } catch (const sim::ScenarioError &e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind("flight.scn:3: ", 0), 0u) << what;
      // The position must open the message, but the reason may stand anywhere in it, so the
      // wording around it is free to change.
      EXPECT_NE(what.find(reason), std::string::npos) << line << " -> " << what;
    }
  }
}

}  // namespace
