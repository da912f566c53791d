// The panel windows of the emulated simulator: a top-level "FS98MAIN" window holding the
// docked panel windows as children, and one "FS98FLOAT" window with an "FS98CHILD" inside for
// each undocked one. A panel window exists, and can be found, only while it is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/panel_config.h"

namespace host {

class Journal;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

struct PanelWindow {
  WindowSpec spec;
  Rect rect;            // screen pixels
  bool open = false;
  bool docked = true;
  int64_t opened_tick = -1;
};

// One window of the windowing system as the seam exposes it.
struct NativeWindow {
  uintptr_t handle;
  std::string cls;
  std::string title;
  uintptr_t parent;  // 0 for a top-level window
  int panel;         // index into panels(), -1 for the main window
};

class Windows {
 public:
  Windows(const PanelConfig &config, int screen_w, int screen_h);

  std::vector<PanelWindow> &panels() { return panels_; }
  PanelWindow *by_ident(int ident);
  PanelWindow *by_title(const std::string &title);
  // Opening an open window and closing a closed one are harmless (return false).
  bool open(int ident, int64_t tick);
  bool close(int ident);
  void set_docked(const std::string &title, bool docked);
  void move(const std::string &title, Rect rect);
  bool is_open(int ident) const;

  // The windowing system's view.
  std::vector<NativeWindow> native() const;
  uintptr_t find(const char *cls, const char *title) const;
  uintptr_t find_child(uintptr_t parent, uintptr_t after, const char *cls, const char *title) const;
  bool rect_of(uintptr_t handle, Rect *out) const;
  std::string title_of(uintptr_t handle) const;

 private:
  std::vector<PanelWindow> panels_;
  int screen_w_, screen_h_;
};

}  // namespace host
