/*
 * Models panel windows as a list and derives the windowing system's view from it on demand. The
 * constructor fills the list from the configuration, and open, close, set_docked and move change
 * its entries. The lookups by handle, class or title rebuild the view through native(), so they
 * reflect the current state and no handle table has to be kept in step.
 */
#include "host/windows.h"

#include <cstring>

namespace host {
namespace {

// Handles: the main window is 0x1000; panel i docked is 0x2000 + i; undocked it is a floating
// frame 0x3000 + i holding the child 0x4000 + i.
constexpr uintptr_t kMain = 0x1000;
constexpr uintptr_t kDocked = 0x2000;
constexpr uintptr_t kFloat = 0x3000;
constexpr uintptr_t kChild = 0x4000;

// Values above 0 and up to 1 are fractions of the screen, others are pixels: on a 1024 wide screen
// 0.5 gives 512 and 1.0 gives 1024, while 200.0 stays 200.
int scale(double v, int screen) {
  return v <= 1.0 && v > 0.0 ? static_cast<int>(v * screen) : static_cast<int>(v);
}

bool matches(const char *want, const std::string &have) {
  return want == nullptr || have == want;
}

}  // namespace

Windows::Windows(const PanelConfig &config, int screen_w, int screen_h)
    : screen_w_(screen_w), screen_h_(screen_h) {
  for (const auto &spec : config.windows) {
    PanelWindow w;
    w.spec = spec;
    w.rect.left = scale(spec.pos_x, screen_w);
    w.rect.top = scale(spec.pos_y, screen_h);
    w.rect.right = w.rect.left + scale(spec.size_w, screen_w);
    w.rect.bottom = w.rect.top + scale(spec.size_h, screen_h);
    w.open = spec.visible;
    w.docked = !spec.undocked;
    if (w.open) w.opened_tick = 0;
    panels_.push_back(w);
  }
}

// The first match wins if an ident occurs twice. The pointer leads into panels_ and is good only
// until that vector grows or shrinks.
PanelWindow *Windows::by_ident(int ident) {
  for (auto &w : panels_)
    if (w.spec.ident == ident) return &w;
  return nullptr;
}

PanelWindow *Windows::by_title(const std::string &title) {
  for (auto &w : panels_)
    if (w.spec.title == title) return &w;
  return nullptr;
}

bool Windows::open(int ident, int64_t tick) {
  PanelWindow *w = by_ident(ident);
  if (!w || w->open) return false;
  w->open = true;
  w->opened_tick = tick;
  return true;
}

bool Windows::close(int ident) {
  PanelWindow *w = by_ident(ident);
  if (!w || !w->open) return false;
  w->open = false;
  return true;
}

bool Windows::is_open(int ident) const {
  for (const auto &w : panels_)
    if (w.spec.ident == ident) return w.open;
  return false;
}

void Windows::set_docked(const std::string &title, bool docked) {
  if (PanelWindow *w = by_title(title)) w->docked = docked;
}

void Windows::move(const std::string &title, Rect rect) {
  if (PanelWindow *w = by_title(title)) w->rect = rect;
}

std::vector<NativeWindow> Windows::native() const {
  std::vector<NativeWindow> out;
  out.push_back({kMain, "FS98MAIN", "Flight Simulator 2004", 0, -1});
  for (size_t i = 0; i < panels_.size(); ++i) {
    const PanelWindow &w = panels_[i];
    // Closed panels are skipped but still count in i, so opening or closing one panel leaves the
    // handles of the others unchanged.
    if (!w.open) continue;
    int idx = static_cast<int>(i);
    if (w.docked) {
      out.push_back({kDocked + i, "AfxWnd", w.spec.title, kMain, idx});
    } else {
      out.push_back({kFloat + i, "FS98FLOAT", w.spec.title, 0, idx});
      out.push_back({kChild + i, "FS98CHILD", w.spec.title, kFloat + i, idx});
    }
  }
  return out;
}

// Only top-level windows qualify, so a docked panel is not found here; it takes find_child with
// the main window as parent.
uintptr_t Windows::find(const char *cls, const char *title) const {
  for (const auto &n : native())
    if (n.parent == 0 && matches(cls, n.cls) && matches(title, n.title)) return n.handle;
  return 0;
}

uintptr_t Windows::find_child(uintptr_t parent, uintptr_t after, const char *cls,
                              const char *title) const {
  // Without `after` the search starts at the first child. Otherwise candidates count only once
  // that handle has gone by; if it is not among this parent's children, the answer is 0.
  bool passed = after == 0;
  for (const auto &n : native()) {
    if (n.parent != parent) continue;
    if (!passed) {
      if (n.handle == after) passed = true;
      continue;
    }
    if (matches(cls, n.cls) && matches(title, n.title)) return n.handle;
  }
  return 0;
}

bool Windows::rect_of(uintptr_t handle, Rect *out) const {
  if (handle == kMain) {
    *out = Rect{0, 0, screen_w_, screen_h_};
    return true;
  }
  for (const auto &n : native()) {
    // The main window carries panel -1, which must not be used as an index.
    if (n.handle != handle || n.panel < 0) continue;
    const PanelWindow &w = panels_[n.panel];
    *out = w.rect;
    // A child at 100,100 to 300,200 gives a frame of 96,78 to 304,204. The stored rectangle is
    // that of the child, so only the copy is widened.
    if (n.cls == "FS98FLOAT") {
      // The floating frame has a caption and borders around its client child.
      out->left -= 4;
      out->right += 4;
      out->top -= 22;
      out->bottom += 4;
    }
    return true;
  }
  return false;
}

std::string Windows::title_of(uintptr_t handle) const {
  for (const auto &n : native())
    if (n.handle == handle) return n.title;
  return {};
}

}  // namespace host
