/*
 * Plays the simulator's part for one gauge plug-in. load() collects the exported elements and
 * click spots, start() installs the service table and sends pre-initialize, cycle() runs one
 * update, and unload() sends pre-kill before freeing the module. The service functions called by
 * the plug-in are static and receive no host pointer, so they find their host through current_,
 * which is set before each call into the plug-in. load() must succeed before the others are used.
 */
#include "tests/windows/mini_host.h"

#include <stdio.h>
#include <string.h>

#include "tests/windows/probe.h"

namespace wintest {
namespace {

constexpr char kCanary = static_cast<char>(0xA5);
constexpr int kTextBuffer = 2 * MiniHost::kTextCapacity;
constexpr int kMaxChain = 256;
constexpr int kMaxSpots = 256;

uint32_t word(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

MiniHost *MiniHost::current_ = nullptr;

MiniHost::MiniHost() {
  // The service constants are byte offsets into a table of four-byte pointers, so offset 12 would
  // be slot 3.
  table_[gauge::kServiceKeyEvent / 4] = reinterpret_cast<void *>(&MiniHost::key_event);
  table_[gauge::kServiceBindVar / 4] = reinterpret_cast<void *>(&MiniHost::bind_var);
  table_[gauge::kServiceRefreshVar / 4] = reinterpret_cast<void *>(&MiniHost::refresh_var);
}

MiniHost::~MiniHost() {
  if (module) FreeLibrary(module);
  if (current_ == this) current_ = nullptr;
}

bool MiniHost::load(const char *path, std::string &why) {
  module = LoadLibraryA(path);
  if (!module) {
    why = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return false;
  }
  linkage = reinterpret_cast<gauge::LinkageRecord *>(GetProcAddress(module, "Linkage"));
  imports = reinterpret_cast<gauge::ImportRecord *>(GetProcAddress(module, "ImportTable"));
  if (!linkage || !imports) {
    why = "the module does not export Linkage and ImportTable";
    return false;
  }
  header = linkage->gauges[0];
  if (!header || !header->root || !*header->root) {
    why = "no gauge header or root element";
    return false;
  }
  // Follows the first child of each element; the limit also ends a chain that loops back on
  // itself.
  for (gauge::ElementHeader *e = *header->root; e && chain.size() < kMaxChain;) {
    chain.push_back(e);
    e = e->children ? e->children[0] : nullptr;
  }
  for (int i = 0; header->spots && i < kMaxSpots && header->spots[i].kind != gauge::kSpotEnd; ++i)
    if (header->spots[i].kind == gauge::kSpotClick) spots.push_back(&header->spots[i]);
  // The host hands every string element a text buffer of its own.
  for (gauge::ElementHeader *e : chain) {
    if (e->kind != gauge::kString) continue;
    std::vector<char> &buffer = texts_[e];
    // The buffer is twice the text capacity. The second half keeps the canary value, so check_text
    // can tell when a callback wrote too far.
    buffer.assign(kTextBuffer, kCanary);
    buffer[0] = '\0';
    reinterpret_cast<gauge::String *>(e)->text = buffer.data();
  }
  return true;
}

void MiniHost::start() {
  current_ = this;
  // The table must be in place before pre-initialize, because the plug-in binds its variables
  // through it.
  imports->services = table_;
  service(gauge::kPreInitialize);
}

void MiniHost::unload() {
  if (!module) return;
  service(gauge::kPreKill);
  FreeLibrary(module);
  module = nullptr;
}

void MiniHost::call(const void *fn, std::initializer_list<uint32_t> args) {
  int32_t left = 0;
  current_ = this;
  wintest_call(fn, args.begin(), static_cast<int>(args.size()), &left);
  // A non-zero remainder is counted and the run continues; the tests read the total at the end.
  if (left != 0) ++stack_faults;
}

double MiniHost::call_double(const void *fn, gauge::ElementHeader *e) {
  int32_t left = 0;
  uint32_t arg = word(e);
  current_ = this;
  double v = wintest_call_double(fn, &arg, 1, &left);
  if (left != 0) ++stack_faults;
  return v;
}

void MiniHost::service(int32_t code) {
  call(reinterpret_cast<const void *>(header->callback),
       {word(header), static_cast<uint32_t>(code), 0});
}

void MiniHost::cycle(bool shown) {
  service(gauge::kPreUpdate);
  for (gauge::ElementHeader *e : chain) {
    switch (e->kind) {
      case gauge::kString: {
        auto *s = reinterpret_cast<gauge::String *>(e);
        // The value is filled in before the callback runs, so the callback can use it; token 0 is
        // skipped.
        if (s->token) s->value = tokens_[s->token];
        if (s->callback) call_double(reinterpret_cast<const void *>(s->callback), e);
        check_text(e);
        break;
      }
      case gauge::kIcon: {
        auto *icon = reinterpret_cast<gauge::Icon *>(e);
        if (icon->callback)
          icon->value = call_double(reinterpret_cast<const void *>(icon->callback), e);
        break;
      }
      case gauge::kSlider: {
        auto *slider = reinterpret_cast<gauge::Slider *>(e);
        if (slider->x_callback)
          slider->x_value = call_double(reinterpret_cast<const void *>(slider->x_callback), e);
        if (slider->y_callback)
          slider->y_value = call_double(reinterpret_cast<const void *>(slider->y_callback), e);
        break;
      }
      default:
        break;
    }
  }
  // A gauge that is not shown still gets its update and callbacks, but no pre-draw.
  if (shown) service(gauge::kPreDraw);
}

bool MiniHost::click(int32_t x, int32_t y, uint32_t event) {
  for (size_t i = 0; i < spots.size(); ++i) {
    const gauge::ClickSpot &s = *spots[i];
    // The right and bottom edges are outside: a spot at x 10 with width 10 takes 10 to 19.
    if (x < s.x || y < s.y || x >= s.x + s.w || y >= s.y + s.h) continue;
    // A spot that does not take this event is passed over, so a later one under the same point
    // can.
    if (!(s.mask & event)) continue;
    press(s, {x, y}, event);
    return true;
  }
  return false;
}

void MiniHost::click_spot(size_t n, uint32_t event) {
  const gauge::ClickSpot &s = *spots.at(n);
  press(s, {s.x + s.w / 2, s.y + s.h / 2}, event);
}

void MiniHost::press(const gauge::ClickSpot &spot, gauge::Point point, uint32_t event) {
  if (spot.handler) call(reinterpret_cast<const void *>(spot.handler), {word(&point), event});
}

int32_t &MiniHost::cell(const std::string &name) { return cells_[name]; }

std::string MiniHost::text(const gauge::ElementHeader *e) const {
  auto it = texts_.find(e);
  if (it == texts_.end()) return {};
  return std::string(it->second.data(), strnlen(it->second.data(), kTextCapacity));
}

void MiniHost::check_text(const gauge::ElementHeader *e) {
  const std::vector<char> &buffer = texts_[e];
  // The terminator must lie within the first half, and the loop below requires the second half to
  // be untouched.
  bool terminated = memchr(buffer.data(), 0, kTextCapacity) != nullptr;
  bool intact = true;
  for (int i = kTextCapacity; i < kTextBuffer; ++i) intact = intact && buffer[i] == kCanary;
  if (!terminated || !intact) ++text_faults;
}

void __stdcall MiniHost::key_event(uint32_t id, uint32_t value) {
  current_->key_events.push_back({id, static_cast<int32_t>(value)});
}

void __stdcall MiniHost::bind_var(gauge::ModuleVar *var, const char *name) {
  current_->bound.push_back(name);
  // The variable and cell() share this storage, so a value set by a test needs no copying.
  var->cell = &current_->cells_[name];
}

void __stdcall MiniHost::refresh_var(gauge::ModuleVar *var) {
  current_->refreshed.push_back(var->token);
  // The old value is saved before the token table overwrites it.
  var->previous = var->value;
  var->value = current_->tokens_[var->token];
}

}  // namespace wintest
