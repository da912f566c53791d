// A small stand-in for the simulator's panel system, built for Windows like the plug-ins: it
// loads a .gau with LoadLibrary, fills its ImportTable with a service table of its own and
// drives the gauge in the simulator's order, every call through the stdcall probe.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "frame/records.h"

namespace wintest {

struct KeyEvent {
  uint32_t id;
  int32_t value;
};

class MiniHost {
 public:
  // Text buffers handed to string elements: the plug-ins write at most this many bytes.
  static constexpr int kTextCapacity = 128;

  MiniHost();
  ~MiniHost();
  MiniHost(const MiniHost &) = delete;
  MiniHost &operator=(const MiniHost &) = delete;

  // Loads the module and finds its records; false, with the reason, when it cannot. Does not
  // call the gauge yet.
  bool load(const char *path, std::string &why);
  // Pre-kill, then releases the module.
  void unload();

  HMODULE module = nullptr;
  gauge::LinkageRecord *linkage = nullptr;
  gauge::ImportRecord *imports = nullptr;
  gauge::GaugeHeader *header = nullptr;
  std::vector<gauge::ElementHeader *> chain;  // the root first
  std::vector<gauge::ClickSpot *> spots;      // the click spots (kind 2) in order

  // Fills ImportTable and calls pre-initialize.
  void start();
  void service(int32_t code);
  // One update cycle: pre-update, every element of the chain hidden or not, then pre-draw
  // when the gauge's window is shown.
  void cycle(bool shown = true);
  // A click at (x, y) relative to the gauge: the first spot holding the point whose mask has
  // the event's bit. False when no spot takes it.
  bool click(int32_t x, int32_t y, uint32_t event);
  // The handler of the n-th click spot, called directly with the event.
  void click_spot(size_t n, uint32_t event);

  int32_t &cell(const std::string &name);
  void set_token(uint32_t id, double value) { tokens_[id] = value; }
  std::string text(const gauge::ElementHeader *e) const;

  std::vector<std::string> bound;   // crew variable names, in bind order
  std::vector<uint32_t> refreshed;  // token ids, in refresh order
  std::vector<KeyEvent> key_events;

  // Calls after which the plug-in had not taken its own arguments off the stack, and string
  // callbacks that wrote past the text capacity or left no terminator.
  int stack_faults = 0;
  int text_faults = 0;

 private:
  static void __stdcall key_event(uint32_t id, uint32_t value);
  static void __stdcall bind_var(gauge::ModuleVar *var, const char *name);
  static void __stdcall refresh_var(gauge::ModuleVar *var);

  void call(const void *fn, std::initializer_list<uint32_t> args);
  double call_double(const void *fn, gauge::ElementHeader *e);
  void check_text(const gauge::ElementHeader *e);
  void press(const gauge::ClickSpot &spot, gauge::Point point, uint32_t event);

  static MiniHost *current_;
  void *table_[64] = {};
  std::map<std::string, int32_t> cells_;
  std::map<uint32_t, double> tokens_;
  std::map<const gauge::ElementHeader *, std::vector<char>> texts_;
};

}  // namespace wintest
