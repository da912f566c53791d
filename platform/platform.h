// The Win32 seam. On Windows the calls are the system's own; on Linux this header declares
// them and the process that loads a plug-in provides them at run time (see the host's seam).
#pragma once

#include <stdint.h>

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The gauge interface of the simulator calls plug-ins with stdcall.
#define GAUGE_CALL __stdcall
// The sound library's exports are plain C functions with the default convention.
#define SOUND_CALL __cdecl
#define GAUGE_EXPORT __declspec(dllexport)

#else

#define GAUGE_CALL
#define SOUND_CALL
#define GAUGE_EXPORT __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint32_t UINT;
typedef uint32_t DWORD;
typedef uint32_t WPARAM;
typedef int32_t LPARAM;
typedef uint32_t ULONG_PTR;
typedef struct HWND__ *HWND;
typedef struct HDC__ *HDC;
typedef struct HINSTANCE__ *HMODULE;
typedef void *FARPROC;

typedef struct tagRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} RECT;

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define KEYEVENTF_KEYUP 0x0002
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define VK_TAB 0x09
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11

#ifdef __cplusplus
extern "C" {
#endif

HMODULE LoadLibraryA(const char *name);
HMODULE GetModuleHandleA(const char *name);
void *GetProcAddress(HMODULE module, const char *name);
BOOL FreeLibrary(HMODULE module);
HWND FindWindowA(const char *cls, const char *title);
HWND FindWindowExA(HWND parent, HWND after, const char *cls, const char *title);
BOOL GetWindowRect(HWND window, RECT *rect);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
BOOL PostMessageA(HWND window, UINT msg, WPARAM w, LPARAM l);
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra);
DWORD GetCurrentDirectoryA(DWORD size, char *buffer);
DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *fallback,
                               char *out, DWORD size, const char *path);

#ifdef __cplusplus
}
#endif

#endif
