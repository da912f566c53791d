// USER32 and GDI32 as the plug-ins use them: stdcall doors into the host's seam, so windows,
// posted messages, keystrokes and the screen's size are the same host's for both kinds of
// plug-in.
#include "host/pe/abi.h"
#include "host/pe/imports.h"
#include "platform/platform.h"

namespace host::pe {

namespace {

HWND PE_STDCALL FindWindowA_(const char *cls, const char *title) {
  return ::FindWindowA(cls, title);
}
HWND PE_STDCALL FindWindowExA_(HWND parent, HWND after, const char *cls, const char *title) {
  return ::FindWindowExA(parent, after, cls, title);
}
BOOL PE_STDCALL GetWindowRect_(HWND window, RECT *rect) { return ::GetWindowRect(window, rect); }
HDC PE_STDCALL GetDC_(HWND window) { return ::GetDC(window); }
int PE_STDCALL ReleaseDC_(HWND window, HDC dc) { return ::ReleaseDC(window, dc); }
BOOL PE_STDCALL PostMessageA_(HWND window, UINT msg, WPARAM w, LPARAM l) {
  return ::PostMessageA(window, msg, w, l);
}
void PE_STDCALL keybd_event_(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra) {
  ::keybd_event(vk, scan, flags, extra);
}
int PE_STDCALL GetDeviceCaps_(HDC dc, int index) { return ::GetDeviceCaps(dc, index); }

#define FN(name) {#name, reinterpret_cast<const void *>(&name##_)}
const Export kUserExports[] = {
    FN(FindWindowA), FN(FindWindowExA), FN(GetDC), FN(GetWindowRect), FN(PostMessageA),
    FN(ReleaseDC), FN(keybd_event),
};
const Export kGdiExports[] = {FN(GetDeviceCaps)};
#undef FN

}  // namespace

const Library kUser32 = {"USER32.dll", kUserExports, sizeof kUserExports / sizeof kUserExports[0]};
const Library kGdi32 = {"GDI32.dll", kGdiExports, sizeof kGdiExports / sizeof kGdiExports[0]};

}  // namespace host::pe
