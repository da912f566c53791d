// The frame every plug-in links, watched through the suite's own probe gauge and oxytest.gau:
// records, service cycle, sound binding, remote clicks, keystrokes and timed actions.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/harness.h"

namespace {

using host::Kind;

// The probe is drawn only in a panel window that shows it: the built-in configuration with one
// more window, shown from the start, that holds the probe.
constexpr int kProbeWindow = 99000;
// Tests copy the returned options and adjust a field or two before building a Host from them. The
// ident in the text below must stay equal to kProbeWindow, since the open and close key events
// find the window by that number.
host::Options probe_options() {
  auto o = testing_support::options();
  o.gauge_dir = TARVOX_GAUGE_DIR;
  // Appending keeps the built-in windows, which the remote click tests need as targets. The
  // leading newline makes the new section header start on a line of its own whatever the built-in
  // text ends with.
  o.panel_cfg = host::builtin_panel_config() +
                "\n[Window Titles]\nWindow90=Tarvox Probe\n"
                "[Window90]\nident=99000\nwindow_size=100,100\nvisible=1\n"
                "gauge00=probe!probe, 0,0,100,100\n";
  return o;
}

// No tick is run anywhere in this test, so each value is what loading alone left in the records.
TEST(Records, LinkageImportTableAndHeaderAsTheHostReadsThem) {
  host::Host h{probe_options()};
  auto &g = h.load("oxytest");
  ASSERT_NE(g.header(), nullptr);
  EXPECT_EQ(g.header()->version, 800u);
  EXPECT_STREQ(g.header()->name, "oxytest");
  EXPECT_EQ(g.header()->width_mm, 100u);
  // Elements keep the file's flag word until a callback runs.
  for (auto *e : g.elements()) {
    EXPECT_EQ(e->image_flags, 0x83u);
    EXPECT_EQ(e->gauge, g.header());
    ASSERT_NE(e->failures, nullptr);
    EXPECT_EQ(e->failures[0], 0u);
    EXPECT_EQ(e->failures[1], 0u);
  }
  EXPECT_EQ(g.elements().back()->children, nullptr);
  EXPECT_EQ(g.icon(2)->switch_mode, 3u);
  // The list is laid out as one parent (kind 1), three click spots (kind 2) at indexes 1 to 3,
  // then two end entries of kinds 3 and 0. The loops below depend on these positions, so a spot
  // added to the gauge shifts them.
  const gauge::ClickSpot *list = g.header()->spots;
  EXPECT_EQ(list[0].kind, 1);
  EXPECT_EQ(list[0].w, 0);
  EXPECT_EQ(list[0].cursor, -1);
  EXPECT_EQ(list[1].cursor, 5);
  EXPECT_EQ(list[4].kind, 3);
  EXPECT_EQ(list[5].kind, 0);
  // Every entry but the click spots carries no cursor: the parent and both end entries.
  for (int i : {0, 4, 5}) {
    EXPECT_EQ(list[i].cursor, -1) << i;
    EXPECT_EQ(list[i].mask, 0u) << i;
    EXPECT_EQ(list[i].handler, nullptr) << i;
  }
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(list[i].kind, 2) << i;
    EXPECT_EQ(list[i].help_id, 0) << i;
    EXPECT_EQ(list[i].event_id, 0u) << i;
    EXPECT_EQ(list[i].reserved40, 0u) << i;
  }
}

// The strings are read straight after loading, before a callback could write to them. The null
// check has to be an ASSERT because the lines after it dereference the pointer.
TEST(Records, StringElementsCarryTheirFixedWords) {
  host::Host h{probe_options()};
  auto &g = h.load(testing_support::test_gauge("probe"));
  auto *s = g.string(2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->header.resource_id, -1);
  EXPECT_EQ(s->token, 615u);
  EXPECT_STREQ(s->font, "Courier New");
  EXPECT_EQ(s->weight, 100);
  EXPECT_EQ(s->charset, 1);
  EXPECT_EQ(s->magic, 16960u);
  EXPECT_EQ(s->box_h, 10);
}

// The probe counts its resets in a crew variable that outlives the restart. Five ticks giving 1
// shows that the reset does not come with each draw, and a restart that reset again would give 2.
TEST(ServiceCycle, ResetOnceAtFirstDrawAndNotAfterARestart) {
  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  EXPECT_EQ(h.crew("proberesets"), 0);
  h.run(5);
  EXPECT_EQ(h.crew("proberesets"), 1);
  h.restart("probe");
  h.run(5);
  EXPECT_EQ(h.crew("proberesets"), 1) << "killed and started again without unloading";
}

TEST(ServiceCycle, DrawnOnlyWhileItsPanelWindowIsShown) {
  // A gauge that no window of the configuration holds is never drawn.
  host::Host bare{testing_support::options()};
  bare.load(testing_support::test_gauge("probe"));
  bare.run(5);
  EXPECT_EQ(bare.crew("proberesets"), 0);

  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  // The window is shown from the start, so it has to be closed before the first tick; one tick
  // earlier the probe would already have been drawn and reset.
  h.key_event(0x103CC, kProbeWindow);
  h.run(5);
  EXPECT_EQ(h.crew("proberesets"), 0) << "its window is closed";
  h.key_event(0x103CB, kProbeWindow);
  h.run(1);
  EXPECT_EQ(h.crew("proberesets"), 1);
}

// Element 3 starts hidden and has to unhide itself, which it can do only if its callback still
// runs while it is hidden. A frame that skipped hidden elements would leave it hidden after the
// dial event.
TEST(ServiceCycle, HiddenElementsStillRunAndCanShowThemselvesAgain) {
  host::Host h{probe_options()};
  auto &g = h.load(testing_support::test_gauge("probe"));
  h.run(1);
  EXPECT_TRUE(g.hidden(2));
  EXPECT_TRUE(g.hidden(3));
  h.key_event(0x10311, 0);
  h.run(1);
  EXPECT_FALSE(g.hidden(3));
  EXPECT_EQ(g.text(3), "DIAL 10");
  EXPECT_EQ(g.text(2), "10") << "a hidden logic element writes its own token value";
  h.key_event(0x10312, 0);
  h.run(1);
  EXPECT_TRUE(g.hidden(3));
}

TEST(ServiceCycle, OverlayFollowsLightsOnOnlyAtOne) {
  host::Host h{probe_options()};
  auto &g = h.load(testing_support::test_gauge("probe"));
  // The values 2 and -1 tell a test for exactly one from a test for nonzero or positive. The final
  // 1 checks that the overlay comes back after being hidden.
  for (int lights : {1, 0, 2, -1, 1}) {
    h.set_crew("lightson", lights);
    h.run(1);
    EXPECT_EQ(g.hidden(1), lights != 1) << lights;
    EXPECT_EQ(g.lit(1), lights == 1) << lights;
    EXPECT_EQ(g.slider(1)->x_value, 0.0);
    EXPECT_EQ(g.slider(1)->y_value, 0.0);
  }
}

// The reference count is followed through one life: 1 after loading, still 1 after three ticks, 0
// after the restart, 1 again after the next tick. A count of 2 would mean that pre-update loads a
// library that is already there.
TEST(SoundBinding, LoadsOnceAndFindsTheLibraryAgainAfterPreKill) {
  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  EXPECT_EQ(h.sound_library_refs(), 1);
  h.run(3);
  EXPECT_EQ(h.sound_library_refs(), 1) << "pre-update finds the loaded module by name";
  h.restart("probe");  // pre-kill releases once; pre-initialize keeps the stored handle
  EXPECT_EQ(h.sound_library_refs(), 0);
  h.run(1);  // pre-update finds nothing and loads it again
  EXPECT_EQ(h.sound_library_refs(), 1);
  // A sound is played last to show that the functions were bound again along with the library, not
  // just that the count recovered.
  h.set_crew("probecmd", 5);
  h.run(1);
  EXPECT_EQ(h.journal().sounds("probe").size(), 1u);
}

// The library calls a gauge made since the journal was last cleared, in order.
std::vector<std::string> binding_calls(host::Host &h) {
  // Reading also empties the whole journal, so each call returns what happened since the one
  // before. A caller that needs other journal entries must read them first.
  std::vector<std::string> out;
  for (const auto &e : h.journal().where([](const host::Entry &e) {
         return e.kind == Kind::Note && e.name == "binding" && e.actor == "probe";
       }))
    out.push_back(e.text);
  h.journal().clear();
  return out;
}

TEST(SoundBinding, FunctionsAreLookedUpByNameInTheirOrderAtEachMoment) {
  const std::vector<std::string> all = {
      "GetProcAddress GaugePlaySound",       "GetProcAddress GaugeStopSound",
      "GetProcAddress TerminateSounds",      "GetProcAddress PlaySoundGroup",
      "GetProcAddress DeleteSoundGroup",     "GetProcAddress AddSoundToGroup",
      "GetProcAddress Playing_Sound_Status", "GetProcAddress Set_sound_status_zero"};
  // The head is taken by value, so appending to it leaves the caller's list alone and the calls
  // can be nested.
  auto with = [](std::vector<std::string> head, const std::vector<std::string> &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  auto o = probe_options();
  // The library calls are compared as notes in the journal, so tracing has to be switched on
  // before the host is built and the gauge loaded.
  o.trace_sound_binding = true;
  host::Host h{o};
  h.load(testing_support::test_gauge("probe"));
  EXPECT_EQ(binding_calls(h), with({"LoadLibraryA GaugeSound"}, all)) << "pre-initialize";
  h.run(1);
  EXPECT_EQ(binding_calls(h), with({"GetModuleHandleA GaugeSound"}, all)) << "pre-update";
  h.restart("probe");
  // Thirteen calls are expected from one restart: the handle lookup, three functions and the
  // release from pre-kill, then all eight functions from pre-initialize. No LoadLibraryA appears
  // among them, which is why the next tick finds the module gone.
  EXPECT_EQ(binding_calls(h),
            with(with({"GetModuleHandleA GaugeSound"},
                      {all[0], all[1], all[2], "FreeLibrary GaugeSound"}),
                 all))
      << "pre-kill looks up three and releases once; pre-initialize keeps the stored handle";
  h.run(1);
  EXPECT_EQ(binding_calls(h),
            with({"GetModuleHandleA GaugeSound", "LoadLibraryA GaugeSound"}, all))
      << "pre-update finds nothing loaded and loads it by name";
}

TEST(SoundBinding, AMissingLibraryOrFunctionIsNeverCalled) {
  auto o = probe_options();
  o.sound_library = false;
  host::Host h{o};
  h.load(testing_support::test_gauge("probe"));
  h.set_crew("probecmd", 5);
  // Two ticks are run because the busy value lags the command by one tick; a single tick would
  // pass without the status having been read after the sound command.
  h.run(2);
  EXPECT_TRUE(h.journal().sounds().empty());

  auto o2 = probe_options();
  // One play function and the status function are taken away while the library itself loads, so
  // each pointer has to be checked separately. Command 6 goes through the group functions, which
  // are still present.
  o2.missing_sound_functions = {"GaugePlaySound", "Playing_Sound_Status"};
  host::Host h2{o2};
  h2.load(testing_support::test_gauge("probe"));
  h2.set_crew("probecmd", 5);
  h2.run(2);
  h2.set_crew("probecmd", 6);
  h2.run(2);
  EXPECT_TRUE(h2.journal().first(Kind::GroupPlay)) << "the other functions still work";
  EXPECT_EQ(h2.crew("probebusy"), 0) << "no status function: never busy";
}

TEST(SoundBinding, BusyValueIsTheStatusReadAtPreUpdate) {
  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  h.set_crew("probecmd", 5);
  h.run(1);  // started during this pre-update, after the status was read
  EXPECT_EQ(h.crew("probebusy"), 0);
  h.run(1);
  EXPECT_EQ(h.crew("probebusy"), 1);
  h.set_crew("probecmd", 7);  // Set_sound_status_zero
  // The first tick carries out the command and the second reads the status again, the same delay
  // as when the sound started.
  h.run(2);
  EXPECT_EQ(h.crew("probebusy"), 0);
}

TEST(ServiceTable, KeyEventValuesAreSigned) {
  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  h.set_crew("probecmd", 8);
  h.run(1);
  auto keys = h.journal().key_events("probe");
  ASSERT_EQ(keys.size(), 1u);
  // An unsigned reading of the same 32 bits would give 4294965296 instead of -2000.
  EXPECT_EQ(keys[0], std::make_pair(0x1009Eu, -2000));
}

// The long parameter of a click as the frame must compute it: single-precision ratios, then
// W / (px * B) * (px * A) in extended precision, truncated.
int32_t expected_lparam(int w, int h, float a, float b, float c, float d, const host::Screen &s) {
  // The volatile store forces the ratio down to a real float. Without it the compiler could keep
  // extra precision in a register, and the rounding that the click depends on would be lost.
  volatile float px = static_cast<float>(s.width_px) / static_cast<float>(s.width_mm);
  volatile float py = static_cast<float>(s.height_px) / static_cast<float>(s.height_mm);
  // The two px factors must not be cancelled, although they would be on paper: each product is
  // rounded, so the quotient can fall just under a whole number and lose a pixel when truncated.
  long double fx = static_cast<long double>(w) / (static_cast<long double>(px) * b) *
                   (static_cast<long double>(px) * a);
  long double fy = static_cast<long double>(h) / (static_cast<long double>(py) * d) *
                   (static_cast<long double>(py) * c);
  auto x = static_cast<int32_t>(fx);
  auto y = static_cast<int32_t>(fy);
  // The mask keeps x out of the upper half. For the width of 70000, x is 70000 * 781 / 782 =
  // 69910, which leaves 4374 in the low word; for a negative x the sign bits would otherwise
  // overwrite y. Shifting y as unsigned avoids overflowing a signed value.
  return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
}

// The point to click is w * a / b across and h * c / d down, so b and d must not be zero. The
// title finds the window in the host while the number selects it in the probe, so the two must
// name the same window.
struct ClickCase {
  const char *title;
  int window;  // probe's window number
  int w, h;    // window size
  bool docked;
  int a, b, c, d;
  int button;
};

class RemoteClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(RemoteClick, PostsPressAndReleaseAtTheRelativePoint) {
  const ClickCase &k = GetParam();
  auto o = probe_options();
  o.screen = {1366, 768, 344, 194};  // px and py are not whole numbers
  host::Host h{o};
  h.load(testing_support::test_gauge("probe"));
  auto *pw = h.windows().by_title(k.title);
  ASSERT_NE(pw, nullptr);
  // The rectangle runs from left and top to right and bottom, hence the sums. The offset of 100,50
  // must not show in the result, since the expected point is worked out from the size alone.
  h.windows().move(k.title, {100, 50, 100 + k.w, 50 + k.h});
  h.windows().set_docked(k.title, k.docked);
  h.key_event(0x103CB, pw->spec.ident);
  for (auto [name, v] : {std::pair<const char *, int>{"probea", k.a}, {"probeb", k.b},
                         {"probec", k.c}, {"probed", k.d}, {"probebtn", k.button},
                         {"probewin", k.window}, {"probecmd", 1}})
    h.set_crew(name, v);
  h.run(1);
  auto posts = h.journal().of(Kind::Post);
  ASSERT_EQ(posts.size(), 2u);
  int32_t lp = expected_lparam(k.w, k.h, k.a, k.b, k.c, k.d, o.screen);
  // These are the Windows button-down messages, 0x0201 for left and 0x0204 for right; in both
  // cases the matching button-up message is the next number.
  uint32_t down = k.button == 1 ? 0x0204 : 0x0201;
  EXPECT_EQ(posts[0].a, down);
  EXPECT_EQ(posts[1].a, down + 1);
  for (const auto &p : posts) {
    EXPECT_EQ(p.name, k.title);
    EXPECT_EQ(p.b, 1) << "word parameter 1 for either button";
    EXPECT_EQ(static_cast<int32_t>(p.c), lp);
    EXPECT_EQ(p.tick, posts[0].tick);
  }
}

// Most sizes are a pixel off their divisor or a doubled window, so the results are fractions that
// must be truncated: 1599 * 1022 / 1600 is 1021.36 and gives 1021. The last two rows push x past
// 16 bits and below zero.
INSTANTIATE_TEST_SUITE_P(
    Windows, RemoteClick,
    ::testing::Values(ClickCase{"Tarvox Gear Panel", 3, 57, 115, true, 14, 57, 65, 115, 0},
                      ClickCase{"Tarvox Gear Panel", 3, 113, 229, false, 14, 57, 65, 115, 0},
                      ClickCase{"Overhead", 0, 1599, 1199, true, 1022, 1600, 931, 1200, 0},
                      ClickCase{"Tarvox Throttles", 4, 561, 433, false, 392, 560, 392, 432, 1},
                      ClickCase{"Tarvox FO EFIS", 5, 321, 237, true, 270, 320, 62, 236, 1},
                      ClickCase{"Tarvox Radio Panel", 2, 70000, 760, true, 781, 782, 10, 760, 0},
                      ClickCase{"Tarvox Radio Panel", 2, 782, 760, true, -30, 782, 10, 760, 0}),
    [](const ::testing::TestParamInfo<ClickCase> &info) {
      std::string n = info.param.title;
      // GoogleTest does not accept spaces in parameter names. The index added at the end keeps
      // names unique, since the two radio panel rows share both title and docking.
      for (auto &c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n + (info.param.docked ? "_docked_" : "_undocked_") + std::to_string(info.index);
    });

TEST(RemoteClickArithmetic, OrderOfOperationsCanCostAPixel) {
  // 1024 px over 270 mm: px is rounded to single precision, and 270 * 392 / 560 = 189 lands
  // on 188 the way the click computes it.
  auto o = probe_options();
  o.screen = {1024, 768, 270, 203};
  host::Host h{o};
  h.load(testing_support::test_gauge("probe"));
  h.windows().move("Tarvox Throttles", {0, 0, 270, 432});
  h.key_event(0x103CB, 37000);
  for (auto [name, v] : {std::pair<const char *, int>{"probea", 392}, {"probeb", 560},
                         {"probec", 392}, {"probed", 432}, {"probewin", 4}, {"probecmd", 1}})
    h.set_crew(name, v);
  h.run(1);
  auto posts = h.journal().of(Kind::Post);
  ASSERT_EQ(posts.size(), 2u);
  // The numbers are written out instead of taken from expected_lparam, so a mistake shared by the
  // helper and the frame would show here. Down the window, 432 * 392 / 432 comes out whole at 392,
  // so the loss is seen across it alone.
  EXPECT_EQ(posts[0].c & 0xFFFF, 188);
  EXPECT_EQ(posts[0].c >> 16, 392);
}

TEST(RemoteClick, NothingIsPostedWhenTheWindowIsClosedOrUnknown) {
  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  // Window 3 exists but is never opened here, and 9 is the unknown number. Both divisors are set
  // to nonzero values so that the missing posts are due to the window and not to an empty ratio.
  for (int win : {3, 9}) {
    h.set_crew("probewin", win);
    h.set_crew("probeb", 57);
    h.set_crew("probed", 115);
    h.set_crew("probecmd", 1);
    h.run(1);
  }
  EXPECT_TRUE(h.journal().of(Kind::Post).empty());
}

TEST(SendKeys, DownInOrderThenUpInReverseWithinOneTick) {
  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  h.set_crew("probecmd", 2);
  h.run(1);
  h.set_crew("probecmd", 3);
  h.run(1);
  auto keys = h.journal().of(Kind::Keystroke);
  // Each row holds the virtual key, the flags (2 is key up) and the tick. Command 2 gives Tab,
  // Ctrl and A on tick 1, command 3 gives Shift and V on tick 2. Releasing in reverse keeps the
  // modifiers down until the letter is up.
  const int64_t expected[][3] = {{0x09, 0, 1}, {0x11, 0, 1}, {'A', 0, 1}, {'A', 2, 1},
                                 {0x11, 2, 1}, {0x09, 2, 1}, {0x10, 0, 2}, {'V', 0, 2},
                                 {'V', 2, 2},  {0x10, 2, 2}};
  ASSERT_EQ(keys.size(), 10u);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].a, expected[i][0]) << i;
    EXPECT_EQ(keys[i].b, expected[i][1]) << i;
    EXPECT_EQ(keys[i].tick, expected[i][2]) << i;
    EXPECT_EQ(keys[i].c, 0) << "scan code 0, " << i;
  }
}

TEST(TimedAction, OpensClicksAndClosesOnItsSchedule) {
  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  h.run(1);  // the first draw resets the state cells
  h.set_crew("probecmd", 4);
  h.run(1);  // triggered on tick 2 and counted from it
  h.set_crew("probecmd", 4);  // triggered again while running: no restart
  h.run(100);
  auto open = h.journal().first(Kind::WindowOpen);
  auto close = h.journal().first(Kind::WindowClose);
  auto posts = h.journal().of(Kind::Post);
  ASSERT_TRUE(open && close);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(open->a, 32000);
  // The trigger falls on tick 2, so the window opens at 2 + 40, is clicked at 2 + 60 and closes at
  // 2 + 80. A restart by the second trigger would move these ticks, and a queued one would add a
  // second opening.
  EXPECT_EQ(open->tick, 42);
  EXPECT_EQ(posts[0].tick, 62);
  EXPECT_EQ(posts[0].name, "Tarvox Gear Panel");
  EXPECT_EQ(close->tick, 82);
  EXPECT_EQ(h.journal().of(Kind::WindowOpen).size(), 1u);
}

TEST(TimedAction, AWindowThatCannotBeFoundStillOpensClosesAndEnds) {
  // Ident 32000 opens a window under another title: the click finds nothing and posts nothing,
  // and the action goes on to close the window and end.
  auto o = probe_options();
  // This configuration replaces the built-in one, so no window has the title the click looks for.
  // The probe's own window must still be listed and visible, or the probe would not be drawn.
  o.panel_cfg = "[Window Titles]\nWindow00=Some Other Panel\nWindow01=Tarvox Probe\n"
                "[Window00]\nident=32000\nwindow_size=57,115\n"
                "[Window01]\nident=99000\nvisible=1\ngauge00=probe!probe\n";
  host::Host h{o};
  h.load(testing_support::test_gauge("probe"));
  h.run(1);
  h.set_crew("probecmd", 4);
  h.run(100);
  auto open = h.journal().first(Kind::WindowOpen);
  auto close = h.journal().first(Kind::WindowClose);
  ASSERT_TRUE(open && close);
  EXPECT_EQ(open->tick, 42);
  EXPECT_EQ(close->tick, 82);
  EXPECT_TRUE(h.journal().of(Kind::Post).empty());
  h.set_crew("probecmd", 4);  // ended: a new trigger starts from the beginning
  h.run(50);
  EXPECT_EQ(h.journal().of(Kind::WindowOpen).size(), 2u);
  // The host stands at tick 101 after 1 + 100 ticks, so the new trigger falls on tick 102 and the
  // window opens 40 ticks later, at 142.
  EXPECT_EQ(h.journal().last(Kind::WindowOpen)->tick, 101 + 41);
}

// The text writer leaves a box alone when the same number in the same way is already there;
// any other way of writing in between must show, and the same number again after it too.
TEST(TextWriter, ABoxShowsEveryChangeOfNumberOrWay) {
  host::Host h{probe_options()};
  h.load(testing_support::test_gauge("probe"));
  auto &g = h.gauge("probe");
  // Ways 0 and 4 write the same text, and way 2 writes a fixed text whatever the number. A writer
  // that remembered the number alone would leave "<---" standing when way 0 returns with the same
  // 5.
  struct Step {
    int way, number;
    const char *shows;
  } steps[] = {
      {0, 5, "5"},   {0, 5, "5"},     {1, 5, "FL5"}, {0, 5, "5"},   {2, 5, "<---"}, {0, 5, "5"},
      {3, 5, "n5"},  {3, 6, "n6"},    {0, 6, "6"},   {4, 6, "6"},   {4, 7, "7"},    {0, 7, "7"},
      {1, 7, "FL7"}, {1, 7, "FL7"},   {2, 7, "<---"}, {2, 7, "<---"}, {1, 7, "FL7"},
      {0, 7, "7"},   {3, 7, "n7"},    {0, 7, "7"},   {4, 7, "7"},   {3, 7, "n7"},   {4, 7, "7"},
  };
  int i = 0;
  // One host serves the whole table because each step is judged against what the step before left
  // in the box; reordering the rows changes what they test.
  for (const auto &s : steps) {
    h.set_crew("probec", s.way);
    h.set_crew("probed", s.number);
    h.run(1);
    EXPECT_EQ(g.text(4), s.shows) << "step " << i;
    ++i;
  }
}

}  // namespace
