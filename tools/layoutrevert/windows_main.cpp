// The restore program on Windows: no window and no console of its own; its only face is the
// warning box.
#include "tools/layoutrevert/windows_system.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  layoutrevert::WindowsSystem system;
  return layoutrevert::run(system);
}
