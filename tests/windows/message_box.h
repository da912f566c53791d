// Message boxes as a user meets them: find the one a process shows, read it, press OK.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

struct BoxSeen {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // in creation order
  HICON icon = nullptr;              // the box's icon, if it shows one
  bool owned = false;                // has an owner window
};

// The visible message box of the process, if it shows one now.
HWND find_box(DWORD process);
// Reads the box, then presses its OK button.
BoxSeen answer(HWND box);

}  // namespace wintest
