// The takeoff data card through the real takeoffcard.gau: the settings file, the texts the
// crew writes on the card, and turning it over.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/harness.h"

namespace {

// This one name loads the plug-in, finds its gauge and picks out its own entries in the journal.
constexpr const char *kCard = "takeoffcard";
constexpr int kWindow = 55000;
constexpr const char *kNotFound = "Data not found";
constexpr const char *kSettingsFile = "/Tarvox/Zentra 747 Edition/tarvox747.ini";
// Counted in characters, backslashes included: 7 for the first folder, 19 for the second and 14
// for the file name. The directory cases subtract it from the room for the path.
constexpr int kSettingsTail = 40;  // "\Tarvox\Zentra 747 Edition\tarvox747.ini"

// Element indexes on the card.
enum {
  // The order is that of the card's own elements, with 0 left to the background. The texts
  // therefore run from kTrip (2) to kSide (19), and kElements is 20, the background included. The
  // box table and the loops over the texts rely on this order.
  kFace = 1, kTrip, kAirport, kAtis, kRunway, kWindFrom, kWindSpeed, kTemperature, kQnh,
  kV1, kVr, kV2, kPacksOn, kVisUnits, kPacksOff, kVisAboveTen, kRvr, kAttitude, kSide,
  kElements
};
constexpr int kCloseSpot = 0, kTurnSpot = 1;

// Loads a fresh card for a test. Anything read at load, such as the settings file, the current
// directory or first crew values, has to be in place before open(); later changes go through set()
// or the host, followed by a cycle.
class TakeoffCard : public ::testing::Test {
 protected:
  // Built anew with the fixture for each test, so a test that never calls settings() finds no
  // settings file. Declared before h, the options also outlive the host.
  host::Options opts = testing_support::options();
  std::unique_ptr<host::Host> h;

  void settings(const std::string &text) {
    testing_support::write_file(opts.sim_root + kSettingsFile, text);
  }
  // Loads the card with the crew values set first; its window is shown so that it is drawn.
  host::Host &open(std::initializer_list<std::pair<const char *, int32_t>> crew = {}) {
    // Meant to be called once per test: on a second call the new host would be constructed before
    // the old one is released.
    h = std::make_unique<host::Host>(opts);
    for (auto &[name, value] : crew) h->set_crew(name, value);
    h->load(kCard);
    // Without this event the window stays closed and the card is not drawn, which the wind test
    // uses by loading the card itself.
    h->key_event(0x103CB, kWindow);
    h->run(2);
    return *h;
  }
  host::Gauge &card() { return h->gauge(kCard); }
  std::string text(int i) { return card().text(i); }
  bool shown(int i) { return !card().hidden(i); }
  // Runs one cycle after the write, so the expectations that follow read the card as updated, not
  // as it was before.
  void set(const char *name, int32_t value) {
    h->set_crew(name, value);
    h->run(1);
  }
};

TEST_F(TakeoffCard, RecordsAreThoseOfTheCard) {
  open();
  auto &g = card();
  // An assertion that stops the test, because the loop below indexes elements up to kElements - 1.
  ASSERT_EQ(g.elements().size(), static_cast<size_t>(kElements));
  EXPECT_EQ(g.element(0)->resource_id, 4608);
  EXPECT_EQ(g.element(0)->kind, 0);
  EXPECT_EQ(g.element(kFace)->kind, 4) << "the card is paper: no lit overlay";
  EXPECT_EQ(g.element(kFace)->resource_id, 6144);
  EXPECT_EQ(g.icon(kFace)->image_count, 2u);
  struct Box {
    int x, y, w, h;
    uint32_t colour;
  };
  // One row per text in enum order, from kTrip to kSide. All the boxes end at x = 425 (313 + 112,
  // 49 + 376), and the three visibility texts have the same box.
  const Box boxes[] = {
      {313, 28, 112, 29, 0x5F5F5F}, {49, 64, 376, 24, 0x3F3F3F},  {92, 65, 333, 24, 0x3F3F3F},
      {127, 64, 298, 24, 0x3F3F3F}, {179, 64, 246, 24, 0x3F3F3F}, {210, 64, 215, 24, 0x3F3F3F},
      {293, 63, 132, 24, 0x3F3F3F}, {336, 62, 89, 24, 0x3F3F3F},  {88, 414, 337, 35, 0x3F3F3F},
      {90, 456, 335, 35, 0x3F3F3F}, {88, 504, 337, 35, 0x3F3F3F}, {180, 408, 245, 24, 0x3F3F3F},
      {244, 62, 181, 24, 0x3F3F3F}, {156, 424, 269, 20, 0x3F3F3F}, {244, 62, 181, 24, 0x3F3F3F},
      {244, 62, 181, 24, 0x3F3F3F}, {292, 457, 133, 40, 0x5F5F5F}, {151, 64, 274, 24, 0x3F3F3F},
  };
  for (int i = kTrip; i < kElements; ++i) {
    // Adds the element index to a failure message, since the expectations in the loop look alike.
    SCOPED_TRACE(i);
    const Box &b = boxes[i - kTrip];
    auto *s = g.string(i);
    EXPECT_EQ(s->header.x, b.x);
    EXPECT_EQ(s->header.y, b.y);
    EXPECT_EQ(s->box_w, b.w);
    EXPECT_EQ(s->box_h, b.h);
    EXPECT_EQ(s->colour, b.colour);
    EXPECT_STREQ(s->font, "LTFeltpen Regular");
    EXPECT_EQ(s->weight, 400);
    EXPECT_TRUE(g.lit(i));
  }
  EXPECT_TRUE(g.lit(kFace));
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), 2u);
  // Comparing arrays reports all four numbers of a spot in one failure. The outer parentheses keep
  // the commas from splitting the macro's arguments.
  EXPECT_EQ((std::array<int, 4>{spots[0]->x, spots[0]->y, spots[0]->w, spots[0]->h}),
            (std::array<int, 4>{6, 5, 415, 107}));
  EXPECT_EQ((std::array<int, 4>{spots[1]->x, spots[1]->y, spots[1]->w, spots[1]->h}),
            (std::array<int, 4>{7, 416, 406, 185}));
  for (auto *spot : spots) {
    EXPECT_EQ(spot->mask, 0x20000000u) << "left single click";
    EXPECT_EQ(spot->cursor, 5);
  }
}

// ---------------------------------------------------------------------------------------------
// The settings file.

struct SettingsCase {
  // Becomes the last part of the test's name, so it must be unique in the list and made of
  // letters, digits and underscores.
  const char *name;
  std::optional<std::string> file;  // nullopt: no file at all
  std::string departure, callsign;
};

class TakeoffCardSettings : public TakeoffCard,
                            public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(TakeoffCardSettings, AirportAndTripNumberAreTheFilesValues) {
  const SettingsCase &c = GetParam();
  // Written before open(), because the card reads the file while loading. An empty string still
  // creates a file; only nullopt leaves it out.
  if (c.file) settings(*c.file);
  open();
  EXPECT_EQ(text(kAirport), c.departure);
  EXPECT_EQ(text(kTrip), c.callsign);
}

// The longest value shown whole. With a "B" added it has 100 characters, and the expected text is
// again these 99.
const std::string k99(99, 'A');
const std::string kDigits =  // 150 characters, each position recognisable
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnop"
    "qrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmno";

// A missing file, section or key gives the "not found" text, but a key that is there without a
// value gives an empty one. Section and key names match in any case. Blanks around a value are
// dropped while blanks inside quotes stay, and the quotes do not count towards the 99 characters.
INSTANTIATE_TEST_SUITE_P(
    Files, TakeoffCardSettings,
    ::testing::Values(
        SettingsCase{"missing", std::nullopt, kNotFound, kNotFound},
        SettingsCase{"empty", "", kNotFound, kNotFound},
        SettingsCase{"no_section", "[Other Data]\nDEP=KJFK\nCALLSIGN=AAL100\n", kNotFound,
                     kNotFound},
        SettingsCase{"one_key", "[Tarvox Data]\nDEP=KJFK\n[Other]\nCALLSIGN=AAL100\n", "KJFK",
                     kNotFound},
        SettingsCase{"plain", "[Tarvox Data]\nDEP=KJFK\nCALLSIGN=AAL 100\nARR=EGLL\n", "KJFK",
                     "AAL 100"},
        SettingsCase{"any_case", "[tarvox data]\ndep=EGLL\nCallSign=BAW117\n", "EGLL",
                     "BAW117"},
        SettingsCase{"crlf", "[Tarvox Data]\r\nDEP=LFPG\r\nCALLSIGN=AFR6\r\n", "LFPG", "AFR6"},
        SettingsCase{"quoted", "[Tarvox Data]\nDEP=\"LFPG\"\nCALLSIGN=\"AFR 1234\"\n", "LFPG",
                     "AFR 1234"},
        SettingsCase{"quoted_blanks", "[Tarvox Data]\nDEP=\"  KSFO  \"\nCALLSIGN='UAL 9'\n",
                     "  KSFO  ", "UAL 9"},
        SettingsCase{"blank_padded", "  [ Tarvox Data ]  \n  DEP =   EDDF   \nCALLSIGN=  DLH 400  \n",
                     "EDDF", "DLH 400"},
        SettingsCase{"empty_values", "[Tarvox Data]\nDEP=\nCALLSIGN=\n", "", ""},
        // The values are written as they are, never used as a format.
        SettingsCase{"percent_signs", "[Tarvox Data]\nDEP=%s%n%d\nCALLSIGN=AAL%.0f 100%\n",
                     "%s%n%d", "AAL%.0f 100%"},
        SettingsCase{"exactly_99", "[Tarvox Data]\nDEP=" + k99 + "\nCALLSIGN=" + k99 + "\n", k99,
                     k99},
        SettingsCase{"100_cut_to_99", "[Tarvox Data]\nDEP=" + k99 + "B\nCALLSIGN=" + k99 + "B\n",
                     k99, k99},
        SettingsCase{"150_cut_to_99",
                     "[Tarvox Data]\nDEP=" + kDigits + "\nCALLSIGN=\"" + kDigits + "\"\n",
                     kDigits.substr(0, 99), kDigits.substr(0, 99)}),
    [](const ::testing::TestParamInfo<SettingsCase> &i) { return std::string(i.param.name); });

TEST_F(TakeoffCard, SettingsAreReadOnceAtLoad) {
  settings("[Tarvox Data]\nDEP=KJFK\nCALLSIGN=AAL100\n");
  open();
  settings("[Tarvox Data]\nDEP=EGLL\nCALLSIGN=BAW1\n");
  // Enough cycles for a card that read the file again while running to show the second set of
  // values.
  h->run(50);
  EXPECT_EQ(text(kAirport), "KJFK");
  EXPECT_EQ(text(kTrip), "AAL100");
}

// The whole path, terminator included, has 300 characters of room. A current directory too
// long for it reads the file as missing.
struct DirectoryCase {
  int length;  // of the current directory
  bool read;
};

class TakeoffCardDirectory : public TakeoffCard,
                             public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(TakeoffCardDirectory, LongCurrentDirectoryReadsTheFileAsMissing) {
  const DirectoryCase &c = GetParam();
  // "C:\" takes 3 of the characters, so the directory is exactly c.length long. The settings file
  // is written in every case, which leaves the length as the one thing that decides the result.
  opts.windows_cwd = "C:\\" + std::string(c.length - 3, 'd');
  settings("[Tarvox Data]\nDEP=KJFK\nCALLSIGN=AAL100\n");
  open();
  EXPECT_EQ(text(kAirport), c.read ? "KJFK" : kNotFound);
  EXPECT_EQ(text(kTrip), c.read ? "AAL100" : kNotFound);
}

// Worked at the limit: a directory of 259 and the tail of 40 make 299 characters, 300 with the
// terminator, which fits. A directory of 260 makes 301 and the file counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Lengths, TakeoffCardDirectory,
    ::testing::Values(DirectoryCase{20, true},                       // "C:\ddd..." ordinary
                      DirectoryCase{299 - kSettingsTail, true},      // the path just fits
                      DirectoryCase{300 - kSettingsTail, false},     // one character too many
                      DirectoryCase{299, false},                     // the directory alone fits
                      DirectoryCase{300, false},                     // not even the directory
                      DirectoryCase{1000, false}),
    [](const ::testing::TestParamInfo<DirectoryCase> &i) {
      // The length is different in each case, so it is enough to tell the test names apart.
      return "length" + std::to_string(i.param.length);
    });

// ---------------------------------------------------------------------------------------------
// The values written on the card.

TEST_F(TakeoffCard, SpeedsRunwayAndTemperatureAsTheyStand) {
  open({{"v1", 142}, {"vr", 151}, {"v2", 160}, {"rwy", 27}});
  // The temperature's token. It is rounded to the nearest degree, so -5.7 shows as -6, where
  // cutting off the fraction would give -5.
  h->set_token(341, -5.7);
  h->run(1);
  EXPECT_EQ(text(kV1), "142");
  EXPECT_EQ(text(kVr), "151");
  EXPECT_EQ(text(kV2), "160");
  EXPECT_EQ(text(kRunway), "27");
  EXPECT_EQ(text(kTemperature), "-6");
  EXPECT_EQ(text(kAtis), "D");

  // The planning panel's values show at once; speeds and the runway are unsigned.
  set("v1", 150);
  EXPECT_EQ(text(kV1), "150");
  set("vr", -1);
  // The 32 bits of -1 read as unsigned give 4294967295.
  EXPECT_EQ(text(kVr), "4294967295");
  set("rwy", 36);
  EXPECT_EQ(text(kRunway), "36");
}

struct QnhCase {
  int region;
  double inches, hectopascals;
  const char *shown;
};

class TakeoffCardQnh : public TakeoffCard, public ::testing::WithParamInterface<QnhCase> {};

TEST_P(TakeoffCardQnh, InchesTimesAHundredInRegionZeroHectopascalsElsewhere) {
  const QnhCase &c = GetParam();
  open({{"region", c.region}});
  // Both pressures are set in each case, so a card reading the wrong one shows a plainly different
  // number, 2992 instead of 1013 for example.
  h->set_token(76, c.inches);
  h->set_token(75, c.hectopascals);
  h->run(1);
  EXPECT_EQ(text(kQnh), c.shown);
}

// Only region 0 takes inches: 29.92 times 100 is 2992. The others, -1 included, take hectopascals
// rounded to a whole number. The nearest single-precision value to 1013.49999 is 1013.5, which
// goes up to 1014; rounded as a double it would have been 1013.
INSTANTIATE_TEST_SUITE_P(
    Settings, TakeoffCardQnh,
    ::testing::Values(QnhCase{0, 29.92, 1013.2, "2992"}, QnhCase{1, 29.92, 1013.2, "1013"},
                      QnhCase{0, 30.00, 1016.0, "3000"},
                      // Just below a half as doubles, a half once rounded to single precision.
                      QnhCase{0, 29.9349999, 1013.2, "2994"},
                      QnhCase{1, 29.92, 1013.49999, "1014"},
                      QnhCase{2, 29.92, 1013.6, "1014"}, QnhCase{4, 29.92, 998.4, "998"},
                      QnhCase{5, 29.92, 1001.0, "1001"}, QnhCase{-1, 29.92, 1001.0, "1001"}));

TEST_F(TakeoffCard, WindIsTheWindOfTheFirstDrawing) {
  // Loads the card without open(), which would show the window at once and leave no time before
  // the first drawing.
  h = std::make_unique<host::Host>(opts);
  h->set_token(344, 270.9);
  h->set_token(343, 15.7);
  h->load(kCard);
  h->run(5);  // not drawn yet: its window is closed
  // Cycles alone do not capture the wind: with 270.9 already set, the text still holds its
  // starting zero.
  EXPECT_EQ(text(kWindFrom), "0/");
  h->set_token(344, 280.2);
  h->set_token(343, 22.1);
  h->key_event(0x103CB, kWindow);
  h->run(1);
  h->run(1);
  // The wind set just before the window opened is the one taken, not the 270.9 present at load.
  EXPECT_EQ(text(kWindFrom), "280/");
  EXPECT_EQ(text(kWindSpeed), "22");

  h->set_token(344, 90);
  h->set_token(343, 5);
  // Closing and reopening brings a new drawing with a different wind, which must not replace the
  // captured one.
  h->key_event(0x103CC, kWindow);
  h->run(2);
  h->key_event(0x103CB, kWindow);
  h->run(2);
  EXPECT_EQ(text(kWindFrom), "280/") << "the wind is captured once per load";
  EXPECT_EQ(text(kWindSpeed), "22");
}

struct SideCase {
  int rwypos;
  const char *shown;
};

class TakeoffCardSide : public TakeoffCard, public ::testing::WithParamInterface<SideCase> {};

TEST_P(TakeoffCardSide, LetterAfterTheRunwayNumber) {
  open({{"rwypos", GetParam().rwypos}});
  EXPECT_EQ(text(kSide), GetParam().shown);
}

// Side 0 writes a blank and side 2 puts a blank before its letter. Values outside 0 to 3 write
// nothing, so on a newly loaded card the text is still empty.
INSTANTIATE_TEST_SUITE_P(Sides, TakeoffCardSide,
                         ::testing::Values(SideCase{0, " "}, SideCase{1, "L"}, SideCase{2, " C"},
                                           SideCase{3, "R"}, SideCase{4, ""}, SideCase{-1, ""},
                                           SideCase{INT32_MAX, ""}));

// The counterpart of the empty cases above: once a letter has been written, an unknown side leaves
// it standing until a known one replaces it.
TEST_F(TakeoffCard, UnknownRunwaySideKeepsTheLastLetter) {
  open({{"rwypos", 3}});
  EXPECT_EQ(text(kSide), "R");
  for (int other : {4, -1, 1000}) {
    set("rwypos", other);
    EXPECT_EQ(text(kSide), "R") << other;
  }
  set("rwypos", 2);
  EXPECT_EQ(text(kSide), " C");
}

// Two separate elements carry the arrow, one per setting, and each is hidden when the other's
// setting is in force. A value other than 0 or 1 hides both.
TEST_F(TakeoffCard, PacksArrow) {
  open({{"topacks", 0}});
  EXPECT_TRUE(shown(kPacksOn));
  EXPECT_EQ(text(kPacksOn), "<---");
  EXPECT_FALSE(shown(kPacksOff));
  set("topacks", 1);
  EXPECT_FALSE(shown(kPacksOn));
  EXPECT_TRUE(shown(kPacksOff));
  EXPECT_EQ(text(kPacksOff), "--->");
  set("topacks", 2);
  EXPECT_FALSE(shown(kPacksOn));
  EXPECT_FALSE(shown(kPacksOff));
}

// Visibility: the three fields share one place on the card.
struct VisibilityCase {
  // Also the source of the test name, cast to unsigned there because a minus sign is not allowed
  // in one.
  int32_t visib;
  const char *units;  // element 14's text when shown, nullptr when hidden
  bool above_ten;
  const char *rvr;    // element 17's text when shown, nullptr when hidden
};

class TakeoffCardVisibility : public TakeoffCard,
                              public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(TakeoffCardVisibility, FieldShownForTheSetting) {
  const VisibilityCase &c = GetParam();
  open({{"visib", c.visib}});
  EXPECT_EQ(shown(kVisUnits), c.units != nullptr);
  // The text is compared only for a field that shows; a hidden field is checked for being hidden
  // and nothing more.
  if (c.units) {
    EXPECT_EQ(text(kVisUnits), c.units);
  }
  EXPECT_EQ(shown(kVisAboveTen), c.above_ten);
  if (c.above_ten) {
    EXPECT_EQ(text(kVisAboveTen), ">10");
  }
  EXPECT_EQ(shown(kRvr), c.rvr != nullptr);
  if (c.rvr) {
    EXPECT_EQ(text(kRvr), c.rvr);
  }
}

// Settings 0 to 99 show the range field, with a text of its own for 0, 25, 50 and 75. From 100 to
// 1099 the setting is divided by 100 and the rest dropped, so 199 gives 1 and 1099 gives 10. From
// 1100 up, ">10" shows instead.
INSTANTIATE_TEST_SUITE_P(
    Settings, TakeoffCardVisibility,
    ::testing::Values(VisibilityCase{0, nullptr, false, "100 RVR"},
                      VisibilityCase{25, nullptr, false, "1500 RVR"},
                      VisibilityCase{50, nullptr, false, "3000 RVR"},
                      VisibilityCase{75, nullptr, false, "4500 RVR"},
                      VisibilityCase{1, nullptr, false, ""},    // no range of its own
                      VisibilityCase{99, nullptr, false, ""},
                      VisibilityCase{100, "1", false, nullptr},
                      VisibilityCase{199, "1", false, nullptr},
                      VisibilityCase{500, "5", false, nullptr},
                      VisibilityCase{1000, "10", false, nullptr},
                      VisibilityCase{1099, "10", false, nullptr},
                      VisibilityCase{1100, nullptr, true, nullptr},
                      VisibilityCase{1200, nullptr, true, nullptr},
                      VisibilityCase{-1, nullptr, true, nullptr}),  // unsigned: far above 99
    [](const ::testing::TestParamInfo<VisibilityCase> &i) {
      return "visib" + std::to_string(static_cast<uint32_t>(i.param.visib));
    });

// Steps through settings on one loaded card, since what shows can depend on the setting before.
// The cases above start from a fresh card and cannot see that.
TEST_F(TakeoffCard, LowVisibilitySettingsKeepWhatWasWrittenLast) {
  open({{"visib", 500}});
  EXPECT_EQ(text(kVisUnits), "5");
  set("visib", 75);
  // The whole units keep their last value, so both fields show in the same place.
  EXPECT_TRUE(shown(kVisUnits));
  EXPECT_EQ(text(kVisUnits), "5");
  EXPECT_TRUE(shown(kRvr));
  EXPECT_EQ(text(kRvr), "4500 RVR");
  set("visib", 30);
  // 30 has no range text of its own, so the 4500 written for 75 stays.
  EXPECT_EQ(text(kRvr), "4500 RVR");
  set("visib", 0);
  EXPECT_EQ(text(kRvr), "100 RVR");
  set("visib", 1500);
  // Above ten units both older fields are hidden, although each had a text written earlier.
  EXPECT_FALSE(shown(kVisUnits));
  EXPECT_TRUE(shown(kVisAboveTen));
  EXPECT_FALSE(shown(kRvr));
}

// Pitch attitude: weight in thousands of pounds to thousands of kilograms, truncated.
struct AttitudeCase {
  int32_t total_weight;
  int32_t tothrust;
  const char *attitude;
};

class TakeoffCardAttitude : public TakeoffCard,
                            public ::testing::WithParamInterface<AttitudeCase> {};

TEST_P(TakeoffCardAttitude, ThreeEngineAttitudeByWeight) {
  const AttitudeCase &c = GetParam();
  open({{"total_weight", c.total_weight}, {"tothrust", c.tothrust}});
  EXPECT_EQ(text(kAttitude), c.attitude);
}

// Both sides of each step are covered. 597 thousand pounds is 270.8 t, cut to 270 and still in the
// first band; 598 is 271.2 t and falls in the next. The bands end at 270, 300, 330 and 370 t, each
// costing one degree, and thrust setting 1 takes off one more.
INSTANTIATE_TEST_SUITE_P(
    Weights, TakeoffCardAttitude,
    ::testing::Values(
        AttitudeCase{0, 0, "16"}, AttitudeCase{0, 1, "15"},
        AttitudeCase{597, 0, "16"}, AttitudeCase{597, 1, "15"},    // 270 t
        AttitudeCase{598, 0, "15"}, AttitudeCase{598, 1, "14"},    // 271 t
        AttitudeCase{663, 0, "15"}, AttitudeCase{663, 1, "14"},    // 300 t
        AttitudeCase{664, 0, "14"}, AttitudeCase{664, 1, "13"},    // 301 t
        AttitudeCase{729, 0, "14"}, AttitudeCase{729, 1, "13"},    // 330 t
        AttitudeCase{730, 0, "13"}, AttitudeCase{730, 1, "12"},    // 331 t
        AttitudeCase{800, 0, "13"}, AttitudeCase{800, 1, "12"},    // 362 t
        AttitudeCase{816, 0, "13"}, AttitudeCase{817, 0, "13"},    // 370 t
        AttitudeCase{817, 1, "12"},
        AttitudeCase{818, 0, "12"}, AttitudeCase{818, 1, "11"},    // 371 t
        AttitudeCase{-1, 0, "12"}, AttitudeCase{-1, 1, "11"},      // unsigned: the heaviest
        AttitudeCase{800, 2, "0"}, AttitudeCase{800, -1, "0"}),    // no table: none worked out
    [](const ::testing::TestParamInfo<AttitudeCase> &i) {
      // A minus sign is not allowed in a test name, so a negative thrust is written with an "m"
      // (-1 gives "m1") and the weight is printed as unsigned.
      return "weight" + std::to_string(static_cast<uint32_t>(i.param.total_weight)) +
             "_thrust" + (i.param.tothrust < 0 ? "m" : "") +
             std::to_string(i.param.tothrust < 0 ? -i.param.tothrust : i.param.tothrust);
    });

TEST_F(TakeoffCard, AttitudeFollowsTheWeightAndKeepsItWithAnUnknownThrust) {
  open({{"total_weight", 800}, {"tothrust", 0}});
  EXPECT_EQ(text(kAttitude), "13");
  set("tothrust", 1);
  EXPECT_EQ(text(kAttitude), "12");
  set("tothrust", 2);
  set("total_weight", 500);
  // The weight has dropped to 500, about 226 t, but with thrust 2 nothing is worked out, so the 12
  // from the earlier settings remains. Going back to thrust 0 brings the new weight in and gives
  // 16.
  EXPECT_EQ(text(kAttitude), "12") << "an unknown thrust setting leaves the attitude";
  set("tothrust", 0);
  EXPECT_EQ(text(kAttitude), "16");
}

// ---------------------------------------------------------------------------------------------
// Turning the card over and closing it.

TEST_F(TakeoffCard, TurningOverHidesEveryTextAndBackShowsCurrentValues) {
  settings("[Tarvox Data]\nDEP=KJFK\nCALLSIGN=AAL100\n");
  // Chosen so that one packs arrow and one visibility field show at first, which lets the second
  // turn be checked against changed values.
  open({{"v1", 140}, {"topacks", 0}, {"visib", 500}, {"rwypos", 1}});
  EXPECT_EQ(card().icon(kFace)->value, 0.0);
  // The 13 texts that do not depend on a setting to show. The two packs arrows and the three
  // visibility fields are left out and checked by themselves.
  const int always[] = {kTrip, kAirport, kAtis, kRunway, kWindFrom, kWindSpeed, kTemperature,
                        kQnh, kV1, kVr, kV2, kAttitude, kSide};
  for (int i : always) EXPECT_TRUE(shown(i)) << i;

  h->press_spot(kCard, kTurnSpot);
  h->run(1);
  EXPECT_EQ(card().icon(kFace)->value, 1.0);
  for (int i = kTrip; i < kElements; ++i) {
    EXPECT_FALSE(shown(i)) << i;
    // Turning over hides a text without changing its lighting.
    EXPECT_TRUE(card().lit(i)) << i;
  }
  set("v1", 155);
  set("topacks", 1);
  // The new speed arrives while the back is up and must not bring its text into view.
  EXPECT_FALSE(shown(kV1));

  h->press_spot(kCard, kTurnSpot);
  h->run(1);
  EXPECT_EQ(card().icon(kFace)->value, 0.0);
  for (int i : always) EXPECT_TRUE(shown(i)) << i;
  // Changes made while the card was turned over appear on return: the new speed, and the packs
  // arrow moved to the other element.
  EXPECT_EQ(text(kV1), "155");
  EXPECT_FALSE(shown(kPacksOn));
  EXPECT_TRUE(shown(kPacksOff));
  EXPECT_TRUE(shown(kVisUnits));
}

TEST_F(TakeoffCard, TopOfTheCardClosesItsWindowAndThePlugInIsSilent) {
  open();
  h->press_spot(kCard, kCloseSpot);
  // Runs well past the press, so a close event sent again in a later cycle would be counted.
  h->run(20);
  auto keys = h->journal().key_events(kCard);
  // Holds just the card's own key events; the one open() sent to show the window is not among
  // them.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], std::make_pair(0x103CCu, kWindow));
  EXPECT_TRUE(h->journal().of(host::Kind::SoundStart).empty());
  EXPECT_TRUE(h->journal().of(host::Kind::GroupAdd).empty());
  // Filtered by actor, so crew writes made by anyone but the card would not fail the test.
  EXPECT_TRUE(h->journal().where([](const host::Entry &e) {
    return e.kind == host::Kind::CrewWrite && e.actor == kCard;
  }).empty()) << "the card writes nothing the other panels see";
}

}  // namespace
