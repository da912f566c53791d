/*
 * Runs the panel's plug-ins under random handling that one seed decides. A run first builds a
 * throwaway simulator folder and a panel configuration from the seed, then loads the panel and,
 * tick by tick, makes a few random actions or none before each host cycle, folding journal entries
 * into a digest. Where it stands is kept in three globals, written before the work they describe,
 * so a crash report can name the action and the command that repeats it. Each random draw shifts
 * the ones after it, so adding, removing or reordering draws changes what a seed does.
 */
#include "sim/chaos.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "host/aircraft.h"
#include "host/host.h"
#include "host/key_events.h"
#include "host/panel_config.h"
#include "host/windows.h"
#include "sim/phrases.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

// Where the run is, for a crash report. Plain cells: a signal handler reads them.
uint64_t g_seed = 0;
int64_t g_tick = 0;
char g_action[160] = "starting";

void doing(const char *what) {
  std::snprintf(g_action, sizeof g_action, "%s", what);
}

// splitmix64: the same numbers from the same seed on every machine and library.
class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  uint64_t below(uint64_t n) { return n ? next() % n : 0; }
  bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }
  // Both ends are included: between(1, 3) is 1 + below(3), giving 1, 2 or 3.
  int64_t between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(below(hi - lo + 1)); }
  // The list must not be empty: below(0) answers 0, which would index past its end. Callers check
  // first.
  template <typename T>
  const T &pick(const std::vector<T> &v) { return v[below(v.size())]; }

  // A crew variable's value: mostly small and plausible, often at or past any table's ends.
  int32_t crew_value() {
    switch (below(8)) {
      case 0: return static_cast<int32_t>(between(-3, 3));
      case 1: return static_cast<int32_t>(between(0, 100));
      case 2: return static_cast<int32_t>(between(0, 60000));
      case 3: return std::numeric_limits<int32_t>::min();
      case 4: return std::numeric_limits<int32_t>::max();
      case 5: return static_cast<int32_t>(between(-100000, -1));
      case 6: return static_cast<int32_t>(next());
      default: return static_cast<int32_t>(between(0, 20) * 1000);
    }
  }
  // A token's value: anything a simulator can hand over.
  double token_value() {
    switch (below(12)) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return std::numeric_limits<double>::infinity();
      case 2: return -std::numeric_limits<double>::infinity();
      case 3: return std::numeric_limits<double>::max();
      case 4: return -std::numeric_limits<double>::max();
      case 5: return std::numeric_limits<double>::denorm_min();
      case 6: return 1e12 * (chance(50) ? 1 : -1);
      case 7: return static_cast<double>(between(-1000, 1000));
      case 8: return static_cast<double>(between(0, 40000));
      case 9: return static_cast<double>(between(0, 360));
      case 10: return static_cast<double>(between(0, 16383)) / 16383.0;
      // All 64 bits taken as a signed whole number, so mostly far outside the 32-bit range.
      default: return static_cast<double>(static_cast<int64_t>(next()));
    }
  }
  std::string bytes(size_t n) {
    std::string s(n, '\0');
    for (auto &c : s) c = static_cast<char>(below(256));
    return s;
  }

 private:
  uint64_t s_;
};

using host::kCloseWindow, host::kDialDown, host::kDialUp, host::kOpenWindow;

// A WAV file of `samples` 16-bit mono samples at 22050 Hz.
std::string wav(uint32_t samples) {
  std::string w;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>(v >> (8 * i)); };
  auto u16 = [&](uint16_t v) { w += static_cast<char>(v); w += static_cast<char>(v >> 8); };
  w += "RIFF";
  // The RIFF size leaves out the first 8 bytes: 100 samples make 200 data bytes, a size of 236 and
  // a file of 244.
  u32(36 + samples * 2);
  w += "WAVEfmt ";
  u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
  w += "data";
  u32(samples * 2);
  w += std::string(samples * 2, '\0');
  return w;
}

// A failed folder or file write raises nothing; the file is then simply absent from the run.
void write(const fs::path &p, const std::string &text) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream(p, std::ios::binary) << text;
}

// The seed's simulator folder: some voice files there, whole, empty, cut short or noise; the
// rest missing; the settings file missing, malformed or with values past any buffer.
void make_sim_root(Random &r, const fs::path &root) {
  std::error_code ec;
  // Anything an earlier run of this seed left behind would change what the plug-ins find, so the
  // folder starts empty.
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  std::istringstream cat(builtin_phrases());
  std::string line;
  while (std::getline(cat, line)) {
    size_t tab = line.find('\t');
    // The chance is drawn last, only for lines that name a file, so comments and blank lines use
    // up no draws.
    if (line.empty() || line[0] == '#' || tab == std::string::npos || !r.chance(40)) continue;
    std::string rel = line.substr(0, tab);
    for (auto &c : rel) if (c == '\\') c = '/';
    fs::path p = root / "sound" / "tarvox" / "747" / rel;
    switch (r.below(4)) {
      case 0: write(p, ""); break;
      case 1: write(p, r.bytes(r.below(200))); break;
      // Keeps 20 to 59 bytes; the header is 44, so the cut falls inside it or just into the
      // samples.
      case 2: write(p, wav(static_cast<uint32_t>(r.below(40000))).substr(0, 20 + r.below(40))); break;
      default: write(p, wav(static_cast<uint32_t>(r.below(40000)))); break;
    }
  }
  fs::path ini = root / "Tarvox" / "Zentra 747 Edition" / "tarvox747.ini";
  switch (r.below(5)) {
    case 0: break;  // missing
    case 1: write(ini, r.bytes(r.below(600))); break;
    case 2: write(ini, "[Tarvox Data\nDEP=\nCALLSIGN"); break;
    case 3:
      // Up to 4999 characters each, against the 100-byte texts the takeoff card keeps; the percent
      // signs would show up wherever such a text is used as a format.
      write(ini, "[Tarvox Data]\nDEP=" + std::string(r.below(5000), 'K') + "\nCALLSIGN=" +
                     std::string(r.below(5000), '%') + "\n");
      break;
    default: write(ini, "[Tarvox Data]\nDEP=KORD\nCALLSIGN=CPA 251\n"); break;
  }
}

// The built-in panel configuration with some of the aircraft's own windows left out, and some
// crew panels floating in frames of their own.
std::string make_panel_config(Random &r) {
  std::istringstream in(host::builtin_panel_config());
  std::vector<std::string> drop;
  for (int i = 12; i < 40; ++i)
    if (r.chance(15)) {
      char name[16];
      std::snprintf(name, sizeof name, "Window%02d", i);
      drop.push_back(name);
    }
  auto dropped = [&](const std::string &name) {
    for (const auto &d : drop) if (d == name) return true;
    return false;
  };
  std::string out, line;
  bool skipping = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      std::string name = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
      skipping = dropped(name);
      if (!skipping) {
        out += line + "\n";
        // Placed directly under the header so the setting belongs to this section.
        if (name.rfind("Window", 0) == 0 && name != "Window Titles" && r.chance(20)) out += "undocked=1\n";
      }
      continue;
    }
    if (skipping) continue;
    size_t eq = line.find('=');
    // A dropped window has to go in both places: its section is skipped above, and a key of the
    // same name is left out here.
    if (eq != std::string::npos && dropped(line.substr(0, eq))) continue;
    out += line + "\n";
  }
  return out;
}

struct Driver {
  Random r;
  host::Host &h;
  const ChaosOptions &o;
  std::vector<std::string> unloaded;  // paths of plug-ins taken out, to load again
  int64_t actions = 0;

  // Comes before the host call it names, so a crash inside that call is reported under the right
  // action.
  void log(const char *what) {
    doing(what);
    ++actions;
    if (o.log) o.log(h.tick(), what);
  }

  // Null once every plug-in is unloaded; callers then do nothing.
  host::Gauge *any_gauge() {
    const auto &gs = h.gauges();
    return gs.empty() ? nullptr : gs[r.below(gs.size())].get();
  }

  void click() {
    host::Gauge *g = any_gauge();
    if (!g) return;
    auto spots = g->spots();
    int x, y;
    if (!spots.empty() && r.chance(85)) {
      const gauge::ClickSpot *s = spots[r.below(spots.size())];
      // Inside the spot, right and bottom edges left out: x 90 and w 38 give 90 to 127. A width or
      // height of zero or less counts as 1.
      x = s->x + static_cast<int>(r.below(s->w > 0 ? s->w : 1));
      y = s->y + static_cast<int>(r.below(s->h > 0 ? s->h : 1));
    } else {
      x = static_cast<int>(r.between(-50, 2000));
      y = static_cast<int>(r.between(-50, 1200));
    }
    char what[160];
    // Presses and releases also go out alone, so a plug-in may see a release with no press, or two
    // presses running.
    switch (r.below(5)) {
      case 0:
        std::snprintf(what, sizeof what, "left press on %s at %d,%d", g->name().c_str(), x, y);
        log(what);
        h.press(g->name(), x, y);
        break;
      case 1:
        std::snprintf(what, sizeof what, "left release on %s at %d,%d", g->name().c_str(), x, y);
        log(what);
        h.release(g->name(), x, y);
        break;
      case 2:
        std::snprintf(what, sizeof what, "right press on %s at %d,%d", g->name().c_str(), x, y);
        log(what);
        h.right_press(g->name(), x, y);
        break;
      case 3:
        std::snprintf(what, sizeof what, "right release on %s", g->name().c_str());
        log(what);
        h.right_release(g->name());
        break;
      default:
        std::snprintf(what, sizeof what, "left click on %s at %d,%d", g->name().c_str(), x, y);
        log(what);
        h.press(g->name(), x, y);
        h.release(g->name(), x, y);
        break;
    }
  }

  void dial() {
    int steps = static_cast<int>(r.between(1, 60));
    bool up = r.chance(50);
    char what[80];
    std::snprintf(what, sizeof what, "dial %s %d steps", up ? "up" : "down", steps);
    log(what);
    for (int i = 0; i < steps; ++i) h.key_event(up ? kDialUp : kDialDown, 0, "captain");
  }

  void crew() {
    auto names = h.crew_names();
    if (names.empty()) return;
    const std::string &name = r.pick(names);
    int32_t v = r.crew_value();
    char what[160];
    std::snprintf(what, sizeof what, "crew %s = %d", name.c_str(), v);
    log(what);
    h.set_crew(name, v);
  }

  void token() {
    // Mostly the tokens the plug-ins read, otherwise any small number.
    std::vector<uint32_t> read;
    // A token read by several plug-ins is listed several times and so is picked more often.
    for (const auto &g : h.gauges())
      for (uint32_t t : g->refresh_order()) read.push_back(t);
    // An empty list skips the chance draw and falls back to an id from 0 to 1023.
    uint32_t id = !read.empty() && r.chance(80) ? r.pick(read) : static_cast<uint32_t>(r.below(1024));
    double v = r.token_value();
    char what[120];
    std::snprintf(what, sizeof what, "token %u = %g", id, v);
    log(what);
    if (r.chance(20))
      h.ramp_token(id, v, static_cast<int>(r.between(1, 200)));
    else
      h.set_token(id, v);
  }

  void window() {
    auto &panels = h.windows().panels();
    if (panels.empty()) return;
    host::PanelWindow &w = panels[r.below(panels.size())];
    char what[160];
    switch (r.below(5)) {
      case 0:
        std::snprintf(what, sizeof what, "open window %d", w.spec.ident);
        log(what);
        h.key_event(kOpenWindow, w.spec.ident, "captain");
        break;
      case 1:
        std::snprintf(what, sizeof what, "close window %d", w.spec.ident);
        log(what);
        h.key_event(kCloseWindow, w.spec.ident, "captain");
        break;
      case 2: {
        host::Rect rect;
        rect.left = static_cast<int>(r.between(-2000, 3000));
        rect.top = static_cast<int>(r.between(-2000, 3000));
        // The size runs from -10 to 2000, so empty and inside-out rectangles are tried too.
        rect.right = rect.left + static_cast<int>(r.between(-10, 2000));
        rect.bottom = rect.top + static_cast<int>(r.between(-10, 2000));
        std::snprintf(what, sizeof what, "move window %s to %d,%d %dx%d", w.spec.title.c_str(),
                      rect.left, rect.top, rect.width(), rect.height());
        log(what);
        h.windows().move(w.spec.title, rect);
        break;
      }
      case 3:
        std::snprintf(what, sizeof what, "%s window %s", w.docked ? "undock" : "dock", w.spec.title.c_str());
        log(what);
        h.windows().set_docked(w.spec.title, !w.docked);
        break;
      default: {
        // Drawn without a look at the window list, so it may be an ident no panel has; the close
        // follows the open within the same tick.
        int ident = static_cast<int>(r.between(-5, 70000));
        std::snprintf(what, sizeof what, "open and close unknown window %d", ident);
        log(what);
        h.key_event(kOpenWindow, ident, "captain");
        h.key_event(kCloseWindow, ident, "captain");
        break;
      }
    }
  }

  void screen() {
    host::Screen &s = h.screen();
    // The bounds 8 and 7 below must match these list lengths. Zero sizes reach any scale worked
    // out from pixels and millimetres.
    static const int px[] = {0, 1, 640, 1024, 1600, 1920, 3840, 16384};
    static const int mm[] = {0, 1, 160, 270, 400, 600, 2000};
    s.width_px = px[r.below(8)];
    s.height_px = px[r.below(8)];
    s.width_mm = mm[r.below(7)];
    s.height_mm = mm[r.below(7)];
    char what[120];
    std::snprintf(what, sizeof what, "screen %dx%d px, %dx%d mm", s.width_px, s.height_px,
                  s.width_mm, s.height_mm);
    log(what);
  }

  void plugins() {
    char what[200];
    // Once something is out, 60 in 100 of these actions bring one back, which keeps the panel from
    // emptying over a long run.
    if (!unloaded.empty() && r.chance(60)) {
      size_t i = r.below(unloaded.size());
      std::snprintf(what, sizeof what, "load %s again", unloaded[i].c_str());
      log(what);
      h.load(unloaded[i]);
      unloaded.erase(unloaded.begin() + static_cast<long>(i));
      return;
    }
    host::Gauge *g = any_gauge();
    if (!g) return;
    // A copy, because a restart or unload may do away with the gauge that holds the name; its path
    // is saved before the unload for the same reason.
    std::string name = g->name();
    if (r.chance(50)) {
      std::snprintf(what, sizeof what, "restart %s", name.c_str());
      log(what);
      h.restart(name);
    } else {
      std::snprintf(what, sizeof what, "unload %s", name.c_str());
      log(what);
      unloaded.push_back(g->path());
      h.unload(name);
    }
  }

  // The shares are per hundred: 35 click, 15 dial, 15 crew, 20 token, 10 window, 2 screen and the
  // remaining 3 plug-ins.
  void act() {
    switch (r.below(100)) {
      case 0 ... 34: click(); break;
      case 35 ... 49: dial(); break;
      case 50 ... 64: crew(); break;
      case 65 ... 84: token(); break;
      case 85 ... 94: window(); break;
      case 95 ... 96: screen(); break;
      default: plugins(); break;
    }
  }
};

}  // namespace

std::string chaos_where() {
  char out[256];
  std::snprintf(out, sizeof out, "seed %llu, tick %lld, %s", static_cast<unsigned long long>(g_seed),
                static_cast<long long>(g_tick), g_action);
  return out;
}

// g_tick is the tick under way, counted from 0, so a crash in tick 41 needs 42 ticks to be reached
// again. The tick limit feeds no draw, so the shorter run makes the same actions up to there.
std::string chaos_replay() {
  char out[128];
  std::snprintf(out, sizeof out, "tarvox chaos --seed %llu --ticks %lld",
                static_cast<unsigned long long>(g_seed), static_cast<long long>(g_tick + 1));
  return out;
}

namespace {
// FNV-1a: the byte goes in before the multiplication, and `h` carries the running value, so calls
// can be chained.
uint64_t fnv(uint64_t h, const void *data, size_t n) {
  const auto *p = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}
// The five numbers are widened to one type so the array has no padding to hash. `real` goes in bit
// for bit, so 0.0 and -0.0 differ. Each text goes in with its terminator, so "ab", "c" and "a",
// "bc" differ.
uint64_t digest_of(uint64_t h, const host::Entry &e) {
  const int64_t numbers[] = {e.tick, static_cast<int64_t>(e.kind), e.a, e.b, e.c};
  h = fnv(h, numbers, sizeof numbers);
  h = fnv(h, &e.real, sizeof e.real);
  for (const std::string *s : {&e.actor, &e.name, &e.text}) h = fnv(h, s->c_str(), s->size() + 1);
  return h;
}
}  // namespace

// The order of the setup draws is part of what a seed means: folder, panel configuration, sound
// library, missing function, then the driver's own seed.
ChaosResult run_chaos(const ChaosOptions &o) {
  g_seed = o.seed;
  g_tick = 0;
  doing("setting up");
  Random r(o.seed);
  fs::path root = fs::path(o.work_dir) / ("seed-" + std::to_string(o.seed));
  make_sim_root(r, root);

  host::Options ho;
  ho.gauge_dir = o.gauge_dir;
  ho.sim_root = root.string();
  ho.panel_cfg = make_panel_config(r);
  ho.sound_library = !r.chance(5);
  static const char *const kSoundFunctions[] = {"GaugePlaySound", "GaugeStopSound", "PlaySoundGroup",
                                                "Playing_Sound_Status", "AddSoundToGroup"};
  if (r.chance(10)) ho.missing_sound_functions.push_back(kSoundFunctions[r.below(5)]);

  ChaosResult result;
  {
    uint64_t digest = 0xcbf29ce484222325ull;  // outlives the host, whose unloading is journalled
    host::Host h(ho);
    // Subscribed before the panel loads, so the plug-ins' start-up is in the digest.
    h.journal().subscribe([&digest](const host::Entry &e) { digest = digest_of(digest, e); });
    host::Aircraft aircraft(h);
    doing("loading the panel");
    h.load_panel();
    result.plugins = static_cast<int>(h.gauges().size());
    Driver d{Random(r.next()), h, o, {}, 0};
    for (int64_t t = 0; t < o.ticks; ++t) {
      g_tick = h.tick();
      // Quiet stretches let the flows run on what was done to them.
      int n = d.r.chance(70) ? 0 : static_cast<int>(d.r.between(1, 3));
      // Seven ticks in ten pass untouched and the others get 1 to 3 actions, about 0.6 a tick on
      // average.
      for (int i = 0; i < n; ++i) d.act();
      doing("update cycle");
      h.run(1);
      // The journal of a long run would only grow: keep memory flat.
      if (h.journal().size() > 200000) h.journal().clear();
    }
    result.ticks = h.tick();
    result.actions = d.actions;
    // Taken while the host still lives, so what unloading journals is not part of the result.
    result.journal_digest = digest;
    doing("unloading");
  }
  std::error_code ec;
  // Runs after the block above has destroyed the host, which was given this folder; a failure to
  // remove it is ignored.
  fs::remove_all(root, ec);
  doing("done");
  return result;
}

}  // namespace sim
