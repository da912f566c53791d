// The emulated host's own behaviour: loading, panel configuration, profile reader, sound
// timing and groups, click dispatch and the journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "host/profile.h"
#include "tests/support/harness.h"

namespace {

using host::Kind;
using testing_support::options;
using testing_support::temp_dir;
using testing_support::write_file;

// Load errors name the file and load nothing half-way.
TEST(Loader, RejectsWhatIsNoPlugIn) {
  // The files made here are wrong in one way each, so every refusal can be traced to its own check
  // by the words in the error.
  std::string dir = temp_dir();
  write_file(dir + "/text.gau", "this is not a library at all, just text");
  // ELF headers of the other word size, and of this word size for another machine (ARM).
  constexpr bool wide = sizeof(void *) == 8;
  // Builds a 64-byte header: 4 magic bytes, the class, 2 and 9 more bytes to fill the 16 of
  // identification, 2 for the type, 1 for the machine and 45 zeros. The first of those zeros is
  // the high byte of the machine number.
  auto elf = [](char cls, char machine) {
    // The literal is split because E is a hex digit and would otherwise be read as part of the \x
    // escape.
    std::string h("\x7f" "ELF", 4);
    h += cls;
    h += std::string("\x01\x01", 2) + std::string(9, '\0');  // rest of the identification
    // The length is given because the second byte is zero and would end a plain C string early.
    h += std::string("\x03\x00", 2);                               // a shared object
    h += machine;
    h += std::string(45, '\0');
    return h;
  };
  // Class 1 is 32-bit and 2 is 64-bit; machine 3 is x86 and 62 is x86-64. A 64-bit build therefore
  // gets a proper 32-bit x86 header, and the other way round.
  write_file(dir + "/other_size.gau", elf(wide ? 1 : 2, wide ? 3 : 62));
  // The class is the host's own here, so the word size passes and the refusal has to come from the
  // machine number.
  write_file(dir + "/arm.gau", elf(wide ? 2 : 1, 40));
  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {dir + "/missing.gau", "no such plug-in file"},
      {dir + "/text.gau", "not an ELF"},
      {dir + "/other_size.gau", wide ? "not a 64-bit plug-in (ELF class 1)"
                                     : "not a 32-bit plug-in (ELF class 2)"},
      {dir + "/arm.gau", "plug-in (ELF machine 40)"},
      {std::string(TARVOX_BINARY_DIR) + "/lib/libtarvoxhost.so", "does not export Linkage"},
      {testing_support::test_gauge("noimport"), "does not export ImportTable"},
  };
  // One host takes all the failing loads in turn, so anything a refused library left behind would
  // still be there for the checks after the loop.
  host::Host h{options()};
  for (const auto &c : cases) {
    try {
      h.load(c.path);
      // Reached only when the load did not throw. It does not end the test, so the remaining cases
      // still run.
      ADD_FAILURE() << c.path << " loaded";
    } catch (const host::LoadError &e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(h.gauges().empty());
  // A refused library must not leave a reference on the sound library, or the count would never
  // come back to zero.
  EXPECT_EQ(h.sound_library_refs(), 0);
}

// Shows the binding by its effect: the cell is cleared through the host's pointer, the gauge is
// clicked, and the 1 read back can only have been written by the plug-in into that same cell.
TEST(Loader, ServiceTableIsFilledBeforePreInitialize) {
  host::Host h{options()};
  auto &g = h.load("oxytest");
  // The crew variables were bound through it at pre-initialize.
  *h.crew_cell("oxygentested") = 0;
  // Key 0x103CB opens the window whose ident is the value, here the one of the oxygen test panel.
  h.key_event(0x103CB, 25000);
  h.run(2);
  h.tap_spot("oxytest", 1);
  EXPECT_EQ(h.crew("oxygentested"), 1);
  EXPECT_EQ(g.name(), "oxytest");
  EXPECT_THROW(h.load("oxytest"), host::LoadError) << "one gauge of a name at a time";
}

TEST(Loader, EveryCrewVariableExistsBeforeTheFirstBind) {
  // The whole catalogue, written out here rather than taken from the frame's list.
  const char *const catalogue[] = {
      "v1", "vr", "v2", "epr", "takeoffpower", "tp", "toflap", "topacks", "tothrust",
      "assumedtemp", "total_weight", "visib", "rwy", "rwypos", "transalt", "translevel",
      "cruisealt", "tdze", "padest", "callsign", "flttime", "timeremain", "startstate",
      "autostart", "apustart", "fohdgsel", "pushbackcall", "fapa", "fotakeoff", "region", "nai",
      "apptype", "da", "dhradar", "landingflap", "contam", "autob", "selca", "checklist", "mode",
      "lightson", "pinned", "pinvc", "showpm", "oxygentested", "naiflight", "waiflight",
      "groundside", "sick", "sglass", "intercom", "radio", "faproblem", "acarsmsg", "bird", "pfa",
      "desnum", "xfclosed", "flightfuel", "tgtpitch", "lighton"};
  host::Host h{options()};
  // Both lists are sorted because only the contents matter, not the order. An extra, lacking or
  // doubled name still makes the vectors differ.
  auto names = h.crew_names();
  std::sort(names.begin(), names.end());
  std::vector<std::string> want(std::begin(catalogue), std::end(catalogue));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want) << "exactly the catalogue, before any plug-in loads";
  for (const char *name : catalogue) EXPECT_EQ(h.crew(name), 0) << name;
}

// The second window names a plug-in that does not exist. Loading the panel must not throw for it:
// the good gauge stays loaded and the failure is left as a note in the journal.
TEST(Loader, LoadPanelLoadsTheGaugesTheConfigurationNames) {
  auto o = options();
  o.panel_cfg =
      "[Window Titles]\nWindow00=Box\nWindow01=Nothing\n"
      "[Window00]\nident=25000\nvisible=1\ngauge00=oxytest!oxytest, 0,0,412,323\n"
      "[Window01]\nident=1\ngauge00=nosuchplugin!nosuch, 0,0\n";
  host::Host h{o};
  h.load_panel();
  ASSERT_EQ(h.gauges().size(), 1u);
  EXPECT_TRUE(h.journal().first(Kind::Note, "panel"));
}

TEST(PanelConfig, ReadsWindowsTitlesAndGauges) {
  // The text mixes cases in section and key names, pads the title with blanks and uses both
  // comment styles, and the reader has to cope with all of them. The second gauge has no
  // rectangle, which is allowed.
  auto c = host::parse_panel_config(
      "// comment\n[Window Titles]\nwindow00 = Tarvox Gear Panel \n; also a comment\n"
      "[WINDOW00]\nIdent=32000\nwindow_pos=0.5, 0.25\nwindow_size=57,115\nvisible=1\n"
      "undocked=1\nsize_mm=57\ngauge00=gear!gear, 1,2,3,4\ngauge01=a!b\n");
  ASSERT_EQ(c.windows.size(), 1u);
  const auto &w = c.windows[0];
  EXPECT_EQ(w.title, "Tarvox Gear Panel");
  EXPECT_EQ(w.ident, 32000);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.undocked);
  ASSERT_EQ(w.gauges.size(), 2u);
  EXPECT_EQ(w.gauges[0].module, "gear");
  EXPECT_EQ(w.gauges[0].h, 4);
  // On a 1600 by 1200 screen the position 0.5, 0.25 becomes 800, 300, while the size 57,115 is
  // taken as it stands.
  host::Windows wins(c, 1600, 1200);
  EXPECT_EQ(wins.panels()[0].rect.left, 800) << "positions at or below 1 are screen fractions";
  EXPECT_EQ(wins.panels()[0].rect.top, 300);
  EXPECT_EQ(wins.panels()[0].rect.width(), 57) << "sizes above 1 are pixels";
}

TEST(PanelConfig, MalformedLinesAreReportedWithTheirNumber) {
  struct Case {
    const char *text;
    const char *says;
  } cases[] = {
      {"[Window00]\nident=abc\n", "panel.cfg:2: ident is not a number"},
      {"[Window00\n", "panel.cfg:1: section header"},
      {"[Window00]\n\njust words\n", "panel.cfg:3: expected key=value"},
      {"ident=4\n", "panel.cfg:1: key outside any section"},
      {"[Window00]\ngauge00=nobang, 1,2\n", "panel.cfg:2: gauge line"},
      {"[Window00]\nwindow_pos=5\n", "panel.cfg:2: window_pos"},
      // Numbers strtod reads but an int or a screen cannot hold.
      {"[Window00]\nident=2350023500\n", "panel.cfg:2: ident is not a number"},
      {"[Window00]\nwindow_pos=nan,0.5\n", "panel.cfg:2: window_pos"},
      {"[Window00]\nwindow_size=1,inf\n", "panel.cfg:2: window_size"},
      {"[Window00]\ngauge00=a!b, 1e12,0\n", "panel.cfg:2: gauge line"},
  };
  for (const auto &c : cases) {
    try {
      host::parse_panel_config(c.text);
      ADD_FAILURE() << c.text;
    } catch (const host::PanelConfigError &e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // An unreadable file raises the same exception type as a malformed one, so a caller needs one
  // handler for both.
  EXPECT_THROW(host::read_panel_config("/nonexistent/panel.cfg"), host::PanelConfigError);
}

// Titles and idents are both checked because both are used to reach windows: FindWindowExA looks
// them up by title, and the open and close keys carry the ident.
TEST(PanelConfig, BuiltInConfigurationHasEveryWindowTheCrewUses) {
  auto c = host::parse_panel_config(host::builtin_panel_config());
  const std::pair<const char *, int> aircraft[] = {
      {"Overhead", 24},           {"Tarvox Overhead", 23500}, {"Tarvox Radio Panel", 31500},
      {"Tarvox Gear Panel", 32000}, {"Tarvox Throttles", 37000}, {"Tarvox FO EFIS", 47000}};
  for (auto [title, ident] : aircraft) {
    auto *w = c.by_title(title);
    // Fatal on purpose, since the next line dereferences the pointer.
    ASSERT_NE(w, nullptr) << title;
    EXPECT_EQ(w->ident, ident);
  }
  for (int ident : {22000, 23000, 25000, 26000, 28000, 29000, 48000, 31000, 36000, 40000, 44000, 45000, 46000, 51000, 55000,
                    33000, 34000, 35000, 38000, 39000, 41000, 53000})
    EXPECT_NE(c.by_ident(ident), nullptr) << ident;
}

TEST(Windows, DockedInTheMainWindowOrFloatingInAFrameOfItsOwn) {
  host::Host h{options()};
  auto &w = h.windows();
  // The main window is there before any panel has been opened; docked panels are looked up as its
  // children.
  EXPECT_EQ(FindWindowA("FS98MAIN", nullptr) != nullptr, true);
  EXPECT_EQ(FindWindowExA(FindWindowA("FS98MAIN", nullptr), nullptr, nullptr, "Tarvox Gear Panel"),
            nullptr)
      << "a closed window cannot be found";
  h.key_event(0x103CB, 32000);
  HWND docked =
      FindWindowExA(FindWindowA("FS98MAIN", nullptr), nullptr, nullptr, "Tarvox Gear Panel");
  ASSERT_NE(docked, nullptr);
  EXPECT_EQ(FindWindowA("FS98FLOAT", "Tarvox Gear Panel"), nullptr);
  // Undocking moves the open panel out of the main window into a frame with the same title, and
  // the panel becomes a child inside that frame.
  w.set_docked("Tarvox Gear Panel", false);
  HWND frame = FindWindowA("FS98FLOAT", "Tarvox Gear Panel");
  ASSERT_NE(frame, nullptr);
  HWND child = FindWindowExA(frame, nullptr, "FS98CHILD", "Tarvox Gear Panel");
  ASSERT_NE(child, nullptr);
  RECT outer, inner;
  GetWindowRect(frame, &outer);
  GetWindowRect(child, &inner);
  // The panel keeps its configured width of 57 when it floats; the frame is wider by its borders.
  EXPECT_EQ(inner.right - inner.left, 57);
  EXPECT_GT(outer.right - outer.left, 57);
  // Opening an open window and closing a closed one change nothing and journal no window.
  h.key_event(0x103CB, 32000);
  // The first close takes effect and the second finds the window closed. With the two opens that
  // makes four key events but one open and one close; undocking adds neither.
  h.key_event(0x103CC, 32000);
  h.key_event(0x103CC, 32000);
  EXPECT_EQ(h.journal().of(Kind::WindowOpen).size(), 1u);
  EXPECT_EQ(h.journal().of(Kind::WindowClose).size(), 1u);
  EXPECT_EQ(h.journal().of(Kind::KeyEvent).size(), 4u);
}

TEST(Seam, ScreenMetricsAndCurrentDirectory) {
  auto o = options();
  // Width and height in pixels, then in millimetres, as the device queries below read them back.
  o.screen = {1366, 768, 344, 194};
  o.windows_cwd = "C:\\FS9";
  host::Host h{o};
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 344);
  EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 194);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1366);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
  ReleaseDC(nullptr, dc);
  char buf[16];
  // On success the result leaves out the terminating zero: C:\FS9 is 6 characters. When the buffer
  // is too small the result counts it, hence 7 below.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 6u);
  EXPECT_STREQ(buf, "C:\\FS9");
  char tiny[4] = "xyz";
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), 7u) << "too small: the size needed";
  EXPECT_STREQ(tiny, "xyz") << "and nothing written";
}

// The wanted key also stands in another section and in a comment line, so a reader that ignored
// either would return the wrong text. Matching ignores case, and surrounding blanks and one pair
// of quotes are dropped.
TEST(Profile, WindowsReaderRules) {
  const std::string ini =
      "[Other]\nDEP=NO\n"
      "[ Tarvox Data ]\n  dep  =  \"EGLL 27L\"  \nCallSign= 'SPEEDBIRD' \nEmpty=\n"
      "; DEP=commented\nlong=" + std::string(150, 'x') + "\n";
  struct Case {
    const char *section, *key, *fallback;
    uint32_t size;
    const char *want;
  } cases[] = {
      {"tarvox data", "DEP", "", 100, "EGLL 27L"},
      {"TARVOX DATA", "callsign", "", 100, "SPEEDBIRD"},
      {"Tarvox Data", "Empty", "def", 100, ""},
      {"Tarvox Data", "missing", "fallback  ", 100, "fallback"},
      {"No Section", "DEP", "none", 100, "none"},
      {"Tarvox Data", "DEP", "", 5, "EGLL"},
      {"Tarvox Data", "long", "", 100, nullptr},
  };
  for (const auto &c : cases) {
    char out[128];
    // The filler makes an overrun visible: out[size] must still be # afterwards. The largest size
    // is 100, so that index stays inside the 128 bytes.
    std::memset(out, '#', sizeof out);
    uint32_t n = host::profile_string(ini, c.section, c.key, c.fallback, out, c.size);
    if (c.want) {
      EXPECT_STREQ(out, c.want) << c.key;
      // The count leaves out the terminating zero. With a size of 5, four characters fit, EGLL,
      // and the result is 4.
      EXPECT_EQ(n, std::strlen(c.want));
    } else {
      // The 150-character value is cut to 99 characters and a zero, and the result is size minus
      // one, as the Windows call reports truncation.
      EXPECT_EQ(n, c.size - 1);
      EXPECT_EQ(std::strlen(out), c.size - 1);
    }
    EXPECT_EQ(out[c.size], '#') << "nothing written past the buffer";
  }
}

TEST(Profile, FilesAreFoundUnderTheSimulatorFolderWithoutCase) {
  auto o = options();
  // This Windows folder stands for the host's simulator folder, so a path below C:\FS9 is looked
  // for under sim_root, whatever the case of its parts.
  o.windows_cwd = "C:\\FS9";
  write_file(o.sim_root + "/Tarvox/Zentra 747 Edition/tarvox747.ini",
             "[Tarvox Data]\nDEP=KSFO\n");
  host::Host h{o};
  char out[32];
  GetPrivateProfileStringA("Tarvox Data", "DEP", "", out, sizeof out,
                           "C:\\FS9\\TARVOX\\zentra 747 edition\\tarvox747.ini");
  EXPECT_STREQ(out, "KSFO");
  // A path that climbs out of the folder behaves like a missing file: the caller gets its default
  // and no error.
  GetPrivateProfileStringA("Tarvox Data", "DEP", "none", out, sizeof out,
                           "C:\\FS9\\..\\etc\\passwd");
  EXPECT_STREQ(out, "none") << "never outside the simulator folder";
  GetPrivateProfileStringA("Tarvox Data", "DEP", "none", out, sizeof out, "D:\\other.ini");
  EXPECT_STREQ(out, "none");
}

// A PCM wave file of the given length.
void write_wav(const std::string &path, double seconds) {
  const uint32_t rate = 8000;
  // Half a second at 8000 frames a second gives 4000 frames, two bytes each.
  uint32_t frames = static_cast<uint32_t>(seconds * rate);
  std::string d;
  // Copies the number as it lies in memory, which matches the little-endian order of RIFF on a
  // little-endian machine.
  auto u32 = [&](uint32_t v) { d.append(reinterpret_cast<const char *>(&v), 4); };
  auto u16 = [&](uint16_t v) { d.append(reinterpret_cast<const char *>(&v), 2); };
  d += "RIFF";
  // The RIFF size covers what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
  // data header, and the samples. For 4000 frames that is 36 + 8000.
  u32(36 + frames * 2);
  d += "WAVEfmt ";
  u32(16);
  // Format 1 is PCM; the next field is the channel count, also 1.
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  d += "data";
  u32(frames * 2);
  d.append(frames * 2, '\0');
  write_file(path, d);
}

TEST(Sounds, AVoiceLastsAsLongAsItsFileOrTheDefault) {
  auto o = options();
  write_wav(o.sim_root + "/sound/tarvox/747/misc/half.wav", 0.5);
  write_file(o.sim_root + "/sound/tarvox/747/misc/broken.wav", "not a wave");
  host::Host h{o};
  auto &s = h.sounds();
  // The host runs 18 ticks a second, so 0.5 seconds is 9 ticks. A file that is missing or cannot
  // be read counts as 27 ticks, a second and a half.
  EXPECT_EQ(s.duration_ticks("sound\\tarvox\\747\\misc\\half.wav"), 9);
  EXPECT_EQ(s.duration_ticks("sound\\tarvox\\747\\misc\\missing.wav"), 27);
  EXPECT_EQ(s.duration_ticks("sound\\tarvox\\747\\misc\\broken.wav"), 27);
  EXPECT_EQ(h.journal().of(Kind::Note).size(), 2u) << "each bad file noted once";

  s.play("sound\\tarvox\\747\\misc\\half.wav", "", 0);
  EXPECT_EQ(s.status(), 1);
  // The voice starts on tick 0 and is still busy after 8 ticks; the ninth ends it and writes the
  // end entry.
  h.run(8);
  EXPECT_EQ(s.status(), 1);
  h.run(1);
  EXPECT_EQ(s.status(), 0);
  auto end = h.journal().first(Kind::SoundEnd);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->tick, 9);
}

TEST(Sounds, AliasesLoopsGroupsAndStatus) {
  host::Host h{options()};
  auto &s = h.sounds();
  s.play("a.wav", "loop", 1);
  s.play("a.wav", "loop", 1);
  EXPECT_EQ(h.journal().of(Kind::SoundStart).size(), 1u) << "a playing alias is not restarted";
  // The file is missing, so one pass lasts 27 ticks; after 100 a voice that did not loop would be
  // long over.
  h.run(100);
  EXPECT_TRUE(s.is_playing("loop")) << "a loop plays until stopped";
  s.stop("loop");
  // Stopping an alias that no longer plays does nothing and journals nothing.
  s.stop("loop");
  EXPECT_EQ(h.journal().of(Kind::SoundStop).size(), 1u);
  EXPECT_EQ(s.status(), 0);

  s.add_to_group("one.wav", "grp");
  s.add_to_group("two.wav", "grp");
  s.play_group("grp");
  // Deleting the name leaves the queue already playing alone. The file added next goes into a new
  // group that is never played, so only two group sounds start.
  s.delete_group("grp");
  s.add_to_group("three.wav", "grp");
  // Two voices of 27 ticks take 54, so 60 ticks see both through. The second starts at 127, when
  // the first ends.
  h.run(60);
  auto started = h.journal().sounds();
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[1], "one.wav");
  EXPECT_EQ(started[2], "two.wav") << "the group plays on after it is deleted";
  auto second = h.journal().where([](const host::Entry &e) {
    return e.kind == Kind::SoundStart && e.text == "two.wav";
  });
  EXPECT_EQ(second[0].tick, 100 + 27) << "one after the other";

  s.play("x.wav", "", 0);
  // Clears the status while x.wav still has its 27 ticks to play, so the status is not simply a
  // measure of what is playing.
  s.status_zero();
  EXPECT_EQ(s.status(), 0);
  s.play("y.wav", "", 0);
  EXPECT_EQ(s.status(), 1) << "a new start makes the status busy again";
  s.terminate();
  EXPECT_TRUE(s.playing().empty());
}

// Spots are tried in order, and one that holds the point but lacks the event in its mask is passed
// over for the next.
TEST(Clicks, FirstSpotThatHoldsThePointAndTakesTheEvent) {
  host::Host h{options()};
  h.load(testing_support::test_gauge("probe"));
  // Spot 0 (0,0,10,10) takes press and release; spot 1 (0,0,20,20) steppers; spot 2 repeats.
  EXPECT_TRUE(h.click("probe", 5, 5, gauge::kLeftPress));
  EXPECT_EQ(h.journal().last(Kind::Click)->text, "spot 0");
  EXPECT_TRUE(h.click("probe", 5, 5, gauge::kRightPress));
  EXPECT_EQ(h.journal().last(Kind::Click)->text, "spot 1") << "spot 0 lacks the right button";
  EXPECT_TRUE(h.click("probe", 15, 15, gauge::kLeftPress));
  EXPECT_EQ(h.journal().last(Kind::Click)->text, "spot 1");
  // Spot 1 holds the point but its mask has no left release, and spot 0 ends at 10, so the click
  // finds no taker.
  EXPECT_FALSE(h.click("probe", 15, 15, gauge::kLeftRelease)) << "no spot there takes releases";
  EXPECT_FALSE(h.click("probe", 20, 20, gauge::kLeftPress)) << "boxes end before x + w";
}

// The counts are running totals: 1 press and 5 repeats make 6, a right press and 3 repeats make
// 10, and a single press without repeat makes 11. Releases add nothing, as neither repeating spot
// takes them.
TEST(Clicks, AHeldRepeatingButtonPressesOncePerCycle) {
  host::Host h{options()};
  h.load(testing_support::test_gauge("probe"));
  h.press("probe", 55, 55);
  h.run(5);
  h.release("probe", 55, 55);
  h.run(5);
  EXPECT_EQ(h.journal().of(Kind::Click).size(), 6u) << "the press, then one a cycle";
  h.right_press("probe", 15, 15);
  h.run(3);
  h.right_release("probe");
  h.run(3);
  EXPECT_EQ(h.journal().of(Kind::Click).size(), 10u);
  h.press("probe", 5, 5);  // no repeat in this spot's mask
  h.run(3);
  EXPECT_EQ(h.journal().of(Kind::Click).size(), 11u);
}

TEST(Journal, JsonLinesCarryTickKindActorAndValues) {
  host::Host h{options()};
  h.load(testing_support::test_gauge("probe"));
  // Command 8 makes the probe gauge send key 0x1009E with -2000 in its next update; the journal
  // writes the id in decimal, 65694, and tick 1 as 1/18 of a second.
  h.set_crew("probecmd", 8);
  h.run(1);
  std::ostringstream out;
  h.journal().write_jsonl(out);
  std::string text = out.str();
  EXPECT_NE(text.find(R"({"tick":1,"time":0.0555556,"kind":"key_event","actor":"probe","id":65694,"value":-2000})"),
            std::string::npos)
      << text;
  host::Journal j;
  // A note has no id or value, and its line leaves those fields out. The text holds a quote, a
  // backslash and a newline, which must be escaped to keep the entry on one line.
  j.add({0, Kind::Note, "host", "", "quote \" and \\ and \n"});
  std::ostringstream one;
  j.write_jsonl(one);
  EXPECT_EQ(one.str(),
            "{\"tick\":0,\"time\":0,\"kind\":\"note\",\"actor\":\"host\",\"text\":\"quote \\\" and "
            "\\\\ and \\n\"}\n");
}

TEST(Tokens, SetAndRampedByTheDriver) {
  host::Host h{options()};
  h.set_token(61, 0);
  // From 0 to 160 in 40 ticks is 4 a tick, so 20 ticks give 80. Once there, the token holds its
  // value instead of running on.
  h.ramp_token(61, 160, 40);
  h.run(20);
  EXPECT_DOUBLE_EQ(h.token(61), 80);
  h.run(20);
  EXPECT_DOUBLE_EQ(h.token(61), 160);
  h.run(5);
  EXPECT_DOUBLE_EQ(h.token(61), 160);
  // No gauge is loaded and no tick passes before the check, so the host itself applies these keys
  // to token 615, and at once: two steps one way and one back leave 10.
  h.key_event(0x10311, 0);
  h.key_event(0x10311, 0);
  h.key_event(0x10312, 0);
  EXPECT_DOUBLE_EQ(h.token(615), 10);
}

}  // namespace
