#include "frame/services.h"

#include <cstring>

#include "frame/module.h"

namespace frame {
namespace {

template <typename Routine>
Routine routine(uint32_t offset) {
  void *table = ImportTable.services;
  if (!table) return nullptr;
  Routine fn;
  std::memcpy(&fn, static_cast<char *>(table) + offset, sizeof fn);
  return fn;
}

}  // namespace

void key_event(uint32_t id, int32_t value) {
  if (auto fn = routine<gauge::KeyEventRoutine>(gauge::kServiceKeyEvent))
    fn(id, static_cast<uint32_t>(value));
}

void bind_var(gauge::ModuleVar *var, const char *name) {
  if (auto fn = routine<gauge::BindVarRoutine>(gauge::kServiceBindVar)) fn(var, name);
}

void refresh_var(gauge::ModuleVar *var) {
  if (auto fn = routine<gauge::RefreshVarRoutine>(gauge::kServiceRefreshVar)) fn(var);
}

// Every gauge refreshes all its tokens every cycle. The host does not touch its table while a
// routine of it runs, so the routine is read once for the whole loop.
void refresh_tokens(Token *const *tokens, int count) {
  auto fn = routine<gauge::RefreshVarRoutine>(gauge::kServiceRefreshVar);
  if (!fn) return;
  for (int i = 0; i < count; ++i) fn(&tokens[i]->rec);
}

void open_panel_window(int32_t ident) { key_event(event::kOpenWindow, ident); }
void close_panel_window(int32_t ident) { key_event(event::kCloseWindow, ident); }

}  // namespace frame
