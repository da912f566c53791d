// The restore program's warning box, inspected from inside its own process, where the icon it
// shows can be compared with the system's warning icon: owner none, the caption, a single OK
// button, the warning icon and the text as given.
#include <windows.h>

#include "tests/windows/check.h"
#include "tests/windows/message_box.h"
#include "tools/layoutrevert/restore.h"
#include "tools/layoutrevert/windows_system.h"

namespace {

wintest::BoxSeen g_seen;
bool g_found;

DWORD WINAPI watch(void *) {
  for (int i = 0; i < 600 && !g_found; ++i) {
    Sleep(50);
    HWND box = wintest::find_box(GetCurrentProcessId());
    if (!box) continue;
    Sleep(100);
    g_seen = wintest::answer(box);
    g_found = true;
  }
  return 0;
}

}  // namespace

int main() {
  HICON warning = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WARNING));
  HANDLE watcher = CreateThread(nullptr, 0, watch, nullptr, 0, nullptr);
  layoutrevert::WindowsSystem system;
  system.warn(layoutrevert::kCaption, layoutrevert::kNotInstalled);
  WaitForSingleObject(watcher, 40000);
  CloseHandle(watcher);

  wintest::section("warning box");
  CHECK(g_found);
  CHECK_STR(g_seen.caption, "Zentra 747 Edition");
  CHECK_STR(g_seen.text, layoutrevert::kNotInstalled);
  CHECK_EQ(g_seen.buttons.size(), 1u);
  if (!g_seen.buttons.empty()) CHECK_STR(g_seen.buttons[0], "OK");
  CHECK(!g_seen.owned);
  CHECK(warning != nullptr && g_seen.icon == warning);
  return wintest::finish("warning_box_check");
}
