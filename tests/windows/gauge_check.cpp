// Loads every .gau of a folder as the simulator would and checks what the simulator relies on:
// the exported records, the bitmap resources, the service cycle through the stdcall gauge
// interface, the sound library bound by name, and then drives the oxygen test panel. Given the
// folder of panel descriptions, each plug-in's bitmap resources are also compared with its
// description: the same ids, each of the described size.
//
//   gauge_check.exe <gauges folder> [panel descriptions folder]
#include <windows.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/crew_names.h"
#include "tests/windows/check.h"
#include "tests/windows/mini_host.h"
#include "tests/windows/sound_log.h"

namespace {

using gauge::ElementHeader;
using wintest::MiniHost;
using wintest::SoundLog;

// Points at the SoundLog that main owns. It is set before the first gauge is checked, and the
// checks use it without testing for null.
SoundLog *g_sound;

// Builds the set of known crew variable names by giving the list macro an entry macro that turns
// each identifier into a string, so the names are not repeated here.
std::set<std::string> crew_catalogue() {
  std::set<std::string> names;
#define TARVOX_CREW_NAME_ENTRY(n) names.insert(#n);
  TARVOX_CREW_VARIABLES(TARVOX_CREW_NAME_ENTRY)
#undef TARVOX_CREW_NAME_ENTRY
  return names;
}

// A default object means "not found" with size 0 x 0. Two such objects compare equal, so callers
// test found as well as equality.
struct BitmapSize {
  bool found = false;
  int width = 0, height = 0;
  bool operator==(const BitmapSize &o) const {
    return found == o.found && width == o.width && height == o.height;
  }
};

// A bitmap resource holds a device-independent bitmap: its header gives the size.
BitmapSize bitmap_resource(HMODULE module, int id) {
  BitmapSize size;
  HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
  if (!res) return size;
  HGLOBAL loaded = LoadResource(module, res);
  const auto *info = static_cast<const BITMAPINFOHEADER *>(LockResource(loaded));
  // The resource must be large enough for the header before its fields are read. The biSize test
  // also turns away the older 12-byte core header, whose width and height are laid out
  // differently.
  if (!info || SizeofResource(module, res) < sizeof(BITMAPINFOHEADER) ||
      info->biSize < sizeof(BITMAPINFOHEADER))
    return size;
  size.found = true;
  size.width = info->biWidth;
  // A negative height marks a bitmap stored top row first, so -300 and 300 both describe 300 rows.
  size.height = info->biHeight < 0 ? -info->biHeight : info->biHeight;
  // The simulator draws from the resource: the system must be able to load it as a bitmap.
  HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
  if (!bitmap) size.found = false;
  DeleteObject(bitmap);
  return size;
}

// Checks the records as the module exports them, so it has to run before start() fills in the
// service table and before cycles change the image flags.
void check_records(const char *name, MiniHost &h) {
  wintest::section("%s: records", name);
  CHECK_EQ(h.linkage->kind, 0x13u);
  CHECK(h.linkage->init != nullptr && h.linkage->deinit != nullptr);
  CHECK_EQ(h.linkage->reserved12, 0u);
  CHECK_EQ(h.linkage->reserved16, 0u);
  CHECK_EQ(h.linkage->version, 0x800u);
  // The gauge list must hold a single gauge followed by a null entry.
  CHECK(h.linkage->gauges[1] == nullptr);
  CHECK_EQ(h.imports->kind, 0x0Fu);
  // Still null at this point because only start() installs the host's table.
  CHECK(h.imports->services == nullptr);
  CHECK_EQ(h.imports->end[0], 0u);
  CHECK_EQ(h.imports->end[1], 0u);

  const gauge::GaugeHeader &g = *h.header;
  CHECK_EQ(g.version, 800u);
  // The gauge must carry the name of its file without the extension. A missing name becomes an
  // empty string and is reported as a mismatch.
  CHECK_STR(g.name ? g.name : "", name);
  CHECK_EQ(g.width_mm, 100u);
  CHECK(g.callback != nullptr);
  CHECK(g.spots != nullptr);

  CHECK(!h.chain.empty());
  // The checks below index chain[0], so an empty chain ends the function, click spots included.
  if (h.chain.empty()) return;
  CHECK_EQ(h.chain[0]->kind, gauge::kStaticImage);
  CHECK_EQ(h.chain[0]->x, 0);
  CHECK_EQ(h.chain[0]->y, 0);
  const std::set<std::string> fonts = {"Courier New", "Quartz", "LTFeltpen Regular"};
  for (size_t i = 0; i < h.chain.size(); ++i) {
    wintest::section("%s: element %u", name, static_cast<unsigned>(i));
    const ElementHeader *e = h.chain[i];
    CHECK(e->kind == gauge::kStaticImage || e->kind == gauge::kString ||
          e->kind == gauge::kSlider || e->kind == gauge::kIcon);
    // Each element has to point back to the gauge header it was reached from.
    CHECK(e->gauge == h.header);
    CHECK(e->failures != nullptr && e->failures[0] == 0 && e->failures[1] == 0);
    CHECK_EQ(e->image_flags, 0x83u);
    bool last = i + 1 == h.chain.size();
    // The elements form a single line. In a chain of three, the first two have a null second child
    // entry, and the third has no child list at all. A chain cut off at the host's limit of 256
    // fails here too.
    CHECK(last ? e->children == nullptr : e->children[1] == nullptr);
    if (e->kind == gauge::kString) {
      const auto *s = reinterpret_cast<const gauge::String *>(e);
      CHECK_EQ(e->resource_id, -1);
      CHECK_EQ(s->magic, 16960u);
      CHECK_EQ(s->charset, 1);
      // The length is bounded by the array, so a font name that fills it without a terminator is
      // not read past its end.
      CHECK(fonts.count(std::string(s->font, strnlen(s->font, sizeof s->font))) == 1);
      CHECK(s->weight == 100 || s->weight == 400 || s->weight == 500);
      CHECK(s->callback != nullptr);
    }
    if (e->kind == gauge::kIcon) {
      const auto *icon = reinterpret_cast<const gauge::Icon *>(e);
      CHECK_EQ(icon->switch_mode, 3u);
      CHECK(icon->image_count >= 2);
      CHECK(icon->callback != nullptr);
    }
    if (e->kind == gauge::kSlider) {
      const auto *slider = reinterpret_cast<const gauge::Slider *>(e);
      CHECK(slider->x_callback != nullptr && slider->y_callback != nullptr);
      CHECK_EQ(e->x, 0);
      CHECK_EQ(e->y, 0);
    }
  }

  wintest::section("%s: click spots", name);
  const gauge::ClickSpot *s = g.spots;
  CHECK_EQ(s[0].kind, gauge::kSpotParent);
  CHECK(s[0].x == 0 && s[0].y == 0 && s[0].w == 0 && s[0].h == 0 && s[0].cursor == -1);
  // Entry 0 is the parent spot, so clicks start at 1. With two click spots the loop stops at n =
  // 3, and entries 3 and 4 must be the two end markers. The limit of 256 stops a list without an
  // end.
  int n = 1;
  for (; n < 256 && s[n].kind == gauge::kSpotClick; ++n) {
    CHECK_EQ(s[n].cursor, 5);
    CHECK(s[n].mask != 0);
    CHECK(s[n].handler != nullptr);
  }
  CHECK_EQ(s[n].kind, gauge::kSpotEndParent);
  CHECK_EQ(s[n + 1].kind, gauge::kSpotEnd);
}

// Returns how many bitmap lookups were made, counting those that failed; the caller prints the
// number.
int check_bitmaps(const char *name, MiniHost &h) {
  int checked = 0;
  BitmapSize background;
  for (size_t i = 0; i < h.chain.size(); ++i) {
    const ElementHeader *e = h.chain[i];
    // Strings draw text and have no bitmap; check_records expects their resource id to be -1.
    if (e->kind == gauge::kString) continue;
    wintest::section("%s: bitmap 0x%X", name, static_cast<unsigned>(e->resource_id));
    // Ids start on a multiple of 256, which leaves room for an icon's further images: 0x1100 is 17
    // * 256.
    CHECK_EQ(e->resource_id % 256, 0);
    uint32_t images = 1;
    if (e->kind == gauge::kIcon) images = reinterpret_cast<const gauge::Icon *>(e)->image_count;
    BitmapSize first = bitmap_resource(h.module, e->resource_id);
    ++checked;
    CHECK(first.found);
    CHECK(first.width > 0 && first.height > 0);
    // The images of an icon use consecutive ids and share one size.
    for (uint32_t k = 1; k < images && k < 64; ++k) {
      // An icon at 0x1200 with three images looks up 0x1201 and 0x1202 here. The limit of 64 keeps
      // a wrong image count from running on.
      BitmapSize next = bitmap_resource(h.module, e->resource_id + static_cast<int>(k));
      ++checked;
      CHECK(next.found);
      CHECK(next == first);
    }
    if (e->kind == gauge::kStaticImage) background = first;
    // A slider must match the last static image before it in the chain. With none before it,
    // background is still "not found" and the comparison fails for a bitmap that exists.
    if (e->kind == gauge::kSlider) CHECK(first == background);
  }
  return checked;
}

// The bitmaps a panel description declares: id -> width, height. False when there is none.
bool described_bitmaps(const std::string &file, std::map<int, BitmapSize> &out) {
  FILE *in = fopen(file.c_str(), "r");
  if (!in) return false;
  char line[512];
  while (fgets(line, sizeof line, in)) {
    const char *p = line;
    while (*p == ' ' || *p == '\t') ++p;
    int id = 0, width = 0, height = 0;
    // The keyword must be followed by a blank, so a line starting with "bitmaps" is skipped.
    if (strncmp(p, "bitmap", 6) != 0 || (p[6] != ' ' && p[6] != '\t')) continue;
    // %i accepts hexadecimal, so "bitmap 0x1100 400 300" stores id 4352 as 400 x 300. Lines with
    // fewer than three numbers are ignored, and a repeated id keeps its last size.
    if (sscanf(p + 6, "%i %d %d", &id, &width, &height) == 3) out[id] = {true, width, height};
  }
  fclose(in);
  return true;
}

// Called once per bitmap resource; ids carries a pointer to the caller's set. Returning TRUE keeps
// the enumeration going.
BOOL CALLBACK add_bitmap_id(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
  auto *set = reinterpret_cast<std::set<int> *>(ids);
  // Resources named by a string have no numeric id and are left out of the set.
  if (IS_INTRESOURCE(name)) set->insert(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
  return TRUE;
}

// Every bitmap of the plug-in's panel description is a bitmap resource under its id and of its
// size, and the plug-in carries no other bitmap.
void check_described_bitmaps(const char *name, MiniHost &h, const std::string &panels) {
  std::map<int, BitmapSize> described;
  // A missing description is only noted in the output and does not count as a failure.
  if (!described_bitmaps(panels + "\\" + name + ".panel", described)) {
    printf("  no panel description for %s\n", name);
    return;
  }
  wintest::section("%s: bitmaps of the panel description", name);
  std::set<int> ids;
  EnumResourceNamesA(h.module, MAKEINTRESOURCEA(2), add_bitmap_id,
                     reinterpret_cast<LONG_PTR>(&ids));
  // Equal counts, together with the test below that each described id is present, prove that both
  // sets are the same, so an extra bitmap shows up here.
  CHECK_EQ(ids.size(), described.size());
  for (const auto &[id, size] : described) {
    wintest::section("%s: described bitmap 0x%X", name, static_cast<unsigned>(id));
    CHECK(ids.count(id) == 1);
    BitmapSize got = bitmap_resource(h.module, id);
    CHECK_EQ(got.width, size.width);
    CHECK_EQ(got.height, size.height);
  }
}

// Counts whole lines that match exactly, not lines that merely contain the text.
int count_of(const std::vector<std::string> &lines, const std::string &line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The gauge through its whole life: bind, cycles, the lit overlay, every click, pre-kill.
void check_cycle(const char *name, MiniHost &h) {
  // Built for the first gauge and reused for the ones after it.
  static const std::set<std::string> catalogue = crew_catalogue();
  wintest::section("%s: pre-initialize", name);
  g_sound->clear();
  // Sends pre-initialize, during which the plug-in binds its crew variables and the host records
  // their names in h.bound.
  h.start();
  std::set<std::string> seen;
  for (const std::string &b : h.bound) {
    CHECK(catalogue.count(b) == 1);
    CHECK(seen.insert(b).second);  // bound once
  }

  wintest::section("%s: service cycle", name);
  h.refreshed.clear();
  g_sound->clear();
  h.cycle();
  // The first cycle sets the measure. If it refreshes 5 variables, three cycles must log 15, and
  // entries 5 to 9 must repeat entries 0 to 4 in the same order.
  size_t per_cycle = h.refreshed.size();
  std::vector<uint32_t> first = h.refreshed;
  h.cycle();
  h.cycle();
  CHECK_EQ(h.refreshed.size(), 3 * per_cycle);
  CHECK(std::equal(first.begin(), first.end(), h.refreshed.begin() + per_cycle));
  // The sound library is found by name and asked for its status once per pre-update.
  CHECK(count_of(g_sound->lines(), "status") >= 3);

  for (size_t i = 0; i < h.chain.size(); ++i) {
    if (h.chain[i]->kind != gauge::kSlider) continue;
    wintest::section("%s: lit overlay", name);
    auto *overlay = reinterpret_cast<gauge::Slider *>(h.chain[i]);
    // Only the value 1 lights the overlay, so 2 counts as off. The last case returns to 1 to show
    // that hiding it can be undone.
    const struct {
      int32_t lights;
      bool shown;
    } cases[] = {{1, true}, {0, false}, {2, false}, {1, true}};
    for (const auto &c : cases) {
      // Writes the storage the plug-in's variable is bound to; the flags are read only after a
      // cycle has let the gauge react.
      h.cell(crew::lightson) = c.lights;
      h.cycle();
      CHECK_EQ((overlay->header.image_flags & gauge::kHidden) == 0, c.shown);
      CHECK_EQ((overlay->header.image_flags & gauge::kLit) != 0, c.shown);
      CHECK(overlay->x_value == 0.0 && overlay->y_value == 0.0);
    }
    // The click checks that follow start with the lights off.
    h.cell(crew::lightson) = 0;
  }

  wintest::section("%s: every click spot", name);
  const uint32_t events[] = {gauge::kLeftPress, gauge::kRightPress, gauge::kLeftRelease};
  for (size_t n = 0; n < h.spots.size(); ++n)
    for (uint32_t event : events)
      if (h.spots[n]->mask & event) {
        // Only events in the spot's mask are sent, each followed by a cycle so that the gauge acts
        // on one click before the next.
        h.click_spot(n, event);
        h.cycle();
      }
  // Even passes are drawn and odd ones are not, 20 of each, so the gauge also runs while its panel
  // is hidden.
  for (int i = 0; i < 40; ++i) h.cycle(i % 2 == 0);

  wintest::section("%s: pre-kill", name);
  // Cleared so that the single "terminate" expected below can come only from the unload.
  g_sound->clear();
  h.unload();
  CHECK_EQ(count_of(g_sound->lines(), "terminate"), 1);
  // Both fault counters add up over every call made on this host, so one test at the end covers
  // the whole life of the gauge.
  CHECK_EQ(h.stack_faults, 0);
  CHECK_EQ(h.text_faults, 0);
}

void check_gauge(const std::string &path, const std::string &name, const std::string &panels) {
  wintest::section("%s: load", name.c_str());
  MiniHost h;
  std::string why;
  bool loaded = h.load(path.c_str(), why);
  if (!loaded) fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
  CHECK(loaded);
  if (!loaded) return;
  // The order matters: records and bitmaps are read from the loaded module, while check_cycle
  // changes its state and finally unloads it.
  check_records(name.c_str(), h);
  int bitmaps = check_bitmaps(name.c_str(), h);
  if (!panels.empty()) check_described_bitmaps(name.c_str(), h, panels);
  size_t spots = h.spots.size(), elements = h.chain.size();
  check_cycle(name.c_str(), h);
  printf("  %u elements, %d bitmap resources, %u click spots\n", static_cast<unsigned>(elements),
         bitmaps, static_cast<unsigned>(spots));
}

// The oxygen test panel, driven by mouse events as the user would.
void drive_oxytest(const std::string &path) {
  // These must match the journal format of the test sound library character for character, since
  // whole lines are counted.
  const std::string oxy1 = "play sound\\tarvox\\747\\misc\\oxy1.wav alias=oxy1 mode=1";
  const std::string oxy2 = "play sound\\tarvox\\747\\misc\\oxy2.wav alias=oxy2 mode=1";
  const uint32_t press = gauge::kLeftPress, release = gauge::kLeftRelease;

  MiniHost h;
  std::string why;
  CHECK(h.load(path.c_str(), why));
  if (!h.module) return;
  h.start();
  wintest::section("oxytest: binds");
  // Compares names, number and order of the bindings at once.
  CHECK(h.bound == (std::vector<std::string>{"oxygentested", "lightson"}));
  h.cycle();
  // Positions in this gauge's chain: 1 is the overlay, 2 the indicator. at() throws if the chain
  // is shorter.
  auto *indicator = reinterpret_cast<gauge::Icon *>(h.chain.at(2));
  auto *overlay = h.chain.at(1);
  // References to the cells the plug-in is bound to, so the test can both read what the gauge
  // writes and set its input.
  int32_t &tested = h.cell("oxygentested");
  int32_t &lights = h.cell("lightson");

  wintest::section("oxytest: lever held");
  g_sound->clear();
  CHECK(h.click(80, 150, press));
  h.cycle();
  // The host stores the icon callback's result during cycle(), so the new value is visible only
  // after the cycle above.
  CHECK_EQ(indicator->value, 1.0);
  CHECK_EQ(g_sound->count(oxy1), 1);
  CHECK_EQ(g_sound->count("stop oxy2"), 1);
  // Holding the lever alone must not record the test; only the mask does that below.
  CHECK_EQ(tested, 0);

  wintest::section("oxytest: lever released");
  g_sound->clear();
  CHECK(h.click(80, 150, release));
  h.cycle();
  CHECK_EQ(indicator->value, 0.0);
  CHECK_EQ(g_sound->count("stop oxy1"), 1);
  CHECK_EQ(g_sound->count(oxy1), 0);

  wintest::section("oxytest: mask held with the lights on");
  lights = 1;
  g_sound->clear();
  CHECK(h.click(200, 250, press));
  h.cycle();
  CHECK_EQ(tested, 1);
  CHECK_EQ(indicator->value, 3.0);
  CHECK((indicator->header.image_flags & gauge::kLit) != 0);
  CHECK((overlay->image_flags & gauge::kHidden) == 0);
  CHECK_EQ(g_sound->count(oxy2), 1);

  wintest::section("oxytest: mask released, which records the test too");
  // Reset by hand so that the 1 expected below must come from the release and not be left over
  // from the press.
  tested = 0;
  CHECK(h.click(200, 250, release));
  lights = 0;
  h.cycle();
  CHECK_EQ(tested, 1);
  CHECK_EQ(indicator->value, 0.0);
  CHECK((indicator->header.image_flags & gauge::kLit) == 0);
  CHECK((overlay->image_flags & gauge::kHidden) != 0);

  wintest::section("oxytest: a release alone is not a press");
  CHECK(!h.click(385, 10, release));  // the close spot takes presses only

  wintest::section("oxytest: close");
  // Cleared so that the one key event expected below belongs to this press.
  h.key_events.clear();
  CHECK(h.click(385, 10, press));
  CHECK_EQ(h.key_events.size(), 1u);
  if (!h.key_events.empty()) {
    CHECK_EQ(h.key_events[0].id, 0x103CCu);
    CHECK_EQ(h.key_events[0].value, 25000);
  }

  wintest::section("oxytest: pre-kill stops every sound");
  g_sound->clear();
  h.unload();
  CHECK_EQ(g_sound->count("terminate"), 1);
  CHECK_EQ(h.stack_faults, 0);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: gauge_check <gauges folder> [panel descriptions folder]\n");
    return 2;
  }
  SoundLog sound;
  g_sound = &sound;
  wintest::section("sound library");
  CHECK(sound.loaded());
  // The later checks read the sound journal, so the run ends here; the failed check above already
  // makes the exit code non-zero.
  if (!sound.loaded()) return wintest::finish("gauge_check");

  std::string folder = argv[1];
  std::string panels = argc == 3 ? argv[2] : "";
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.gau").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string file = found.cFileName;
      // Drops the four characters of the extension: "oxytest.gau" becomes "oxytest".
      names.push_back(file.substr(0, file.size() - 4));
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // The search returns names in an order set by the file system; sorting keeps the output the same
  // from run to run.
  std::sort(names.begin(), names.end());
  wintest::section("gauges folder");
  // A missing or empty folder is a failure, so a run that checked nothing cannot pass.
  CHECK(!names.empty());
  for (const std::string &name : names) {
    printf("checking %s.gau\n", name.c_str());
    check_gauge(folder + "\\" + name + ".gau", name, panels);
  }
  // This gauge has already had the general checks; the scripted run loads it again in a new host.
  if (std::find(names.begin(), names.end(), "oxytest") != names.end()) {
    printf("driving oxytest.gau\n");
    drive_oxytest(folder + "\\oxytest.gau");
  }
  return wintest::finish("gauge_check");
}
