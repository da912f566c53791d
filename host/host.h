// The emulated panel host: loads `.gau` plug-ins through the same records and seam the
// simulator uses, drives their service cycle tick by tick, owns the crew variables, token
// variables, panel windows and the sound library stand-in, and writes every effect into the
// journal with its tick.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/records.h"
#include "host/journal.h"
#include "host/panel_config.h"
#include "host/plugin_file.h"

namespace host {

constexpr int kTicksPerSecond = 18;
// Text buffers handed to string elements; plug-ins write at most this many bytes.
constexpr int kTextBufferBytes = 128;

struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Screen {
  int width_px = 1600;
  int height_px = 1200;
  int width_mm = 400;
  int height_mm = 300;
};

struct Options {
  std::string gauge_dir;      // where `<name>.gau` files are found; default: the build's
  std::string sim_root;       // Linux folder that stands for the simulator's folder
  std::string windows_cwd = "C:\\Flight Simulator 9";  // what GetCurrentDirectoryA answers
  double default_sound_seconds = 1.5;  // for a voice file that is missing or unreadable
  Screen screen;
  std::string panel_cfg;      // panel configuration text; empty: the built-in one
  bool sound_library = true;  // whether "GaugeSound" can be loaded at all
  std::vector<std::string> missing_sound_functions;  // exports the library lacks
  // Journals every LoadLibraryA, GetModuleHandleA, GetProcAddress and FreeLibrary call as a
  // note named "binding" (off by default: plug-ins look their functions up every cycle).
  bool trace_sound_binding = false;
};

// One loaded plug-in, as the host sees it through its records.
class Gauge {
 public:
  const std::string &name() const { return name_; }
  const std::string &path() const { return path_; }
  gauge::GaugeHeader *header() const { return header_; }
  const std::vector<gauge::ElementHeader *> &elements() const { return elements_; }
  // Element i of the chain (0 is the background).
  gauge::ElementHeader *element(int i) const { return elements_.at(i); }
  gauge::Icon *icon(int i) const;
  gauge::String *string(int i) const;
  gauge::Slider *slider(int i) const;
  bool hidden(int i) const;
  bool lit(int i) const;
  std::string text(int i) const;  // a string element's current text
  // Click spots in list order (the parent and end entries left out).
  std::vector<gauge::ClickSpot *> spots() const;
  // Crew variable names in the order the plug-in bound them (every bind, repeats included).
  const std::vector<std::string> &bound_names() const { return bound_; }
  // The spot a press holds down to repeat once a cycle, -1 for none.
  int held_spot() const { return held_spot_; }
  // Token ids in the order the plug-in refreshed them at its latest pre-update.
  const std::vector<uint32_t> &refresh_order() const { return refreshed_; }

 private:
  friend class Host;
  std::string name_, path_;
  std::unique_ptr<PluginFile> file_;  // released last: the records below live in it
  const GaugeCalls *calls_ = nullptr;
  gauge::LinkageRecord *linkage_ = nullptr;
  gauge::ImportRecord *imports_ = nullptr;
  gauge::GaugeHeader *header_ = nullptr;
  std::vector<gauge::ElementHeader *> elements_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<std::string> bound_;
  std::vector<uint32_t> refreshed_;
  int window_ = -1;     // index of the panel window that shows it, -1 when none does
  int held_spot_ = -1;  // spot index held with repeat, -1 for none
  uint32_t held_event_ = 0;
  int held_x_ = 0, held_y_ = 0;
};

class Sounds;
class Windows;

class Host {
 public:
  explicit Host(Options options = {});
  ~Host();
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  // The one host the seam's calls go to (the last one constructed and not yet destroyed).
  static Host *current();

  // Loads `<gauge_dir>/<name>.gau` (or a path ending in ".gau") and runs pre-initialize. The
  // file is an ELF plug-in or, in the 32-bit host, a Windows one (a PE32 i386 DLL).
  Gauge &load(const std::string &name_or_path);
  // Loads every gauge the panel configuration names, in its order.
  void load_panel();
  // Pre-kill, then release the library.
  void unload(const std::string &name);
  // Pre-kill and pre-initialize again without unloading: state survives.
  void restart(const std::string &name);
  Gauge &gauge(const std::string &name);
  bool has_gauge(const std::string &name) const;
  const std::vector<std::unique_ptr<Gauge>> &gauges() const { return gauges_; }

  // One update cycle of every gauge; tick() counts completed cycles.
  void run(int cycles = 1);
  void run_seconds(double seconds) { run(static_cast<int>(seconds * kTicksPerSecond + 0.5)); }
  int64_t tick() const { return tick_; }

  // Mouse input between cycles, at a point relative to the gauge. Returns whether a spot
  // took it. A left press on a spot with repeat in its mask repeats once per cycle until
  // release() or right_release().
  bool click(const std::string &gauge, int x, int y, uint32_t event);
  bool press(const std::string &gauge, int x, int y);
  bool release(const std::string &gauge, int x, int y);
  bool right_press(const std::string &gauge, int x, int y);
  void right_release(const std::string &gauge);
  // A held button on a repeating spot stops repeating; its release comes later, as usual.
  void stop_repeat(const std::string &gauge);
  // By spot: index in list order (0 is the first spot after the parent entry), at its centre.
  bool press_spot(const std::string &gauge, int spot);
  bool release_spot(const std::string &gauge, int spot);
  bool right_press_spot(const std::string &gauge, int spot);
  // A left press and its release with one cycle between them.
  void tap_spot(const std::string &gauge, int spot);

  // Shared crew variables: every name exists before the first bind. Setting a name that no
  // catalogue lists creates it.
  int32_t crew(const std::string &name) const;
  void set_crew(const std::string &name, int32_t value);
  int32_t *crew_cell(const std::string &name);
  std::vector<std::string> crew_names() const;

  // Token variables by number.
  double token(uint32_t id) const;
  void set_token(uint32_t id, double value);
  // Writes a token as a model does every cycle: no journal line; a ramp on it is dropped.
  void model_token(uint32_t id, double value);
  // Moves a token in a straight line to `target` over `cycles` cycles (one step per cycle).
  void ramp_token(uint32_t id, double target, int cycles);

  // Sends a key event as the simulator would receive it (journaled, with its effects).
  void key_event(uint32_t id, int32_t value, const std::string &actor = "host");
  // Extra effects of key events (the aircraft model adds its own); run after the built-ins.
  void on_key_event(std::function<void(Host &, uint32_t id, int32_t value)> effect);
  // Runs before each cycle (for scripted models).
  void on_cycle(std::function<void(Host &)> step);

  Journal &journal() { return journal_; }
  const Journal &journal() const { return journal_; }
  Windows &windows() { return *windows_; }
  Sounds &sounds() { return *sounds_; }
  const Options &options() const { return options_; }
  Screen &screen() { return options_.screen; }

  // The name of the gauge whose code is running, or "host".
  const std::string &actor() const { return actor_; }
  // How many loads of "GaugeSound" are not yet released.
  int sound_library_refs() const { return sound_refs_; }
  // Maps a Windows path (relative to the simulator's folder, or under windows_cwd) to a
  // Linux path under sim_root; empty when it lies elsewhere.
  std::string map_path(const std::string &windows_path) const;

 private:
  friend struct Seam;
  void run_gauge(Gauge &g);
  // Every element of the chain in order; Native: the callbacks called directly.
  template <bool Native>
  void run_elements(Gauge &g);
  // The token refresh service of the current host, called for every token of every plug-in
  // every cycle: kept inside the library (no lookup through its symbol table). Its common case
  // is done in place, anything else by refresh().
  __attribute__((visibility("hidden"))) static void refresh_current(gauge::ModuleVar *var);
  __attribute__((visibility("hidden"), noinline)) void refresh(gauge::ModuleVar *var);
  void bind(gauge::ModuleVar *var, const char *name);
  void note_crew_changes();
  int32_t *add_crew(const std::string &name);
  bool deliver(Gauge &g, int x, int y, uint32_t event, int *spot_out);
  void call_gauge(Gauge &g, int32_t service);

  Options options_;
  Journal journal_;
  std::unique_ptr<Windows> windows_;
  std::unique_ptr<Sounds> sounds_;
  std::vector<std::unique_ptr<Gauge>> gauges_;
  std::map<std::string, std::unique_ptr<int32_t>> crew_;
  // Token values. The numbers the crew reads are all small, so they live in a flat table that
  // the cycle reads without a search; any other number goes to the map.
  struct TokenTable {
    static constexpr uint32_t kFlat = 1024;
    std::vector<double> flat = std::vector<double>(kFlat, 0.0);
    std::map<uint32_t, double> other;
    double get(uint32_t id) const { return id < kFlat ? flat[id] : get_other(id); }
    // Out of line: the search would cost every refresh its registers.
    double get_other(uint32_t id) const;
    double &at(uint32_t id) { return id < kFlat ? flat[id] : other[id]; }
  };
  TokenTable tokens_;
  struct Ramp {
    double step;
    double target;
    int left;
  };
  std::map<uint32_t, Ramp> ramps_;
  std::vector<std::function<void(Host &, uint32_t, int32_t)>> key_effects_;
  std::vector<std::function<void(Host &)>> cycle_steps_;
  std::vector<uint8_t> service_table_;
  std::vector<uint8_t> windows_service_table_;  // the same routines, stdcall
  // The cells watched for writes, in creation order: their names, and apart from them (the
  // check runs after every callback) each cell with the value last journalled.
  std::vector<std::string> crew_watch_names_;
  struct CrewSeen {
    int32_t *cell;
    int32_t seen;
  };
  std::vector<CrewSeen> crew_watch_;
  int64_t tick_ = 0;
  std::string actor_ = "host";
  Gauge *calling_ = nullptr;  // the gauge whose code is running
  int sound_refs_ = 0;
};

}  // namespace host
