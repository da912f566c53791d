// The control bar's records, phase buttons, window buttons, switches and lamps.
#include <cstring>

#include "tests/support/deckbar_bar.h"

namespace deckbar_test {
namespace {

using DeckbarButtonsTest = Bar;

// Expected values for one drawing record. Only kind, id, x and y are compared for each record; the
// fields from w to token are compared for kind 2 alone, so the other kinds leave them at zero or
// empty.
struct ElementCase {
  int32_t kind;
  int32_t id;
  int32_t x, y;
  int32_t w, h;  // strings
  const char *font;
  int32_t weight;
  uint32_t colour;
  uint32_t token;
};

// Colours hold blue in the high byte and red in the low one: 0x0000FF is full red, and 0xFF8000 is
// blue 255, green 128, red 0.
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF8000;

ElementCase lamp(int32_t id, int32_t x, int32_t y) { return {4, id, x, y, 0, 0, "", 0, 0, 0}; }
// Each string in the chain, these and the two Quartz ones, has a width that ends its box at x 855:
// 112 + 743, 10 + 845 and 2 + 853 all give 855. When x changes, w has to change with it.
ElementCase hidden_logic(int32_t x, int32_t y, int32_t w, uint32_t token = 0) {
  return {2, -1, x, y, w, 10, "Courier New", 100, kWhite, token};
}

// Position counts here, not just content: record i is compared with row i, so inserting or moving
// one element shifts each later comparison.
TEST_F(DeckbarButtonsTest, ElementChainInDrawingOrder) {
  const ElementCase chain[] = {
      {0, 0x2400, 0, 0, 0, 0, "", 0, 0, 0},
      {3, 0x2700, 0, 0, 0, 0, "", 0, 0, 0},
      lamp(0x3700, 158, 3),
      hidden_logic(112, 35, 743),
      hidden_logic(10, 15, 845),
      lamp(0x2200, 235, 3),
      hidden_logic(196, 35, 659),
      lamp(0x2800, 357, 3),
      hidden_logic(247, 33, 608),
      lamp(0x3100, 395, 3),
      hidden_logic(298, 32, 557),
      hidden_logic(72, 6, 783),
      lamp(0x1600, 439, 3),
      hidden_logic(307, 9, 548),
      hidden_logic(20, 32, 835),
      lamp(0x1700, 315, 3),
      {2, -1, 835, 21, 20, 20, "Quartz", 400, kRed, 0},
      lamp(0x1800, 555, 3),
      hidden_logic(516, 27, 339),
      hidden_logic(573, 30, 282),
      lamp(0x3000, 597, 3),
      lamp(0x2000, 637, 3),
      hidden_logic(628, 28, 227),
      hidden_logic(687, 26, 168),
      lamp(0x3300, 678, 3),
      {2, -1, 2, 25, 853, 20, "Quartz", 400, kBlue, 0},
      hidden_logic(759, 7, 96),
      hidden_logic(8, 6, 847, 783),
      lamp(0x3200, 2, 3),
      hidden_logic(226, 5, 629),
      hidden_logic(145, 10, 710),
      lamp(0x2500, 836, 2),
  };
  // An assertion rather than an expectation, because the loop below indexes both lists by the same
  // i and must not run past the shorter one.
  ASSERT_EQ(bar().elements().size(), std::size(chain));
  EXPECT_STREQ(bar().header()->name, "deckbar");
  for (size_t i = 0; i < std::size(chain); ++i) {
    const ElementCase &c = chain[i];
    const gauge::ElementHeader *e = bar().element(static_cast<int>(i));
    SCOPED_TRACE("element " + std::to_string(i + 1));
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(e->resource_id, c.id);
    EXPECT_EQ(e->x, c.x);
    EXPECT_EQ(e->y, c.y);
    // A lamp needs two images because the other tests tell its states apart by image index, 0 for
    // off and 1 for on.
    if (c.kind == 4) {
      EXPECT_EQ(bar().icon(static_cast<int>(i))->image_count, 2u);
    }
    if (c.kind == 2) {
      const gauge::String *s = bar().string(static_cast<int>(i));
      EXPECT_EQ(s->box_w, c.w);
      EXPECT_EQ(s->box_h, c.h);
      EXPECT_STREQ(s->font, c.font);
      EXPECT_EQ(s->weight, c.weight);
      EXPECT_EQ(s->colour, c.colour);
      EXPECT_EQ(s->token, c.token);
    }
  }
}

// Each box is x, y, width, height in the bar's own list order. The mask and the cursor are the
// same for each spot, so the table leaves them out.
TEST_F(DeckbarButtonsTest, ClickSpotsInListOrder) {
  const int32_t boxes[][4] = {
      {26, 6, 28, 28},  {64, 6, 26, 27},  {148, 6, 25, 26}, {227, 6, 24, 25}, {347, 7, 25, 23},
      {387, 5, 24, 25}, {428, 9, 26, 22}, {265, 4, 26, 26}, {306, 6, 27, 25}, {185, 6, 27, 23},
      {466, 7, 25, 23}, {505, 6, 25, 25}, {548, 8, 24, 21}, {590, 7, 22, 22}, {628, 5, 27, 25},
      {719, 5, 27, 26}, {806, 8, 23, 23}, {670, 8, 22, 22}, {760, 6, 27, 25}, {1, 0, 16, 21},
      {108, 8, 25, 21}, {833, 5, 16, 19},
  };
  auto spots = bar().spots();
  ASSERT_EQ(spots.size(), std::size(boxes));
  for (size_t i = 0; i < spots.size(); ++i) {
    SCOPED_TRACE("spot " + std::to_string(i + 1));
    EXPECT_EQ(spots[i]->x, boxes[i][0]);
    EXPECT_EQ(spots[i]->y, boxes[i][1]);
    EXPECT_EQ(spots[i]->w, boxes[i][2]);
    EXPECT_EQ(spots[i]->h, boxes[i][3]);
    EXPECT_EQ(spots[i]->mask, 0x20000000u);
    EXPECT_EQ(spots[i]->cursor, 5);
  }
}

// The first drawing starts the bar unlit, with the oxygen test not done and no N1 tenths;
// `checklist` and `mode` survive it, and later drawings reset nothing.
TEST_F(DeckbarButtonsTest, FirstDrawingResetsOnce) {
  // Drops the fixture's host, because the variables must be set before the bar loads. From here
  // the test talks to h directly; the fixture helpers that go through host_ can't be used.
  host_.reset();
  host::Host h(testing_support::options());
  // Starts these at 1 so that the reset to 0 can be seen; left at 0, they would pass even if the
  // first drawing did nothing.
  for (const char *name : {"lightson", "oxygentested", "tp"}) h.set_crew(name, 1);
  h.set_crew("checklist", 3000);
  h.set_crew("mode", 1000);
  h.load("deckbar");
  h.run(1);
  EXPECT_EQ(h.crew("lightson"), 0);
  EXPECT_EQ(h.crew("oxygentested"), 0);
  EXPECT_EQ(h.crew("tp"), 0);
  EXPECT_EQ(h.crew("checklist"), 3000);
  EXPECT_EQ(h.crew("mode"), 1000);
  // Sets them again after the first drawing: if the reset ran on each drawing, the five ticks
  // below would bring them back to 0.
  h.set_crew("lightson", 1);
  h.set_crew("oxygentested", 1);
  h.run(5);
  EXPECT_EQ(h.crew("lightson"), 1);
  EXPECT_EQ(h.crew("oxygentested"), 1);
}

// What one phase button must do: value is what `checklist` becomes, and extra is the complete,
// ordered list of key events for the press, so an empty list means that no key event may be sent.
struct PhaseCase {
  Spot spot;
  int32_t value;
  Element lamp;
  std::vector<std::pair<uint32_t, int32_t>> extra;  // key events of the extra work
};

// Shared by the tests that loop over phases, so a row added here is also checked for lamps,
// ending, inactivity and the dial.
const PhaseCase kPhases[] = {
    {kPF, 1000, kPFLamp, {{kCloseWindow, 39000}}},
    {kBS, 2000, kBSLamp, {{kCloseWindow, 33000}, {kCloseWindow, 34000}, {kCloseWindow, 35000}}},
    {kBTX, 3000, kBTXLamp, {}},
    {kBTO, 4000, kBTOLamp, {}},
    {kTAT, 5000, kTATLamp, {}},
    {kES, 6000, kESLamp, {}},
    {kDS, 10000, kDSLamp, {{kCloseWindow, 42000}}},
    {kAPP, 11000, kAPPLamp, {{kCloseWindow, 43000}}},
    {kLDG, 12000, kLDGLamp, {}},
    {kSH, 15000, kSHLamp, {}},
};

TEST_F(DeckbarButtonsTest, PhaseButtonStartsItsPhaseAndLightsOnlyItsLamp) {
  for (const auto &p : kPhases) {
    SetUp();
    // Must differ from the phase under test, since pressing the button of a running phase ends it.
    // It also gives the press an old lamp to put out.
    start_phase(kSH == p.spot ? kDS : kSH);  // some other phase runs first
    // Starting DS closes window 42000 and deletes the `ft` group, which would otherwise count
    // against the SH case.
    host().journal().clear();
    press_and_run(p.spot);
    SCOPED_TRACE("checklist " + std::to_string(p.value));
    EXPECT_EQ(crew("checklist"), p.value);
    for (const auto &q : kPhases) {
      EXPECT_EQ(image(q.lamp), q.lamp == p.lamp ? 1 : 0) << "lamp of " << q.value;
      // All ten phase lamps stay lit whether their phase runs or not; only the image shows the
      // state.
      EXPECT_TRUE(bar().lit(q.lamp));
    }
    EXPECT_EQ(host().journal().key_events("deckbar"), p.extra);
    const bool deletes_readback = p.spot == kDS;
    EXPECT_EQ(host().journal().first(host::Kind::GroupDelete, "ft").has_value(), deletes_readback);
  }
}

TEST_F(DeckbarButtonsTest, SecondPressEndsThePhaseAndWindsTheDialBack) {
  for (const auto &p : kPhases) {
    SetUp();
    start_phase(p.spot);
    set_dial(20);
    host().run(1);
    press_and_run(p.spot, 12);
    SCOPED_TRACE("checklist " + std::to_string(p.value));
    EXPECT_EQ(crew("checklist"), 0);
    EXPECT_EQ(image(p.lamp), 0);
    // Each down event takes 10 off the dial, so 20 needs two, and the 12 ticks above leave time
    // for both.
    EXPECT_EQ(key_ticks(kDialDown).size(), 2u);
    EXPECT_EQ(host().token(kDial), 0);
  }
}

TEST_F(DeckbarButtonsTest, NoPhaseStartsWhileTheCrewIsInactive) {
  // Leaves 4000 in `checklist` before the mode drops to 0. The loop then expects 0, so neither the
  // pressed phase nor the one already running may stand.
  start_phase(kBTO);
  set("mode", 0);
  for (const auto &p : kPhases) {
    press_and_run(p.spot);
    EXPECT_EQ(crew("checklist"), 0) << p.value;
    for (const auto &q : kPhases) EXPECT_EQ(image(q.lamp), 0);
  }
}

// BS and LDG start their phase without touching the dial: a dial standing at 20 is taken as
// the command on the very next tick. Every other button winds it back first.
TEST_F(DeckbarButtonsTest, BeforeStartKeepsItsStepAndTheDial) {
  start_phase(kBS);
  dial(10);
  ASSERT_EQ(sounds(), std::vector<std::string>{voice("bs\\1.wav")});
  press_and_run(kPF, 10);  // the dial winds back for the preflight
  ASSERT_EQ(host().token(kDial), 0);
  dial(20);  // no preflight row for 20 at its first item
  // Clears the journal after the dial is set, so the checks below see only what the BS press
  // causes.
  host().journal().clear();
  press_and_run(kBS);
  // The earlier 10 played bs\1 and moved BS on. Hearing bs\2 for the 20 shows that the step
  // reached was kept while the preflight ran in between.
  EXPECT_EQ(sounds(), std::vector<std::string>{voice("bs\\2.wav")});
  EXPECT_TRUE(key_ticks(kDialDown).empty());
  EXPECT_EQ(image(kPFLamp), 0);
  EXPECT_EQ(image(kBSLamp), 1);
  // The preflight's window is left alone by BS.
  EXPECT_TRUE(key_values(kCloseWindow) == (std::vector<int32_t>{33000, 34000, 35000}));
}

// Starting a phase winds the dial back, except for BS and LDG.
TEST_F(DeckbarButtonsTest, OnlyBeforeStartAndLandingLeaveTheDialWhenStarting) {
  for (const auto &p : kPhases) {
    SetUp();
    // The phase running first is neither the one under test, whose press would end it, nor BS or
    // LDG.
    start_phase(p.spot == kAPP ? kDS : kAPP);
    dial(20);
    press_and_run(p.spot, 12);
    const bool keeps = p.spot == kBS || p.spot == kLDG;
    // No journal clearing is needed, as the dial stood at 0 during the first start. Winding back
    // goes 20, 10, 0 in two events; BS and LDG send none and leave 20.
    EXPECT_EQ(key_ticks(kDialDown).size(), keeps ? 0u : 2u) << p.value;
    EXPECT_EQ(host().token(kDial), keeps ? 20 : 0) << p.value;
  }
}

TEST_F(DeckbarButtonsTest, OtherButtonsIgnoreAStaleDial) {
  start_phase(kBS);
  set_dial(10);
  host().run(1);
  host().journal().clear();
  press_and_run(kBTX, 12);  // the dial read 10: not a before-taxi command
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(key_ticks(kDialDown).size(), 1u);
  // The same value counts once it is dialled afresh: the 10 left over from BS was ignored, this
  // one plays the first before-taxi call.
  dial(10);
  EXPECT_EQ(sounds(), std::vector<std::string>{voice("bt\\1.wav")});
}

// ident is the value sent with the open-window key event.
struct WindowCase {
  Spot spot;
  int32_t ident;
};

TEST_F(DeckbarButtonsTest, WindowButtonsOpenTheirPanelsOnlyWhileTheCrewIsActive) {
  const WindowCase windows[] = {{kO2, 25000}, {kPB, 36000}, {kDB, 38000}, {kCB, 40000},
                                {kAB, 41000}, {kFO, 45000}, {kPA, 44000}, {kFA, 53000}};
  for (const auto &w : windows) {
    SetUp();
    set("mode", 0);
    press_and_run(w.spot);
    // Also leaves the journal without key events, so the exact comparison after the second press
    // needs no clearing.
    EXPECT_TRUE(host().journal().key_events("deckbar").empty()) << w.ident;
    set("mode", 1000);
    press_and_run(w.spot);
    EXPECT_EQ(host().journal().key_events("deckbar"),
              (std::vector<std::pair<uint32_t, int32_t>>{{kOpenWindow, w.ident}}));
    // PA alone speaks as well. The sounds cover both presses, so a single call also proves that
    // the press at mode 0 was silent.
    const bool off_atc = w.spot == kPA;
    EXPECT_EQ(sounds(), off_atc ? std::vector<std::string>{voice("misc\\offatc.wav")}
                                : std::vector<std::string>{});
  }
}

TEST_F(DeckbarButtonsTest, FlightPlanOpensWhateverTheMode) {
  for (int32_t mode : {0, 1000}) {
    SetUp();
    set("mode", mode);
    press_and_run(kFP);
    EXPECT_EQ(key_values(kOpenWindow), std::vector<int32_t>{22000}) << mode;
  }
}

// Before the crew starts, the dispatch terminal's button also winds back a dial left off zero,
// even while a phase value stands in `checklist` (where the bar's own cycle would not).
TEST_F(DeckbarButtonsTest, FlightPlanWindsTheDialBackBeforeTheCrewStarts) {
  const struct {
    int32_t mode;
    size_t downs;
    double dial_after;
  } cases[] = {{0, 2, 0}, {1000, 0, 20}};
  for (const auto &c : cases) {
    SetUp();
    set("mode", c.mode);
    set("checklist", 3000);
    dial(20, 12);
    // Shows that the 3000 in `checklist` holds off the bar's own winding, so any down event
    // counted later comes from the button.
    ASSERT_TRUE(key_ticks(kDialDown).empty());
    press_and_run(kFP, 12);
    EXPECT_EQ(key_ticks(kDialDown).size(), c.downs) << "mode " << c.mode;
    EXPECT_EQ(host().token(kDial), c.dial_after) << "mode " << c.mode;
  }
}

// Zero becomes 1 and any other tested value becomes 0, as in 5 to 0 or 3 to 0. The cases share one
// host because each sets its own starting value.
TEST_F(DeckbarButtonsTest, SwitchesToggleTheirVariables) {
  const struct {
    Spot spot;
    const char *name;
    int32_t before, after;
  } cases[] = {
      {kPMSwitch, "showpm", 0, 1}, {kPMSwitch, "showpm", 1, 0},   {kPMSwitch, "showpm", 5, 0},
      {kLightsSwitch, "lightson", 0, 1}, {kLightsSwitch, "lightson", 2, 0},
      {kPinSwitch, "pinned", 0, 1}, {kPinSwitch, "pinvc", 3, 0},
  };
  for (const auto &c : cases) {
    set("mode", 0);  // switches need no active crew
    set(c.name, c.before);
    press_and_run(c.spot);
    EXPECT_EQ(crew(c.name), c.after) << c.name << " from " << c.before;
  }
}

TEST_F(DeckbarButtonsTest, LightsSwitchClicks) {
  press_and_run(kLightsSwitch);
  press_and_run(kLightsSwitch);
  EXPECT_EQ(sounds(), (std::vector<std::string>{voice("misc\\click.wav"), voice("misc\\click.wav")}));
}

// The cells aren't brought into step: 1 and 0 become 0 and 1, so a press keeps a mismatch between
// them.
TEST_F(DeckbarButtonsTest, PinSwitchTogglesEachCellOnItsOwnValue) {
  set("pinned", 1);
  set("pinvc", 0);
  press_and_run(kPinSwitch);
  EXPECT_EQ(crew("pinned"), 0);
  EXPECT_EQ(crew("pinvc"), 1);
}

// Only exactly 1 counts as on. A value of 2 shows unlit, although the switch turns it to 0 as if
// it were on. Unlike the phase lamps, this one changes its lit flag as well as its image.
TEST_F(DeckbarButtonsTest, LightsLampAndOverlayFollowLightson) {
  const struct {
    int32_t lightson;
    double image;
    bool lit;
  } cases[] = {{0, 0, false}, {1, 1, true}, {2, 0, false}};
  for (const auto &c : cases) {
    set("lightson", c.lightson);
    host().run(1);
    EXPECT_EQ(image(kLightsLamp), c.image) << c.lightson;
    EXPECT_EQ(bar().lit(kLightsLamp), c.lit) << c.lightson;
    EXPECT_EQ(bar().hidden(kOverlay), !c.lit) << c.lightson;
  }
}

// Both cells must be non-zero and at least one must equal 1: 1 and 2 light the lamp, while 2 and 2
// or 1 and 0 don't. The lit flag stays on throughout, so only the image changes.
TEST_F(DeckbarButtonsTest, PinLampNeedsBothCellsAndOneOfThemAtOne) {
  const struct {
    int32_t pinned, pinvc;
    double image;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}, {1, 2, 1}, {2, 1, 1}};
  for (const auto &c : cases) {
    set("pinned", c.pinned);
    set("pinvc", c.pinvc);
    host().run(1);
    EXPECT_EQ(image(kPinLamp), c.image) << c.pinned << "," << c.pinvc;
    EXPECT_TRUE(bar().lit(kPinLamp));
  }
}

}  // namespace
}  // namespace deckbar_test
