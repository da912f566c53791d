// The oxygen mask test panel through the real oxytest.gau.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

using host::Kind;

// These number the mouse spots, while the two below number the panel's elements. The same 1 is the
// mask in one and the overlay in the other, so they must not be mixed.
constexpr int kLever = 0, kMask = 1, kClose = 2;
constexpr int kOverlay = 1, kIndicator = 2;

// Each test gets its own host with the panel loaded, its window open and two ticks run. The reset
// at the first draw is then over and cannot undo a press made by the test.
class OxyTest : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};
  void SetUp() override {
    h.load("oxytest");
    h.key_event(0x103CB, 25000);  // the panel's window is shown, so it is drawn
    h.run(2);
  }
  int indicator() { return static_cast<int>(h.gauge("oxytest").icon(kIndicator)->value); }
};

TEST_F(OxyTest, RecordsAreThoseOfTheOxygenPanel) {
  auto &g = h.gauge("oxytest");
  ASSERT_EQ(g.elements().size(), 3u);
  EXPECT_EQ(g.element(0)->resource_id, 0x1100);
  EXPECT_EQ(g.element(1)->resource_id, 0x1400);
  EXPECT_EQ(g.element(1)->kind, 3);
  EXPECT_EQ(g.element(2)->resource_id, 0x1500);
  EXPECT_EQ(g.element(2)->x, 290);
  EXPECT_EQ(g.icon(2)->image_count, 4u);
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), 3u);
  // Each row is x, y, width, height and mouse mask. The masks fit in an int, and the cast below
  // makes the comparison unsigned like the spot's own field.
  const int boxes[3][5] = {{72, 140, 36, 38, 0x20020000},
                           {173, 223, 66, 72, 0x20020000},
                           {369, 0, 41, 43, 0x20000000}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(spots[i]->x, boxes[i][0]);
    EXPECT_EQ(spots[i]->y, boxes[i][1]);
    EXPECT_EQ(spots[i]->w, boxes[i][2]);
    EXPECT_EQ(spots[i]->h, boxes[i][3]);
    EXPECT_EQ(spots[i]->mask, static_cast<uint32_t>(boxes[i][4]));
  }
}

TEST_F(OxyTest, HoldingTheLeverLoopsTheFlowSoundAndShowsTheCross) {
  h.press_spot("oxytest", kLever);
  // Many ticks with the lever held, so that a sound started again at each tick would show up as
  // more than one start.
  h.run(30);
  EXPECT_EQ(indicator(), 1);
  EXPECT_TRUE(h.sounds().is_playing("oxy1"));
  auto started = h.journal().of(Kind::SoundStart);
  ASSERT_EQ(started.size(), 1u) << "a looping alias is started once, not every tick";
  EXPECT_EQ(started[0].text, "sound\\tarvox\\747\\misc\\oxy1.wav");
  EXPECT_EQ(started[0].a, 1);
  EXPECT_EQ(h.crew("oxygentested"), 0) << "the lever alone does not test the masks";

  h.release_spot("oxytest", kLever);
  // The release takes effect in the next tick, which stops the loop and takes the cross away.
  h.run(1);
  EXPECT_FALSE(h.sounds().is_playing("oxy1"));
  EXPECT_EQ(indicator(), 0);
}

TEST_F(OxyTest, BothSpotsHeldPlayBothLoops) {
  h.press_spot("oxytest", kLever);
  h.press_spot("oxytest", kMask);
  h.run(3);
  EXPECT_TRUE(h.sounds().is_playing("oxy1"));
  EXPECT_TRUE(h.sounds().is_playing("oxy2"));
  EXPECT_EQ(indicator(), 1);
  h.release_spot("oxytest", kLever);
  // With the lever let go, the mask alone has to keep image 1, so the cross depends on either spot
  // being held.
  h.run(1);
  EXPECT_EQ(indicator(), 1) << "the mask still holds the cross";
}

TEST_F(OxyTest, AQuickClickOnTheMaskRecordsTheTestForGood) {
  // The tap is over before the next tick runs, yet it must not be lost: the loop starts at t0 + 1
  // and stops at t0 + 2, and the test is recorded.
  int64_t t0 = h.tick();
  h.tap_spot("oxytest", kMask);
  h.run(2);
  EXPECT_EQ(h.crew("oxygentested"), 1);
  auto start = h.journal().first(Kind::SoundStart, "oxy2");
  auto stop = h.journal().first(Kind::SoundStop, "oxy2");
  ASSERT_TRUE(start && stop);
  EXPECT_EQ(start->tick, t0 + 1);
  EXPECT_EQ(stop->tick, t0 + 2);
  // Looks at the journal as well as the value, to show that the panel itself wrote it.
  auto write = h.journal().first(Kind::CrewWrite, "oxygentested");
  ASSERT_TRUE(write);
  EXPECT_EQ(write->actor, "oxytest");
  h.run(100);
  EXPECT_EQ(h.crew("oxygentested"), 1) << "the panel never clears the test";
}

TEST_F(OxyTest, ReleaseIsToldApartFromPressByExactValue) {
  // A right press misses every spot (no mask has it); a left press with extra bits is no press.
  EXPECT_FALSE(h.right_press_spot("oxytest", kMask));
  // The point lies inside the mask's box, which spans 173 to 239 across and 223 to 295 down, so
  // the click is refused for its flags and not for its place.
  h.click("oxytest", 180, 230, gauge::kLeftPress | gauge::kRepeat);
  h.run(2);
  EXPECT_FALSE(h.sounds().is_playing("oxy2"));
  EXPECT_EQ(h.crew("oxygentested"), 0);
}

struct LightCase {
  int lightson;
  bool held;
  // Image expected after one tick; -1 stands for the image shown before the step.
  int image;
  bool lit;
  bool overlay_shown;
};

TEST_F(OxyTest, IndicatorImagesFollowThePanelLights) {
  // With lightson 0 or 1 the image is twice lightson, plus one while the lever is held: 1 and held
  // gives 3. With 2 the image stays, but the light and the overlay still go off.
  const LightCase cases[] = {
      {0, false, 0, false, false}, {0, true, 1, false, false}, {1, false, 2, true, true},
      {1, true, 3, true, true},    {2, true, -1, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("lightson " + std::to_string(c.lightson) + (c.held ? " held" : ""));
    // Every case starts from the lever released and the lights at 0, so nothing carries over from
    // the case before. For lightson 2 the image kept is therefore 0, even with the lever held.
    h.release_spot("oxytest", kLever);
    h.set_crew("lightson", 0);
    h.run(1);
    int before = indicator();
    h.set_crew("lightson", c.lightson);
    if (c.held) h.press_spot("oxytest", kLever);
    h.run(1);
    // Any other value keeps the image as it was.
    EXPECT_EQ(indicator(), c.image < 0 ? before : c.image);
    auto &g = h.gauge("oxytest");
    EXPECT_EQ(g.lit(kIndicator), c.lit);
    EXPECT_EQ(!g.hidden(kOverlay), c.overlay_shown);
    EXPECT_EQ(g.lit(kOverlay), c.overlay_shown);
  }
}

TEST_F(OxyTest, CloseMarkClosesThePanelWindow) {
  EXPECT_TRUE(h.windows().is_open(25000));
  h.press_spot("oxytest", kClose);
  // No tick is run after the press: the window closes while the click is being handled.
  EXPECT_FALSE(h.windows().is_open(25000));
  auto k = h.journal().key_events("oxytest");
  ASSERT_FALSE(k.empty());
  EXPECT_EQ(k.back(), std::make_pair(0x103CCu, 25000));
}

TEST(OxyReset, ThePreDrawResetRunsOnceOnly) {
  // Held before the first draw: the reset at the first draw lets go of the lever.
  host::Host fresh{testing_support::options()};
  fresh.load("oxytest");
  fresh.press_spot("oxytest", kLever);
  // The loop starts although nothing is drawn, so the sounds do not depend on the window being
  // open.
  fresh.run(3);
  EXPECT_TRUE(fresh.sounds().is_playing("oxy1")) << "not drawn yet: the window is closed";
  fresh.key_event(0x103CB, 25000);
  fresh.run(2);
  EXPECT_FALSE(fresh.sounds().is_playing("oxy1"));
  // Later draws keep what happens after the first one.
  fresh.press_spot("oxytest", kLever);
  // Several ticks with the window open, so that a reset repeated at a later draw would let go of
  // the lever and stop the loop.
  fresh.run(5);
  EXPECT_TRUE(fresh.sounds().is_playing("oxy1"));
}

TEST_F(OxyTest, PreKillStopsEveryLoopAndReleasesTheLibrary) {
  h.press_spot("oxytest", kMask);
  h.run(2);
  EXPECT_EQ(h.sound_library_refs(), 1);
  // Unloaded with the mask still held, so it is the unloading and not a release that has to stop
  // the loop and give back the one library reference.
  h.unload("oxytest");
  EXPECT_TRUE(h.sounds().playing().empty());
  EXPECT_TRUE(h.journal().first(Kind::Terminate));
  EXPECT_EQ(h.sound_library_refs(), 0);
}

}  // namespace
