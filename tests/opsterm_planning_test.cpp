// The dispatch terminal's planning panel through the real opsterm.gau: its records, every
// stepper at its bounds, the toggles and every field's text.
#include "tests/opsterm_fixture.h"

namespace {

using namespace opsterm_test;
using host::Kind;

// The fixture's Element values are positions in the gauge's chain, so this test guards the meaning
// of the indexes that the other suites use. If an element is added or moved in the gauge, the enum
// has to move with it, or text(kV1) reads another field.
TEST_F(Opsterm, RecordsAreThoseOfThePlanningPanel) {
  // An ASSERT, because the checks below index into the chain. kElementCount is 33: the 32 named
  // elements and element 0, which has no name in the enum.
  ASSERT_EQ(g().elements().size(), static_cast<size_t>(kElementCount));
  EXPECT_EQ(g().element(0)->resource_id, 4352);
  EXPECT_EQ(g().element(kOverlay)->resource_id, 4608);
  EXPECT_EQ(g().element(kOverlay)->kind, 3);
  EXPECT_EQ(g().element(kButton)->kind, 4);
  // Two sets of six: the countdown suite expects the lit image six places after the plain one, so
  // WAIT is 1 and 7, START is 2 and 8, and a lit kPause would be 11, the last index.
  EXPECT_EQ(g().icon(kButton)->image_count, 12u);
  EXPECT_EQ(g().element(kButton)->x, 111);
  EXPECT_EQ(g().element(kButton)->y, 77);
  EXPECT_EQ(g().string(kFrequencyWatch)->token, 870u);

  // Position, box and font of a field, a hidden logic text and the blue one.
  struct Str { int element, x, y, w, h; const char *font; int weight; uint32_t colour; };
  // In each row x plus w is 351, for example 81 + 270 and 287 + 64, so a field that moves sideways
  // changes its width here too.
  const Str strings[] = {
      {kTimeToBlocksOff, 81, 48, 270, 20, "Quartz", 400, 0x80FFFF},
      {kClock, 170, 76, 181, 10, "Courier New", 100, 0xFFFFFF},
      {kEvents, 171, 90, 180, 10, "Courier New", 100, 0xFFFFFF},
      {kFrequencyWatch, 287, 376, 64, 10, "Courier New", 100, 0xFFFFFF},
      {kSelcal, 176, 59, 175, 10, "Courier New", 100, 0xFFFFFF},
      {kButtonState, 269, 86, 82, 20, "Quartz", 100, 0xFF0000},
      {kPowerSecond, 281, 360, 70, 20, "Quartz", 400, 0x80FFFF},
      {kPowerLabel, 253, 344, 98, 15, "Quartz", 400, 0x80FFFF},
      {kDestination, 86, 275, 265, 20, "Quartz", 400, 0x80FFFF},
  };
  // The trace adds the element number to a failure, since the same expectations run for each row
  // and the source line alone would not tell which one failed.
  for (const Str &s : strings) {
    SCOPED_TRACE(s.element);
    const gauge::String *e = g().string(s.element);
    EXPECT_EQ(e->header.x, s.x);
    EXPECT_EQ(e->header.y, s.y);
    EXPECT_EQ(e->box_w, s.w);
    EXPECT_EQ(e->box_h, s.h);
    EXPECT_STREQ(e->font, s.font);
    EXPECT_EQ(e->weight, s.weight);
    EXPECT_EQ(e->colour, s.colour);
  }

  const auto spots = g().spots();
  // Stops the test on a wrong count, because the loop below takes spots by index.
  ASSERT_EQ(spots.size(), 27u);
  // The masks in the table go by what a spot does: the plain click spots share one, the
  // minute-down spot has a second, and the steppers, which also answer the right button, have a
  // third.
  struct Box { int spot, x, y, w, h; uint32_t mask; };
  const Box boxes[] = {
      {kClose, 310, 6, 28, 26, 0x20000000},       {kStartButton, 109, 76, 59, 22, 0x20000000},
      {kMinuteDown, 78, 44, 88, 24, 0x20200000},  {kPowerFirstSpot, 243, 357, 40, 24, 0xA0200000},
      {kReducedThrustSpot, 78, 357, 87, 24, 0x20000000},
      {kArrivalElevationCoarseSpot, 175, 189, 64, 19, 0xA0200000},
      {kPowerSecondSpot, 282, 359, 49, 20, 0xA0200000},
      {kCompanyRadioSpot, 3, 1, 55, 39, 0x20000000},
  };
  for (const Box &b : boxes) {
    SCOPED_TRACE(b.spot);
    // Spot numbers start at 1 and the vector at 0, hence the minus one, as in the fixture's left()
    // and right().
    const gauge::ClickSpot *c = spots[b.spot - 1];
    EXPECT_EQ(c->x, b.x);
    EXPECT_EQ(c->y, b.y);
    EXPECT_EQ(c->w, b.w);
    EXPECT_EQ(c->h, b.h);
    EXPECT_EQ(c->mask, b.mask);
  }
}

TEST_F(Opsterm, CrewVariablesAreBoundInTheirOrder) {
  const std::vector<std::string> order = {
      "mode", "timeremain", "takeoffpower", "v1", "transalt", "vr", "cruisealt", "nai",
      "topacks", "toflap", "tgtpitch", "tothrust", "translevel", "flttime", "startstate",
      "flightfuel", "autostart", "tdze", "v2", "fohdgsel", "region", "pushbackcall", "intercom",
      "faproblem", "radio", "acarsmsg", "assumedtemp", "fapa", "callsign", "selca", "tp", "rwy",
      "rwypos", "padest", "lightson", "apustart", "bird", "epr"};
  // Each bound cell is the host's cell of that name.
  for (const auto &name : order) EXPECT_NE(h.crew_cell(name), nullptr) << name;
  // Follows one value the whole way: written to the host's cell, read by the plug-in in the next
  // cycle and drawn as the field's text.
  h.set_crew("v1", 140);
  h.run(1);
  EXPECT_EQ(text(kV1), "140");
}

// One click on one stepper: the variable is put at `before`, clicked once, and must then read
// `after`. A bound takes a pair of rows, one that steps onto it and one that starts on it and
// stays.
struct StepCase {
  const char *name;
  int spot;
  const char *var;
  int32_t before;
  bool raise;  // right press; otherwise left
  int32_t after;
  // Rows that leave this out get 0, the N1 setting, where the first power spot steps takeoffpower
  // and the second steps tp. With 1 the first spot does nothing and the second steps takeoffpower
  // between 0 and 80. With 2 the second spot does nothing.
  int32_t epr = 0;
};

void PrintTo(const StepCase &c, std::ostream *out) { *out << c.name; }

class Steppers : public Opsterm, public ::testing::WithParamInterface<StepCase> {};

// No cycle runs between the click and the check, so the step has to be made by the press itself,
// and the release in the same helper leaves no time for a repeat.
TEST_P(Steppers, StepWithinTheirBounds) {
  const StepCase &c = GetParam();
  h.set_crew("epr", c.epr);
  h.set_crew(c.var, c.before);
  if (c.raise)
    right(c.spot);
  else
    left(c.spot);
  // Results are not clamped to the bound: transalt 2100 is above 2000, so a step of 500 leaves
  // 1600, and flttime 710 is below 720, so a step of 15 gives 725. The elevation spots instead
  // need a full step in hand: 10 goes to 0, but 9 stays.
  EXPECT_EQ(h.crew(c.var), c.after);
}

// The bound is tested on the value before the click, so a wide step may pass it.
const StepCase kStepCases[] = {
    {"PowerUpTo107", kPowerFirstSpot, "takeoffpower", 106, true, 107},
    {"PowerNotPast107", kPowerFirstSpot, "takeoffpower", 107, true, 107},
    {"PowerDownTo93", kPowerFirstSpot, "takeoffpower", 94, false, 93},
    {"PowerNotBelow93", kPowerFirstSpot, "takeoffpower", 93, false, 93},
    {"PowerIgnoredWithEpr", kPowerFirstSpot, "takeoffpower", 50, true, 50, 1},
    {"PowerIgnoredWithEprDown", kPowerFirstSpot, "takeoffpower", 50, false, 50, 1},
    {"V1DownTo90", kV1Spot, "v1", 91, false, 90},
    {"V1NotBelow90", kV1Spot, "v1", 90, false, 90},
    {"V1LowStaysLow", kV1Spot, "v1", 5, false, 5},
    {"V1HasNoCeiling", kV1Spot, "v1", 400, true, 401},
    {"VrDownTo90", kVrSpot, "vr", 91, false, 90},
    {"VrNotBelow90", kVrSpot, "vr", 90, false, 90},
    {"VrUp", kVrSpot, "vr", 150, true, 151},
    {"V2NotBelow90", kV2Spot, "v2", 90, false, 90},
    {"V2Up", kV2Spot, "v2", 160, true, 161},
    {"TaDownTo2000", kTaSpot, "transalt", 2500, false, 2000},
    {"TaNotBelow2000", kTaSpot, "transalt", 2000, false, 2000},
    {"TaPassesFrom2100", kTaSpot, "transalt", 2100, false, 1600},
    {"TaUp", kTaSpot, "transalt", 18000, true, 18500},
    {"FlightLevelDownTo100", kFlightLevelSpot, "cruisealt", 110, false, 100},
    {"FlightLevelNotBelow100", kFlightLevelSpot, "cruisealt", 100, false, 100},
    {"FlightLevelUp", kFlightLevelSpot, "cruisealt", 350, true, 360},
    {"TlNotBelow2000", kTlSpot, "translevel", 2000, false, 2000},
    {"TlUp", kTlSpot, "translevel", 2000, true, 2500},
    {"FlightTimeUpTo720", kFlightTimeSpot, "flttime", 705, true, 720},
    {"FlightTimeNotPast720", kFlightTimeSpot, "flttime", 720, true, 720},
    {"FlightTimePassesFrom710", kFlightTimeSpot, "flttime", 710, true, 725},
    {"FlightTimeDownTo70", kFlightTimeSpot, "flttime", 85, false, 70},
    {"FlightTimeNotBelow70", kFlightTimeSpot, "flttime", 70, false, 70},
    {"ElevationFineDown", kArrivalElevationSpot, "tdze", 15, false, 5},
    {"ElevationFineNotFrom9", kArrivalElevationSpot, "tdze", 9, false, 9},
    {"ElevationFineNotFrom5", kArrivalElevationSpot, "tdze", 5, false, 5},
    {"ElevationFineFrom10", kArrivalElevationSpot, "tdze", 10, false, 0},
    {"ElevationFineUp", kArrivalElevationSpot, "tdze", 5, true, 15},
    {"ElevationCoarseDown", kArrivalElevationCoarseSpot, "tdze", 1500, false, 500},
    {"ElevationCoarseNotFrom500", kArrivalElevationCoarseSpot, "tdze", 500, false, 500},
    {"ElevationCoarseNotFrom999", kArrivalElevationCoarseSpot, "tdze", 999, false, 999},
    {"ElevationCoarseUp", kArrivalElevationCoarseSpot, "tdze", 0, true, 1000},
    {"TempUpTo60", kAssumedTempSpot, "assumedtemp", 59, true, 60},
    {"TempNotPast60", kAssumedTempSpot, "assumedtemp", 60, true, 60},
    {"TempDownTo30", kAssumedTempSpot, "assumedtemp", 31, false, 30},
    {"TempNotBelow30", kAssumedTempSpot, "assumedtemp", 30, false, 30},
    {"CallsignUpTo25", kCallsignSpot, "callsign", 24, true, 25},
    {"CallsignNotPast25", kCallsignSpot, "callsign", 25, true, 25},
    {"CallsignDownTo0", kCallsignSpot, "callsign", 1, false, 0},
    {"CallsignNotBelow0", kCallsignSpot, "callsign", 0, false, 0},
    {"TenthsUpTo9", kPowerSecondSpot, "tp", 8, true, 9},
    {"TenthsNotPast9", kPowerSecondSpot, "tp", 9, true, 9},
    {"TenthsNotBelow0", kPowerSecondSpot, "tp", 0, false, 0},
    {"TenthsLeftAloneWithEpr", kPowerSecondSpot, "tp", 4, true, 4, 1},
    {"EprUpTo80", kPowerSecondSpot, "takeoffpower", 79, true, 80, 1},
    {"EprNotPast80", kPowerSecondSpot, "takeoffpower", 80, true, 80, 1},
    {"EprDownTo0", kPowerSecondSpot, "takeoffpower", 1, false, 0, 1},
    {"EprNotBelow0", kPowerSecondSpot, "takeoffpower", 0, false, 0, 1},
    {"PowerLeftAloneWithN1", kPowerSecondSpot, "takeoffpower", 100, true, 100, 0},
    {"SecondPartIdleWithOtherEpr", kPowerSecondSpot, "takeoffpower", 10, true, 10, 2},
    {"RunwayUpTo36", kRunwaySpot, "rwy", 35, true, 36},
    {"RunwayNotPast36", kRunwaySpot, "rwy", 36, true, 36},
    {"RunwayNotBelow0", kRunwaySpot, "rwy", 0, false, 0},
    {"SideUpTo3", kRunwaySideSpot, "rwypos", 2, true, 3},
    {"SideNotPast3", kRunwaySideSpot, "rwypos", 3, true, 3},
    {"SideNotBelow0", kRunwaySideSpot, "rwypos", 0, false, 0},
    {"DestinationUpTo72", kDestinationSpot, "padest", 71, true, 72},
    {"DestinationNotPast72", kDestinationSpot, "padest", 72, true, 72},
    {"DestinationNotBelow0", kDestinationSpot, "padest", 0, false, 0},
    // Planning values are unsigned: -1 is far above every ceiling and every floor.
    {"UnsignedNotRaised", kDestinationSpot, "padest", -1, true, -1},
    {"UnsignedLowered", kCallsignSpot, "callsign", -1, false, -2},
};

// The row's name becomes part of the test's name, so it must be unique within the table and made
// of letters and digits, or GoogleTest refuses the suite.
INSTANTIATE_TEST_SUITE_P(Bounds, Steppers, ::testing::ValuesIn(kStepCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A held spot steps once at the press and once more in each cycle, with the bound tested again
// before each step.
TEST_F(Opsterm, HeldStepperRepeatsOncePerCycleAndStopsAtItsBound) {
  h.set_crew("flttime", 120);
  h.press_spot("opsterm", kFlightTimeSpot - 1);
  // The press takes 120 to 105, and the two cycles take it to 90 and 75.
  h.run(2);
  EXPECT_EQ(h.crew("flttime"), 75) << "the press and two repeats";
  h.run(5);
  EXPECT_EQ(h.crew("flttime"), 60) << "75 is above 70, so one more step is made, and no more";
  h.release_spot("opsterm", kFlightTimeSpot - 1);

  h.set_crew("v1", 120);
  h.right_press_spot("opsterm", kV1Spot - 1);
  // One step at the press and nine repeats: 120 + 1 + 9 = 130.
  h.run(9);
  h.right_release("opsterm");
  // Cycles after the release, to show that the repeating has ended; a repeat still going would
  // bring v1 to 133.
  h.run(3);
  EXPECT_EQ(h.crew("v1"), 130);
}

struct ToggleCase {
  int spot;
  const char *var;
};

// The value 7 shows that a toggle does not simply flip between 0 and 1 or subtract: whatever is
// not 0 goes to 0.
TEST_F(Opsterm, TogglesWriteOneFromZeroAndZeroOtherwise) {
  const ToggleCase toggles[] = {
      {kReducedThrustSpot, "tothrust"}, {kSkipEventsSpot, "startstate"},
      {kAutostartSpot, "autostart"},    {kHeadingSelectSpot, "fohdgsel"},
      {kPushCallSpot, "pushbackcall"},  {kAnnouncementsSpot, "fapa"},
      {kApuSpot, "apustart"},
  };
  for (const ToggleCase &t : toggles) {
    SCOPED_TRACE(t.var);
    h.set_crew(t.var, 0);
    left(t.spot);
    EXPECT_EQ(h.crew(t.var), 1);
    left(t.spot);
    EXPECT_EQ(h.crew(t.var), 0);
    h.set_crew(t.var, 7);
    left(t.spot);
    EXPECT_EQ(h.crew(t.var), 0);
    // The variable is 0 at this point, so a toggle that answered the right button would show up as
    // 1.
    right(t.spot);
    EXPECT_EQ(h.crew(t.var), 0) << "a toggle answers the left button only";
  }
}

TEST_F(Opsterm, CornerSpotsCloseThePanelAndOpenTheCompanyRadio) {
  // Empties the journal so that the two events counted below can only come from the two clicks, in
  // click order.
  h.journal().clear();
  left(kClose);
  left(kCompanyRadioSpot);
  auto keys = h.journal().key_events("opsterm");
  ASSERT_EQ(keys.size(), 2u);
  // 22000 is the ident the fixture's SetUp opens, so the corner spot closes the panel's own
  // window.
  EXPECT_EQ(keys[0], std::make_pair(kCloseWindow, 22000));
  EXPECT_EQ(keys[1], std::make_pair(kOpenWindow, 51000));
}

// One field and the text it must show after a setting. The setting can name several variables
// because some fields depend on more than one: the power fields read epr as well as takeoffpower
// or tp.
struct ShowCase {
  const char *setting;  // "name=value,name=value"
  int element;
  const char *shows;
};

void PrintTo(const ShowCase &c, std::ostream *out) { *out << c.setting; }

// Writes each pair of the setting to its crew variable, from left to right. A pair needs its "="
// and a number, and no spaces around the name, since the name is used exactly as cut out. For
// "epr=0,takeoffpower=102,tp=5" the pairs start at 0, 6 and 23.
void apply(host::Host &h, const std::string &setting) {
  size_t start = 0;
  while (start < setting.size()) {
    size_t comma = setting.find(',', start);
    // For the last pair find() gives npos, and the oversized length is cut by substr() to the end
    // of the string.
    std::string pair = setting.substr(start, comma - start);
    size_t eq = pair.find('=');
    // stoi takes a sign, which the rows with negative values rely on, such as "timeremain=-3".
    h.set_crew(pair.substr(0, eq), std::stoi(pair.substr(eq + 1)));
    // Must come before the step to the next pair: npos + 1 wraps to 0, and the loop would start
    // over at the first pair without end.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

class Fields : public Opsterm, public ::testing::WithParamInterface<ShowCase> {};

// One cycle is enough for a field to follow its variable. Flight time is kept in minutes and shown
// in hours, so 495 reads 8.25 and 100 reads 1.67. The yes and no fields differ in sense: 0 reads
// "Yes" for tothrust and pushbackcall but "No" for autostart and fohdgsel.
TEST_P(Fields, ShowTheirVariable) {
  const ShowCase &c = GetParam();
  apply(h, c.setting);
  h.run(1);
  EXPECT_EQ(text(c.element), c.shows) << c.setting;
}

const ShowCase kShowCases[] = {
    {"v1=145", kV1, "145"},
    {"vr=151", kVr, "151"},
    {"v2=160", kV2, "160"},
    {"v1=-1", kV1, "4294967295"},
    {"transalt=18000", kTa, "18000"},
    {"translevel=6000", kTl, "6000"},
    {"cruisealt=350", kFlightLevel, "FL350"},
    {"flttime=495", kFlightTime, "8.25"},
    {"flttime=0", kFlightTime, "0.00"},
    {"flttime=100", kFlightTime, "1.67"},
    {"tdze=5431", kArrivalElevation, "5431"},
    {"assumedtemp=42", kAssumedTemp, "42"},
    {"rwy=27", kRunway, "27"},
    {"tothrust=0", kReducedThrust, "Yes"},
    {"tothrust=1", kReducedThrust, "No"},
    {"tothrust=5", kReducedThrust, "No"},
    {"autostart=0", kAutostart, "No"},
    {"autostart=2", kAutostart, "Yes"},
    {"fohdgsel=0", kHeadingSelect, "No"},
    {"fohdgsel=1", kHeadingSelect, "Yes"},
    {"apustart=0", kApu, "YES"},
    {"apustart=1", kApu, "NO"},
    {"pushbackcall=0", kPushCall, "Yes"},
    {"pushbackcall=1", kPushCall, "No"},
    {"fapa=0", kAnnouncements, "NO"},
    {"fapa=1", kAnnouncements, "Yes"},
    {"startstate=0", kSkipEvents, "No"},
    {"startstate=1", kSkipEvents, "Yes"},
    {"callsign=0", kCallsign, "AAL"},
    {"callsign=12", kCallsign, "IDA"},
    {"callsign=25", kCallsign, "VIR"},
    {"padest=0", kDestination, "Amsterdam"},
    {"padest=15", kDestination, "Christchrch"},
    {"padest=32", kDestination, "LA"},
    {"padest=58", kDestination, "Sao Paolo"},
    {"padest=70", kDestination, "Zurich"},
    {"padest=71", kDestination, "-----"},
    {"rwypos=0", kRunwaySide, "---"},
    {"rwypos=1", kRunwaySide, "LEFT"},
    {"rwypos=2", kRunwaySide, "CENTER"},
    {"rwypos=3", kRunwaySide, "RIGHT"},
    {"epr=0", kFreighter, "RESERVED"},
    {"epr=0,takeoffpower=102,tp=5", kPowerFirst, "102."},
    {"epr=0,takeoffpower=102,tp=5", kPowerSecond, "5"},
    {"epr=0", kPowerLabel, "N1"},
    {"epr=1,takeoffpower=45,tp=5", kPowerFirst, "1."},
    {"epr=1,takeoffpower=45,tp=5", kPowerSecond, "45"},
    {"epr=1", kPowerLabel, "EPR"},
    {"epr=2", kPowerLabel, "EPR"},
    {"timeremain=45", kTimeToBlocksOff, "+45"},
    {"timeremain=1", kTimeToBlocksOff, "+1"},
    {"timeremain=46", kTimeToBlocksOff, "+0"},
    {"timeremain=-3", kTimeToBlocksOff, "+0"},
};

// Without a name function GoogleTest numbers the cases. The settings could not serve as names, as
// they contain "=" and commas and some occur twice; PrintTo shows them in a failure instead.
INSTANTIATE_TEST_SUITE_P(Formats, Fields, ::testing::ValuesIn(kShowCases));

// Such values can be reached by clicking too: the destination stepper goes up to 72, while the
// last text belongs to 71.
TEST_F(Opsterm, ValuesWithoutAnEntryKeepTheLastText) {
  struct Keep { const char *shown; const char *unknown; int element; const char *stays; };
  const Keep cases[] = {
      {"padest=71", "padest=72", kDestination, "-----"},
      {"callsign=25", "callsign=26", kCallsign, "VIR"},
      {"callsign=3", "callsign=-1", kCallsign, "AFR"},
      {"rwypos=3", "rwypos=4", kRunwaySide, "RIGHT"},
      {"startstate=1", "startstate=2", kSkipEvents, "Yes"},
      {"epr=0,takeoffpower=100,tp=2", "epr=2,takeoffpower=7,tp=8", kPowerFirst, "100."},
      {"epr=1,takeoffpower=44,tp=2", "epr=2,takeoffpower=7,tp=8", kPowerSecond, "44"},
  };
  for (const Keep &k : cases) {
    SCOPED_TRACE(k.unknown);
    apply(h, k.shown);
    h.run(1);
    // The known text has to be on show first, otherwise a field that kept it could not be told
    // from one that never had it.
    ASSERT_EQ(text(k.element), k.stays);
    apply(h, k.unknown);
    h.run(3);
    EXPECT_EQ(text(k.element), k.stays);
  }
}

// A field writes again only when its variable changes: it must follow every change, back to a
// value it showed before too, and keep its text while the value stays.
TEST_F(Opsterm, FieldsFollowTheirVariableThroughChangesAndBack) {
  // The order of the rows matters: each starts from the value the row before it left, and the
  // third row of a group returns to the value of the first.
  const struct { const char *var; int element; int32_t value; const char *shows; } steps[] = {
      {"v1", kV1, 140, "140"},           {"v1", kV1, 141, "141"},
      {"v1", kV1, 140, "140"},           {"padest", kDestination, 0, "Amsterdam"},
      {"padest", kDestination, 70, "Zurich"}, {"padest", kDestination, 0, "Amsterdam"},
      {"flttime", kFlightTime, 495, "8.25"},  {"flttime", kFlightTime, 100, "1.67"},
      {"flttime", kFlightTime, 495, "8.25"},  {"tothrust", kReducedThrust, 0, "Yes"},
      {"tothrust", kReducedThrust, 7, "No"},  {"tothrust", kReducedThrust, 0, "Yes"},
  };
  for (const auto &s : steps) {
    h.set_crew(s.var, s.value);
    h.run(1);
    EXPECT_EQ(text(s.element), s.shows) << s.var << "=" << s.value;
    // The variable does not change during these cycles, so the text must survive without a new
    // write.
    h.run(3);
    EXPECT_EQ(text(s.element), s.shows) << s.var << "=" << s.value << ", ticks later";
  }
}

// From 69 the four clicks give 70, 71, 72 and 72: Zurich, the dashes by their own entry, the
// dashes kept because 72 has no entry, and a click that the ceiling ignores.
TEST_F(Opsterm, DestinationStepsToTheDashesAndKeepsThemAt72) {
  h.set_crew("padest", 69);
  const char *expected[] = {"Zurich", "-----", "-----", "-----"};
  for (const char *shows : expected) {
    right(kDestinationSpot);
    h.run(1);
    EXPECT_EQ(text(kDestination), shows) << h.crew("padest");
  }
  EXPECT_EQ(h.crew("padest"), 72);
}

TEST_F(Opsterm, FieldsAreLitAndShownLogicTextsHidden) {
  h.run(1);
  const int hidden[] = {kButtonState, kClock, kEvents, kFrequencyWatch, kSelcal};
  // Starts after the background and the lit overlay; the overlay is shown or hidden by the panel
  // lights and has its own test below. A new logic text has to be added to `hidden`, since the
  // check fails for a hidden field missing from the list as well as for a listed one on show.
  for (int e = kTimeToBlocksOff; e < kElementCount; ++e) {
    bool logic = std::find(std::begin(hidden), std::end(hidden), e) != std::end(hidden);
    EXPECT_EQ(g().hidden(e), logic) << e;
    if (!logic) {
      EXPECT_TRUE(g().lit(e)) << e;
    }
  }
}

TEST_F(Opsterm, LitOverlayFollowsThePanelLights) {
  // Only 1 shows the overlay. This differs from the start button, which keeps its last image at a
  // setting such as 2.
  const struct { int32_t lights; bool shown; } cases[] = {{1, true}, {0, false}, {2, false}};
  for (const auto &c : cases) {
    h.set_crew("lightson", c.lights);
    h.run(1);
    EXPECT_EQ(!g().hidden(kOverlay), c.shown) << c.lights;
    EXPECT_EQ(g().lit(kOverlay), c.shown) << c.lights;
  }
}

}  // namespace
