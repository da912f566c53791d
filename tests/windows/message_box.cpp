/*
 * Finds a visible message box of a given process among the top-level windows, reads its caption,
 * text, icon and buttons by enumerating its child controls, then presses OK. Both enumerations
 * receive their result object through the LPARAM.
 */
#include "tests/windows/message_box.h"

namespace wintest {
namespace {

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK find_in_process(HWND window, LPARAM l) {
  auto *s = reinterpret_cast<Search *>(l);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  // "#32770" is the system's dialog class, so other visible dialogs match too; returning FALSE
  // stops at the first match.
  if (pid == s->process && IsWindowVisible(window) && std::string(cls) == "#32770") {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

std::string text_of(HWND window) {
  char buffer[2048] = {};
  DWORD_PTR length = 0;
  // The timeout keeps a hung window from blocking the test; the zeroed buffer then reads as empty.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                      SMTO_ABORTIFHUNG, 2000, &length);
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

BOOL CALLBACK read_control(HWND control, LPARAM l) {
  auto *seen = reinterpret_cast<BoxSeen *>(l);
  char cls[64] = {};
  GetClassNameA(control, cls, sizeof cls);
  std::string name = cls;
  if (!IsWindowVisible(control)) return TRUE;
  if (_stricmp(cls, "Button") == 0) {
    seen->buttons.push_back(text_of(control));
  } else if (_stricmp(cls, "Static") == 0) {
    LONG style = GetWindowLongA(control, GWL_STYLE);
    // The icon is a Static control as well; its style tells it from the message text.
    if ((style & SS_TYPEMASK) == SS_ICON) {
      DWORD_PTR icon = 0;
      SendMessageTimeoutA(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
      seen->icon = reinterpret_cast<HICON>(icon);
    } else {
      seen->text += text_of(control);
    }
  }
  return TRUE;
}

}  // namespace

HWND find_box(DWORD process) {
  Search s{process, nullptr};
  EnumWindows(find_in_process, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

BoxSeen answer(HWND box) {
  BoxSeen seen;
  seen.caption = text_of(box);
  seen.owned = GetWindow(box, GW_OWNER) != nullptr;
  EnumChildWindows(box, read_control, reinterpret_cast<LPARAM>(&seen));
  // "&OK" and "OK" both read as OK.
  for (std::string &b : seen.buttons) {
    std::string plain;
    for (char c : b)
      if (c != '&') plain += c;
    b = plain;
  }
  HWND ok = GetDlgItem(box, IDOK);
  // Posted, not sent, so answer() does not wait for the box to close.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  return seen;
}

}  // namespace wintest
