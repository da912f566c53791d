// The host's service table as the plug-ins use it: key events, crew-variable binding and
// token refresh. Every call reads the table address from ImportTable at the moment of the call
// (a pre-update's refresh of all the tokens reads it once, at its start); a routine the host
// left out is never called.
#pragma once

#include "frame/records.h"

namespace frame {

// Key event ids the plug-ins send.
namespace event {
constexpr uint32_t kOpenWindow = 0x103CB;
constexpr uint32_t kCloseWindow = 0x103CC;
constexpr uint32_t kDialUp = 0x10311;
constexpr uint32_t kDialDown = 0x10312;
constexpr uint32_t kCallAnswered = 0x103AE;
}  // namespace event

void key_event(uint32_t id, int32_t value = 0);
void bind_var(gauge::ModuleVar *var, const char *name);
void refresh_var(gauge::ModuleVar *var);
void open_panel_window(int32_t ident);
void close_panel_window(int32_t ident);

// A shared crew variable: bound by name at pre-initialize, then read and written in place.
// A cell the host never bound reads as 0 and swallows writes.
struct CrewVar {
  const char *name;
  gauge::ModuleVar rec;

  int32_t get() const { return rec.cell ? *rec.cell : 0; }
  void set(int32_t v) const {
    if (rec.cell) *rec.cell = v;
  }
  operator int32_t() const { return get(); }
  CrewVar &operator=(int32_t v) {
    set(v);
    return *this;
  }
  // Toggles write 1 when the cell reads 0 and 0 otherwise.
  void toggle() const { set(get() == 0 ? 1 : 0); }
};

// A host token variable, refreshed at every pre-update in declaration order.
struct Token {
  gauge::ModuleVar rec;
  double value() const { return rec.value; }
  operator double() const { return rec.value; }
  // Conversions to integers truncate toward zero.
  int32_t whole() const { return static_cast<int32_t>(rec.value); }
};

// Refreshes each token in turn, as refresh_var() would one by one (the gauge's pre-update),
// with the routine read once for all of them.
void refresh_tokens(Token *const *tokens, int count);

constexpr CrewVar crew_var(const char *name) { return CrewVar{name, {}}; }
constexpr Token token(uint32_t id) { return Token{{id, nullptr, 0, 0.0, 0.0}}; }

}  // namespace frame
