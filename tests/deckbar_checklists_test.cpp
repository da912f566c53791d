// The six checklists of the control bar, read item by item on the captain's dial.
#include "tests/support/deckbar_bar.h"

namespace deckbar_test {
namespace {

using DeckbarChecklistsTest = Bar;

// An item with a null voice must play nothing at all, and the crew variable is compared only when
// a name is given. So {30, nullptr, "pfa", 2} means that command 30 stays silent and leaves pfa at
// 2.
struct Item {
  double dial;
  const char *voice;           // nullptr: a silent item
  const char *name = nullptr;  // a crew variable the item writes
  int32_t value = 0;
};

struct Setting {
  const char *name;
  int32_t value;
};

// Items must stand in the order the checklist takes them, since the out-of-order test dials the
// neighbours of each entry. The label is used only to name the row in a failure message.
struct ChecklistCase {
  const char *label;
  Spot spot;
  Element lamp;
  std::vector<Setting> settings;
  std::vector<Item> items;
};

// The table is built on the first call and then shared read-only by the tests that walk it. Where
// a setting changes the voices, each choice has its own row: topacks alters commands 10 and 30 of
// the before takeoff list, toflap only command 30. The row with nai at -3 expects the same
// bt\2a.wav as nai at 1.
const std::vector<ChecklistCase> &cases() {
  static const std::vector<ChecklistCase> all = {
      {"preflight, masks tested", kPF, kPFLamp, {{"oxygentested", 1}},
       {{10, "pf\\1.wav", "pfa", 1}, {20, "pf\\2.wav"}, {30, nullptr, "pfa", 2},
        {40, "pf\\4.wav"}, {50, "pf\\5.wav"}}},
      {"preflight, masks not tested", kPF, kPFLamp, {{"oxygentested", 0}},
       {{10, "pf\\1.wav"}, {20, "pf\\2a.wav"}, {30, nullptr}, {40, "pf\\4.wav"},
        {50, "pf\\5.wav"}}},
      {"before start", kBS, kBSLamp, {},
       {{10, "bs\\1.wav", "pfa", 3}, {20, "bs\\2.wav"}, {30, nullptr, "pfa", 4},
        {40, "bs\\3.wav"}, {50, nullptr}, {60, "bs\\4.wav"}, {70, "trim\\4.wav"},
        {80, "bs\\5.wav"}, {90, "bs\\6.wav"}}},
      {"before taxi, engine anti-ice off", kBTX, kBTXLamp, {{"nai", 0}},
       {{10, "bt\\1.wav"}, {20, "bt\\2.wav"}, {30, "bt\\3.wav"}, {40, "bt\\4.wav"},
        {50, "bt\\5.wav"}, {60, "bt\\6.wav"}}},
      {"before taxi, engine anti-ice on", kBTX, kBTXLamp, {{"nai", 1}},
       {{10, "bt\\1.wav"}, {20, "bt\\2a.wav"}, {30, "bt\\3.wav"}, {40, "bt\\4.wav"},
        {50, "bt\\5.wav"}, {60, "bt\\6.wav"}}},
      {"before taxi, engine anti-ice -3", kBTX, kBTXLamp, {{"nai", -3}},
       {{10, "bt\\1.wav"}, {20, "bt\\2a.wav"}, {30, "bt\\3.wav"}, {40, "bt\\4.wav"},
        {50, "bt\\5.wav"}, {60, "bt\\6.wav"}}},
      {"before takeoff, flaps 20, packs on", kBTO, kBTOLamp, {{"toflap", 0}, {"topacks", 0}},
       {{10, "bto\\1.wav"}, {20, "bto\\2.wav"}, {30, "bto\\3.wav"}}},
      {"before takeoff, flaps 20, packs off", kBTO, kBTOLamp, {{"toflap", 0}, {"topacks", 1}},
       {{10, "bto\\1packsoff.wav"}, {20, "bto\\2.wav"}, {30, "bto\\3packsoff.wav"}}},
      {"before takeoff, flaps 10, packs on", kBTO, kBTOLamp, {{"toflap", 1}, {"topacks", 0}},
       {{10, "bto\\1.wav"}, {20, "bto\\2.wav"}, {30, "bto\\3a.wav"}}},
      {"before takeoff, flaps 10, packs off", kBTO, kBTOLamp, {{"toflap", 1}, {"topacks", 1}},
       {{10, "bto\\1packsoff.wav"}, {20, "bto\\2.wav"}, {30, "bto\\3apacksoff.wav"}}},
      {"descent, autobrake off", kDS, kDSLamp, {{"autob", 0}},
       {{10, "ds\\1.wav"}, {20, "ds\\2.wav", "desnum", 1}, {30, "ds\\3a.wav"},
        {40, nullptr, "desnum", 2}, {50, "ds\\4.wav"}}},
      {"descent, autobrake 1", kDS, kDSLamp, {{"autob", 1}},
       {{10, "ds\\1.wav"}, {20, "ds\\2.wav"}, {30, "ds\\3b.wav"}, {40, nullptr},
        {50, "ds\\4.wav"}}},
      {"descent, autobrake 2", kDS, kDSLamp, {{"autob", 2}},
       {{10, "ds\\1.wav"}, {20, "ds\\2.wav"}, {30, "ds\\3c.wav"}, {40, nullptr},
        {50, "ds\\4.wav"}}},
      {"descent, autobrake 3", kDS, kDSLamp, {{"autob", 3}},
       {{10, "ds\\1.wav"}, {20, "ds\\2.wav"}, {30, "ds\\3d.wav"}, {40, nullptr},
        {50, "ds\\4.wav"}}},
      {"descent, autobrake 4", kDS, kDSLamp, {{"autob", 4}},
       {{10, "ds\\1.wav"}, {20, "ds\\2.wav"}, {30, "ds\\3e.wav"}, {40, nullptr},
        {50, "ds\\4.wav"}}},
      {"descent, autobrake max", kDS, kDSLamp, {{"autob", 5}},
       {{10, "ds\\1.wav"}, {20, "ds\\2.wav"}, {30, "ds\\3f.wav"}, {40, nullptr},
        {50, "ds\\4.wav"}}},
      {"approach", kAPP, kAPPLamp, {}, {{10, "app\\1.wav"}, {20, "app\\2.wav"}}},
  };
  return all;
}

// A silent item yields an empty list rather than being skipped, so the comparison also fails if a
// sound plays where none belongs.
std::vector<std::string> expected(const Item &item) {
  if (!item.voice) return {};
  return {voice(item.voice)};
}

void apply(host::Host &h, const ChecklistCase &c) {
  for (const auto &s : c.settings) h.set_crew(s.name, s.value);
}

TEST_F(DeckbarChecklistsTest, ItemsInOrderThenThePhaseEnds) {
  for (const auto &c : cases()) {
    // Every row needs a fresh start, because a checklist remembers its step and settings from one
    // row would otherwise reach the next.
    SetUp();
    SCOPED_TRACE(c.label);
    apply(host(), c);
    start_phase(c.spot);
    // An ASSERT leaves the whole test function, so a lamp that does not light also stops the rows
    // after this one.
    ASSERT_EQ(image(c.lamp), 1);
    for (const auto &item : c.items) {
      // Clearing the journal before each command limits sounds() to what that command caused.
      host().journal().clear();
      dial(item.dial);
      EXPECT_EQ(sounds(), expected(item)) << "command " << item.dial;
      if (item.name) {
        EXPECT_EQ(crew(item.name), item.value) << item.name;
      }
    }
    // The phase variable is already 0 when the last item has been dialled, while the lamp is given
    // one more tick to go out.
    EXPECT_EQ(crew("checklist"), 0);
    host().run(1);
    EXPECT_EQ(image(c.lamp), 0);
    // The dial winds back ten units every 4 ticks. The longest list ends at 90, which takes 9
    // steps or 36 ticks, so 60 ticks cover every row.
    host().run(60);
    EXPECT_EQ(host().token(kDial), 0) << "the dial comes back after the last item";
  }
}

// Commands ahead of the checklist, and the one just read, are ignored.
TEST_F(DeckbarChecklistsTest, CommandsOutOfOrderAreIgnored) {
  for (const auto &c : cases()) {
    SetUp();
    SCOPED_TRACE(c.label);
    apply(host(), c);
    start_phase(c.spot);
    // At the second preflight item, for example, 30, 40 and 10 must all stay silent before 20 is
    // read. Hearing the right voice afterwards shows that the wrong commands did not move the
    // checklist on.
    for (size_t i = 0; i < c.items.size(); ++i) {
      host().journal().clear();
      // Adding to i, instead of subtracting from the unsigned size(), avoids a wrap to a huge
      // number on a short list.
      if (i + 1 < c.items.size()) dial(c.items[i + 1].dial);
      if (i + 2 < c.items.size()) dial(c.items[i + 2].dial);
      if (i > 0) dial(c.items[i - 1].dial);
      EXPECT_TRUE(sounds().empty()) << "before command " << c.items[i].dial;
      dial(c.items[i].dial);
      EXPECT_EQ(sounds(), expected(c.items[i])) << "command " << c.items[i].dial;
    }
    EXPECT_EQ(crew("checklist"), 0);
  }
}

// A setting outside the rows holds the checklist at that item; it goes on as soon as the
// setting is one the rows know, with the dial still on the item's command.
TEST_F(DeckbarChecklistsTest, UnknownSettingHoldsTheItem) {
  const struct {
    Spot spot;
    std::vector<double> before;
    double command;
    Setting unknown, known;
    const char *voice;
  } holds[] = {
      {kPF, {10}, 20, {"oxygentested", 2}, {"oxygentested", 1}, "pf\\2.wav"},
      {kBTO, {}, 10, {"topacks", 2}, {"topacks", 0}, "bto\\1.wav"},
      {kBTO, {10, 20}, 30, {"toflap", 2}, {"toflap", 0}, "bto\\3.wav"},
      {kDS, {10, 20}, 30, {"autob", 6}, {"autob", 2}, "ds\\3c.wav"},
  };
  for (const auto &h : holds) {
    SetUp();
    SCOPED_TRACE(h.voice);
    start_phase(h.spot);
    // These commands bring the checklist to the item under test. In the descent row 10 and 20 are
    // read first, autob becomes 6, command 30 stays silent, and autob 2 then brings ds\3c.wav.
    for (double d : h.before) dial(d);
    set(h.unknown.name, h.unknown.value);
    host().journal().clear();
    dial(h.command, 30);
    EXPECT_TRUE(sounds().empty());
    set(h.known.name, h.known.value);
    // The command is not dialled again, so the sound can only come from the item that was held.
    host().run(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{voice(h.voice)});
  }
}

TEST_F(DeckbarChecklistsTest, NothingIsReadWhileTheCrewIsInactive) {
  start_phase(kAPP);
  set("mode", 0);
  dial(10, 10);
  EXPECT_TRUE(sounds().empty());
  set("mode", 1000);
  // The command given during mode 0 is not lost: with the dial still at 10, the first tick back in
  // mode 1000 reads the item.
  host().run(1);
  EXPECT_EQ(sounds(), std::vector<std::string>{voice("app\\1.wav")});
}

// Trim setting (token 783) in thousandths, truncated toward zero, and the file read out.
TEST_F(DeckbarChecklistsTest, TrimReadoutAtItsBoundaries) {
  // Values stand on both sides of each change of file. 12.9 truncates to 12 and gives 4a, where
  // rounding would give 13 and file 5; -0.9 becomes 0 and gives 4. The fractions beside each
  // change also keep a small floating-point error from the division by 1000 from tipping the
  // result into the next row.
  const struct {
    double thousandths;
    const char *voice;
  } trims[] = {
      {-500, "greenband"}, {-38.4, "greenband"}, {-37.4, "3"},   {-36.9, "3a"},
      {-1.4, "3a"},        {-0.9, "4"},          {0, "4"},       {0.9, "4"},
      {1.4, "4a"},         {12.9, "4a"},         {13.4, "5"},    {16.9, "5"},
      {17.4, "5a"},        {59.9, "5a"},         {60.4, "6"},    {61, "6"},
      {61.9, "6"},         {62.4, "6a"},         {77.9, "6a"},   {78.4, "7"},
      {91.9, "7"},         {92.4, "7a"},         {108.9, "7a"},  {109.4, "8"},
      {114.9, "8"},        {115.4, "8a"},        {118.9, "8a"},  {119.4, "greenband"},
      {500, "greenband"},
  };
  for (const auto &t : trims) {
    SetUp();
    start_phase(kBS);
    // The trim is read at command 70, which is taken only after the six items before it.
    for (double d : {10, 20, 30, 40, 50, 60}) dial(d);
    host().set_token(783, t.thousandths / 1000);
    host().run(1);  // the trim element comes after the checklist in the chain
    host().journal().clear();
    dial(70);
    EXPECT_EQ(sounds(), std::vector<std::string>{voice("trim\\" + std::string(t.voice) + ".wav")})
        << "trim " << t.thousandths;
  }
}

TEST_F(DeckbarChecklistsTest, BeforeStartOpensTheStartPanelSilently) {
  start_phase(kBS);
  for (double d : {10, 20, 30, 40}) dial(d);
  // Only keys sent from here on count, so the empty close list below shows that command 50 leaves
  // the panel open.
  host().journal().clear();
  dial(50);
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(key_values(kOpenWindow), std::vector<int32_t>{34000});
  EXPECT_TRUE(key_values(kCloseWindow).empty());
}

// The preflight's last item sends the before start checklist back to its first item.
TEST_F(DeckbarChecklistsTest, PreflightRestartsTheBeforeStartChecklist) {
  for (bool preflight : {false, true}) {
    SetUp();
    start_phase(kBS);
    dial(10);
    dial(20);
    press_and_run(kPF, 20);
    if (preflight)
      for (double d : {10, 20, 30, 40, 50}) dial(d);
    // After a full preflight the dial stands at 50 and needs 20 ticks to return to 0, well within
    // these 40.
    press_and_run(kBS, 40);  // BS keeps its step when it starts
    host().journal().clear();
    // Without the preflight the list still waits for 30: command 10 is ignored, 30 is silent and
    // 40 reads bs\3.wav. After a preflight it is back at its first item, so 10 reads bs\1.wav, and
    // 30 and 40 are ignored because 20 is due.
    dial(10);
    dial(30);
    dial(40);
    if (preflight) {
      EXPECT_EQ(sounds(), std::vector<std::string>{voice("bs\\1.wav")});
    } else {
      EXPECT_EQ(sounds(), std::vector<std::string>{voice("bs\\3.wav")});
    }
  }
}

// A finished preflight stays finished until the PF button starts it afresh.
TEST_F(DeckbarChecklistsTest, FinishedPreflightNeedsItsButton) {
  set("oxygentested", 1);
  start_phase(kPF);
  for (double d : {10, 20, 30, 40, 50}) dial(d);
  host().run(40);
  set("checklist", 1000);
  host().journal().clear();
  dial(10, 10);
  EXPECT_TRUE(sounds().empty());
  start_phase(kPF);  // the preflight is no longer active, so this starts it again
  dial(10);
  EXPECT_EQ(sounds(), std::vector<std::string>{voice("pf\\1.wav")});
  press_and_run(kPF, 2);  // off
  start_phase(kPF);       // and on again
  dial(10);
  // The journal was not cleared between the two starts, so the first item appears once for each.
  EXPECT_EQ(sounds(), (std::vector<std::string>{voice("pf\\1.wav"), voice("pf\\1.wav")}));
}

// 100 ticks after the before taxi checklist the cabin makes its taxi call, when flight
// attendant announcements are wanted.
TEST_F(DeckbarChecklistsTest, CabinCallAfterTheBeforeTaxiChecklist) {
  for (int32_t fapa : {1, 0}) {
    SetUp();
    set("fapa", fapa);
    start_phase(kBTX);
    for (double d : {10, 20, 30, 40, 50}) dial(d);
    host().journal().clear();
    // The dial is set without running, so the loop can step one tick at a time and catch the exact
    // tick of the last item. The cabin delay is counted from it.
    set_dial(60);
    int64_t last = -1;
    for (int i = 0; i < 3 && last < 0; ++i) {
      host().run(1);
      if (!sounds().empty()) last = host().tick();
    }
    ASSERT_GT(last, 0);
    // This stops at 99 ticks after the last item, where only bt\6.wav may have played; the next
    // tick brings the call.
    host().run(99);
    EXPECT_EQ(sounds().size(), 1u);
    host().run(1);  // the 100th tick after the last item
    if (fapa == 1) {
      EXPECT_EQ(sounds(), (std::vector<std::string>{voice("bt\\6.wav"), voice("facabin\\taxi.wav")}));
      EXPECT_EQ(host().journal().last(host::Kind::SoundStart)->tick, last + 100);
    }
    // The further 300 ticks show that the call is not repeated, and that with fapa at 0 it does
    // not come late either.
    host().run(300);
    EXPECT_EQ(sounds().size(), fapa == 1 ? 2u : 1u);
  }
}

}  // namespace
}  // namespace deckbar_test
