// Remote clicks and keystrokes against real windows: the simulator's main window, panel
// windows docked in it and undocked in floating windows of their own, with the titles the crew
// uses. A test gauge makes the clicks and keystrokes exactly as the crew plug-ins do; the
// windows record what arrives.
//
//   remote_check.exe <clicker.gau> clicks|keys
#include <windows.h>

#include <string>
#include <vector>

#include "tests/windows/check.h"
#include "tests/windows/mini_host.h"

namespace {

struct Arrived {
  HWND window;
  UINT msg;
  WPARAM w;
  LPARAM l;
};
std::vector<Arrived> g_arrived;

// Key events seen by a low-level hook: the keys as injected, before any window gets them.
struct Injected {
  DWORD vk;
  bool up;
  bool injected;
};
std::vector<Injected> g_injected;

bool recorded(UINT msg) {
  return (msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) ||
         (msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP && msg != WM_CHAR && msg != WM_DEADCHAR &&
          msg != WM_SYSCHAR);
}

LRESULT CALLBACK record(HWND window, UINT msg, WPARAM w, LPARAM l) {
  if (recorded(msg)) g_arrived.push_back({window, msg, w, l});
  return DefWindowProcA(window, msg, w, l);
}

// Delivers what is queued. Posted messages and injected keys are queued by the time the gauge
// returns, but the system may take a moment to hand them over: wait until `want` window
// messages (and `want_injected` hook events) have arrived, then a little longer for any extra
// one that should not be there.
void pump(size_t want = 0, size_t want_injected = 0) {
  DWORD start = GetTickCount();
  DWORD settled = 0;
  while (GetTickCount() - start < 3000) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    bool done = g_arrived.size() >= want && g_injected.size() >= want_injected;
    if (done && settled == 0) settled = GetTickCount();
    if (done && GetTickCount() - settled >= 50) break;
    Sleep(5);
  }
}

void register_classes() {
  for (const char *cls : {"FS98MAIN", "FS98FLOAT", "FS98CHILD", "TestEditor"}) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = record;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    RegisterClassA(&wc);
  }
}

HWND make_main() {
  return CreateWindowExA(0, "FS98MAIN", "Microsoft Flight Simulator 2004",
                         WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// A panel window docked in the main window.
HWND make_docked(HWND main, const char *title, int w, int h) {
  return CreateWindowExA(0, "FS98CHILD", title, WS_CHILD | WS_VISIBLE, 40, 30, w, h, main,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A panel window undocked: a floating frame of the title, holding the panel child.
struct Undocked {
  HWND frame, child;
};
Undocked make_undocked(const char *title, int w, int h) {
  Undocked u;
  u.frame = CreateWindowExA(WS_EX_TOOLWINDOW, "FS98FLOAT", title,
                            WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 150, w + 20, h + 40,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  u.child = CreateWindowExA(0, "FS98CHILD", title, WS_CHILD | WS_VISIBLE, 0, 0, w, h, u.frame,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  return u;
}

// Where the click lands: A/B of the width and C/D of the height, truncated. The cases avoid
// points that fall within a rounding error of a whole pixel, where the crew's own order of
// operations decides the last pixel.
int32_t expected_lparam(HWND target, int a, int b, int c, int d) {
  RECT r;
  GetWindowRect(target, &r);
  int64_t w = r.right - r.left, h = r.bottom - r.top;
  int64_t x = w * a / b, y = h * c / d;
  CHECK((w * a) % b * 1000 > b && (b - (w * a) % b) * 1000 > b);
  CHECK((h * c) % d * 1000 > d && (d - (h * c) % d) * 1000 > d);
  return static_cast<int32_t>((y << 16) | (x & 0xFFFF));
}

struct ClickCase {
  int title;  // index into the gauge's title list
  const char *name;
  bool docked;
  int w, h;
  int a, b, c, d;
  int button;  // 0 left, 1 right
};

const ClickCase kClicks[] = {
    {0, "Overhead", true, 803, 601, 1022, 1600, 931, 1200, 0},
    {0, "Overhead", false, 640, 480, 1022, 1600, 931, 1200, 1},
    {1, "Tarvox Overhead", true, 500, 375, 1022, 1600, 931, 1200, 0},
    {1, "Tarvox Overhead", false, 501, 377, 250, 1000, 700, 1000, 0},
    {2, "Tarvox Radio Panel", true, 300, 200, 123, 400, 151, 300, 1},
    {2, "Tarvox Radio Panel", false, 303, 201, 123, 400, 151, 300, 0},
    {3, "Tarvox Gear Panel", true, 115, 231, 14, 57, 65, 115, 0},
    {3, "Tarvox Gear Panel", false, 97, 199, 14, 57, 65, 115, 0},
    {4, "Tarvox Throttles", true, 451, 353, 333, 450, 17, 350, 0},
    {4, "Tarvox Throttles", false, 449, 351, 333, 450, 17, 350, 1},
    {5, "Tarvox FO EFIS", true, 263, 262, 99, 260, 201, 260, 0},
    {5, "Tarvox FO EFIS", false, 261, 259, 99, 260, 201, 260, 0},
};

void aim(wintest::MiniHost &g, int title, int a, int b, int c, int d, int button) {
  g.cell("target") = title;
  g.cell("a") = a;
  g.cell("b") = b;
  g.cell("c") = c;
  g.cell("d") = d;
  g.cell("button") = button;
}

void check_clicks(wintest::MiniHost &g) {
  HWND main = make_main();
  wintest::section("main window");
  CHECK(main != nullptr);

  for (const ClickCase &k : kClicks) {
    wintest::section("%s %s %s click", k.name, k.docked ? "docked" : "undocked",
                     k.button ? "right" : "left");
    HWND target = nullptr;
    Undocked u = {};
    if (k.docked)
      target = make_docked(main, k.name, k.w, k.h);
    else
      target = (u = make_undocked(k.name, k.w, k.h)).child;
    CHECK(target != nullptr);
    pump();
    g_arrived.clear();

    aim(g, k.title, k.a, k.b, k.c, k.d, k.button);
    g.click_spot(0, gauge::kLeftPress);
    pump(2);

    int32_t lparam = expected_lparam(target, k.a, k.b, k.c, k.d);
    UINT down = k.button ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    UINT up = k.button ? WM_RBUTTONUP : WM_LBUTTONUP;
    CHECK_EQ(g_arrived.size(), 2u);
    for (size_t i = 0; i < g_arrived.size() && i < 2; ++i) {
      CHECK(g_arrived[i].window == target);
      CHECK_EQ(g_arrived[i].msg, i == 0 ? down : up);
      CHECK_EQ(g_arrived[i].w, 1u);
      CHECK_EQ(g_arrived[i].l, lparam);
    }
    DestroyWindow(k.docked ? target : u.frame);
    pump();
  }

  wintest::section("docked and undocked with one title: the docked one is clicked");
  HWND docked = make_docked(main, "Tarvox Gear Panel", 115, 231);
  Undocked floating = make_undocked("Tarvox Gear Panel", 97, 199);
  pump();
  g_arrived.clear();
  aim(g, 3, 14, 57, 65, 115, 0);
  g.click_spot(0, gauge::kLeftPress);
  pump(2);
  CHECK_EQ(g_arrived.size(), 2u);
  for (const Arrived &a : g_arrived) CHECK(a.window == docked);
  DestroyWindow(docked);
  DestroyWindow(floating.frame);

  wintest::section("an undocked frame without its panel child is not clicked");
  HWND bare = CreateWindowExA(0, "FS98FLOAT", "Tarvox Throttles", WS_POPUP | WS_VISIBLE, 0, 0,
                              300, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  pump();
  g_arrived.clear();
  aim(g, 4, 333, 450, 17, 350, 0);
  g.click_spot(0, gauge::kLeftPress);
  pump();
  CHECK_EQ(g_arrived.size(), 0u);
  DestroyWindow(bare);

  wintest::section("a window that does not exist: nothing is posted");
  g_arrived.clear();
  aim(g, 6, 1, 2, 1, 2, 0);
  g.click_spot(0, gauge::kLeftPress);
  pump();
  CHECK_EQ(g_arrived.size(), 0u);
  DestroyWindow(main);
  pump();
}


LRESULT CALLBACK keyboard_hook(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION) {
    const auto *k = reinterpret_cast<const KBDLLHOOKSTRUCT *>(l);
    g_injected.push_back({k->vkCode, (k->flags & LLKHF_UP) != 0, (k->flags & LLKHF_INJECTED) != 0});
  }
  return CallNextHookEx(nullptr, code, w, l);
}

struct KeyCase {
  const char *name;
  int spot;  // 1 Tab+Ctrl, 2 Shift+Ctrl, 3 Shift
  char letter;
  std::vector<BYTE> keys;  // pressed in this order, released in the reverse order
};

void check_keys(wintest::MiniHost &g) {
  HWND main = make_main();
  HWND editor = CreateWindowExA(0, "TestEditor", "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                                50, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, keyboard_hook, GetModuleHandleA(nullptr), 0);
  wintest::section("keyboard set-up");
  CHECK(main != nullptr && editor != nullptr && hook != nullptr);

  const KeyCase cases[] = {
      {"Tab+Ctrl+D", 1, 'D', {VK_TAB, VK_CONTROL, 'D'}},
      {"Tab+Ctrl+A", 1, 'A', {VK_TAB, VK_CONTROL, 'A'}},
      {"Shift+Ctrl+F", 2, 'F', {VK_SHIFT, VK_CONTROL, 'F'}},
      {"Shift+Ctrl+E", 2, 'E', {VK_SHIFT, VK_CONTROL, 'E'}},
      {"Shift+V", 3, 'V', {VK_SHIFT, 'V'}},
  };
  // The keys go to whichever window has the keyboard focus.
  for (HWND focus : {main, editor}) {
    SetForegroundWindow(focus);
    SetFocus(focus);
    pump();
    for (const KeyCase &k : cases) {
      wintest::section("%s to the %s window", k.name, focus == main ? "main" : "editor");
      CHECK(GetFocus() == focus);
      g_arrived.clear();
      g_injected.clear();
      g.cell("letter") = k.letter;
      g.click_spot(static_cast<size_t>(k.spot), gauge::kLeftPress);
      std::vector<Injected> expected;
      for (BYTE key : k.keys) expected.push_back({key, false, true});
      for (auto it = k.keys.rbegin(); it != k.keys.rend(); ++it) expected.push_back({*it, true, true});
      pump(expected.size(), expected.size());

      CHECK_EQ(g_injected.size(), expected.size());
      for (size_t i = 0; i < g_injected.size() && i < expected.size(); ++i) {
        CHECK_EQ(g_injected[i].vk, expected[i].vk);
        CHECK_EQ(g_injected[i].up, expected[i].up);
        CHECK(g_injected[i].injected);
      }
      CHECK_EQ(g_arrived.size(), expected.size());
      for (size_t i = 0; i < g_arrived.size() && i < expected.size(); ++i) {
        CHECK(g_arrived[i].window == focus);
        CHECK_EQ(g_arrived[i].msg, static_cast<UINT>(expected[i].up ? WM_KEYUP : WM_KEYDOWN));
        CHECK_EQ(g_arrived[i].w, expected[i].vk);
        CHECK_EQ((static_cast<uint32_t>(g_arrived[i].l) >> 31) != 0, expected[i].up);
      }
      // Nothing is left held down.
      for (BYTE key : k.keys) CHECK((GetKeyState(key) & 0x8000) == 0);
    }
  }
  UnhookWindowsHookEx(hook);
  DestroyWindow(editor);
  DestroyWindow(main);
  pump();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: remote_check <clicker.gau> clicks|keys|all\n");
    return 2;
  }
  register_classes();
  wintest::MiniHost g;
  std::string why;
  wintest::section("load the test gauge");
  bool loaded = g.load(argv[1], why);
  if (!loaded) fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
  CHECK(loaded);
  if (!loaded) return wintest::finish("remote_check");
  g.start();
  g.cycle();

  std::string what = argv[2];
  // "all": both in one program, where starting each program costs minutes (Wine emulated).
  if (what == "clicks" || what == "all") check_clicks(g);
  if (what == "keys" || what == "all") check_keys(g);
  wintest::section("calling convention");
  CHECK_EQ(g.stack_faults, 0);
  return wintest::finish(("remote_check " + what).c_str());
}
