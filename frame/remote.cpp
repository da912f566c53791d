/*
 * Turns a switch position or a key combination into Windows input. A click goes through post_one()
 * twice, press then release; each pass measures the screen, looks the window up by title and posts
 * a message whose coordinates click_lparam() scales to the window's present size. Keystrokes take
 * no window: they enter the system's input stream and reach whichever window has the focus.
 */
#include "frame/remote.h"

#include "platform/platform.h"

namespace frame {
namespace {

struct Screen {
  float px, py;
};

Screen screen_density() {
  HDC dc = GetDC(nullptr);
  float horz_mm = static_cast<float>(GetDeviceCaps(dc, HORZSIZE));
  float vert_mm = static_cast<float>(GetDeviceCaps(dc, VERTSIZE));
  float horz_px = static_cast<float>(GetDeviceCaps(dc, HORZRES));
  float vert_px = static_cast<float>(GetDeviceCaps(dc, VERTRES));
  ReleaseDC(nullptr, dc);
  // Each ratio is rounded to single precision.
  volatile float px = horz_px / horz_mm;
  volatile float py = vert_px / vert_mm;
  return {px, py};
}

// A docked panel wins: it is a direct child of the main window. Otherwise the child is sought
// inside the floating window that bears the same title.
HWND find_target(const char *title) {
  HWND main = FindWindowA("FS98MAIN", nullptr);
  HWND docked = main ? FindWindowExA(main, nullptr, nullptr, title) : nullptr;
  if (docked) return docked;
  HWND floating = FindWindowA("FS98FLOAT", title);
  return floating ? FindWindowExA(floating, nullptr, "FS98CHILD", title) : nullptr;
}

void post_one(const char *title, RelPoint at, UINT msg) {
  Screen s = screen_density();
  HWND target = find_target(title);
  if (!target) return;
  RECT r;
  GetWindowRect(target, &r);
  int32_t w = r.right - r.left;
  int32_t h = r.bottom - r.top;
  PostMessageA(target, msg, 1, click_lparam(w, h, at, s.px, s.py));
}

}  // namespace

int32_t click_lparam(int32_t width, int32_t height, RelPoint at, float px, float py) {
  // Left to right in extended precision with single-precision constants; px cancels out but
  // for rounding, so the order of operations decides the last pixel.
  long double x = static_cast<long double>(width) / (static_cast<long double>(px) * at.b) *
                  (static_cast<long double>(px) * at.a);
  long double y = static_cast<long double>(height) / (static_cast<long double>(py) * at.d) *
                  (static_cast<long double>(py) * at.c);
  // The casts cut toward zero. For a 400 by 300 window and a = 50, b = 200, c = 30, d = 100, x is
  // 100 and y is 90, giving 0x005A0064; an x rounded to just under 100 would become 99.
  int32_t xi = static_cast<int32_t>(x);
  int32_t yi = static_cast<int32_t>(y);
  return static_cast<int32_t>((static_cast<uint32_t>(yi) << 16) |
                              (static_cast<uint32_t>(xi) & 0xFFFFu));
}

void remote_click(const char *title, RelPoint at, Button button) {
  UINT down = button == Button::Right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  UINT up = button == Button::Right ? WM_RBUTTONUP : WM_LBUTTONUP;
  post_one(title, at, down);
  post_one(title, at, up);
}

void send_keys(const uint8_t *keys, int count) {
  for (int i = 0; i < count; ++i) keybd_event(keys[i], 0, 0, 0);
  for (int i = count - 1; i >= 0; --i) keybd_event(keys[i], 0, KEYEVENTF_KEYUP, 0);
}

// `letter` is used as a virtual-key code, which among letters matches ASCII for capitals only: 'a'
// is 0x61, the keypad 1 key.
void send_tab_ctrl(char letter) {
  const uint8_t keys[] = {VK_TAB, VK_CONTROL, static_cast<uint8_t>(letter)};
  send_keys(keys, 3);
}

void send_shift_ctrl(char letter) {
  const uint8_t keys[] = {VK_SHIFT, VK_CONTROL, static_cast<uint8_t>(letter)};
  send_keys(keys, 3);
}

void send_shift(char letter) {
  const uint8_t keys[] = {VK_SHIFT, static_cast<uint8_t>(letter)};
  send_keys(keys, 2);
}

}  // namespace frame
