// The Linux side of the seam: the service table routines and the Win32 calls a plug-in makes,
// all answered by the current host.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/records.h"
#include "host/host.h"
#include "host/profile.h"
#include "host/seam.h"
#include "host/service_table.h"
#include "host/sounds.h"
#include "host/text_util.h"
#include "host/windows.h"

namespace host {

// Holds the routines whose addresses go into the service table. A bare function pointer carries no
// host, so these look up the current one at call time, and key_event and bind_var do nothing while
// there is none.
struct Seam {
  static void key_event(uint32_t id, uint32_t value) {
    // The value arrives as raw 32 bits and is taken as signed here: 0xFFFFFFFF reaches the host as
    // -1.
    if (Host *h = Host::current()) h->key_event(id, static_cast<int32_t>(value), h->actor());
  }
  static void bind_var(gauge::ModuleVar *var, const char *name) {
    if (Host *h = Host::current()) h->bind(var, name);
  }
  static void refresh_var(gauge::ModuleVar *var) { Host::refresh_current(var); }
  // Returned by reference so that LoadLibraryA and FreeLibrary count up and down in the host
  // itself.
  static int &refs(Host &h) { return h.sound_refs_; }
#if TARVOX_PE_LOADER
  // The same routines as a Windows plug-in calls them: stdcall, from a stack Windows code keeps
  // only 4-byte aligned.
#define TARVOX_WINDOWS_ROUTINE __attribute__((stdcall, force_align_arg_pointer))
  // Under stdcall the callee removes the arguments, so a plug-in built for it would lose its stack
  // position calling the plain version. The realignment matters because GCC-built code may assume
  // a 16-byte aligned stack.
  static void TARVOX_WINDOWS_ROUTINE key_event_stdcall(uint32_t id, uint32_t value) {
    key_event(id, value);
  }
  static void TARVOX_WINDOWS_ROUTINE bind_var_stdcall(gauge::ModuleVar *var, const char *name) {
    bind_var(var, name);
  }
  static void TARVOX_WINDOWS_ROUTINE refresh_var_stdcall(gauge::ModuleVar *var) {
    refresh_var(var);
  }
#undef TARVOX_WINDOWS_ROUTINE
#endif
};

// Starts from zeroed bytes, so whatever the three routines do not cover stays null. In a build
// without the PE loader the stdcall argument has no effect and the plain routines are stored.
std::vector<uint8_t> make_service_table(bool stdcall) {
  std::vector<uint8_t> table(gauge::kServiceTableBytes, 0);
  // Generic because the routines differ in signature. The pointer is copied bytewise, which needs
  // no alignment of the offset and takes 4 bytes in a 32-bit build, 8 in a 64-bit one.
  auto put = [&](uint32_t offset, auto fn) {
    void *p = reinterpret_cast<void *>(fn);
    std::memcpy(table.data() + offset, &p, sizeof p);
  };
#if TARVOX_PE_LOADER
  if (stdcall) {
    put(gauge::kServiceKeyEvent, &Seam::key_event_stdcall);
    put(gauge::kServiceBindVar, &Seam::bind_var_stdcall);
    put(gauge::kServiceRefreshVar, &Seam::refresh_var_stdcall);
    return table;
  }
#endif
  put(gauge::kServiceKeyEvent, &Seam::key_event);
  put(gauge::kServiceBindVar, &Seam::bind_var);
  put(gauge::kServiceRefreshVar, &Seam::refresh_var);
  return table;
}

// The exact spelling is tried first to spare the lowered copy. "GAUGESOUND.DLL" also matches, but
// a name with a folder in front does not.
bool is_sound_library(const char *name) {
  if (!name) return false;
  if (std::strcmp(name, "GaugeSound") == 0) return true;  // as every plug-in writes it
  std::string n = lower(name);
  return n == "gaugesound" || n == "gaugesound.dll";
}

}  // namespace host

using host::Host;

namespace {

// Made-up handles with nothing behind them: the module handle is only compared, the screen one
// only handed out. They must stay non-null, since null means failure to the caller.
const HMODULE kSoundModule = reinterpret_cast<HMODULE>(0x5000);
const HDC kScreenDc = reinterpret_cast<HDC>(0x6000);

// The sound library's exports, cdecl, results ignored by the callers.
int SoundPlay(const char *path, const char *alias, int mode) {
  if (Host *h = Host::current()) h->sounds().play(path ? path : "", alias ? alias : "", mode);
  return 0;
}
int SoundStop(const char *alias) {
  if (Host *h = Host::current()) h->sounds().stop(alias ? alias : "");
  return 0;
}
int SoundTerminate() {
  if (Host *h = Host::current()) h->sounds().terminate();
  return 0;
}
int SoundPlayGroup(const char *group) {
  if (Host *h = Host::current()) h->sounds().play_group(group ? group : "");
  return 0;
}
int SoundDeleteGroup(const char *group) {
  if (Host *h = Host::current()) h->sounds().delete_group(group ? group : "");
  return 0;
}
int SoundAddToGroup(const char *path, const char *group) {
  if (Host *h = Host::current()) h->sounds().add_to_group(path ? path : "", group ? group : "");
  return 0;
}
// Without a host the answer is 0, the same as when nothing plays.
int SoundStatus() {
  Host *h = Host::current();
  return h ? h->sounds().status() : 0;
}
int SoundStatusZero() {
  if (Host *h = Host::current()) h->sounds().status_zero();
  return 0;
}

// The address is untyped because the exports differ in signature; whoever calls it must cast it
// back to the right one.
struct Export {
  const char *name;
  void *fn;
};
// Names are matched with case. Their order is free, but GetProcAddress remembers positions in this
// table, so it must not change while the program runs.
const Export kSoundExports[] = {
    {"GaugePlaySound", reinterpret_cast<void *>(&SoundPlay)},
    {"GaugeStopSound", reinterpret_cast<void *>(&SoundStop)},
    {"TerminateSounds", reinterpret_cast<void *>(&SoundTerminate)},
    {"PlaySoundGroup", reinterpret_cast<void *>(&SoundPlayGroup)},
    {"DeleteSoundGroup", reinterpret_cast<void *>(&SoundDeleteGroup)},
    {"AddSoundToGroup", reinterpret_cast<void *>(&SoundAddToGroup)},
    {"Playing_Sound_Status", reinterpret_cast<void *>(&SoundStatus)},
    {"Set_sound_status_zero", reinterpret_cast<void *>(&SoundStatusZero)},
};

// The callers trace before they check anything, so refused lookups are journaled too. That is why
// both the host and the name may be null here.
void trace(Host *h, const char *call, const char *name) {
  if (h && h->options().trace_sound_binding)
    h->journal().add({h->tick(), host::Kind::Note, h->actor(), "binding",
                      std::string(call) + " " + (name ? name : "(null)")});
}

// The window model keeps handles as plain integers; 0 and a null HWND stand for each other.
HWND to_hwnd(uintptr_t h) { return reinterpret_cast<HWND>(h); }
uintptr_t from_hwnd(HWND h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace

extern "C" {

// Succeeds only for the sound library, and only while the host's options provide it. Each success
// adds a reference that one FreeLibrary call takes back.
__attribute__((visibility("default"))) HMODULE LoadLibraryA(const char *name) {
  Host *h = Host::current();
  trace(h, "LoadLibraryA", name);
  if (!h || !host::is_sound_library(name) || !h->options().sound_library) return nullptr;
  ++host::Seam::refs(*h);
  return kSoundModule;
}

// Adds no reference, and finds the library only while some LoadLibraryA call is still outstanding:
// after one load and one free it answers null again.
__attribute__((visibility("default"))) HMODULE GetModuleHandleA(const char *name) {
  Host *h = Host::current();
  trace(h, "GetModuleHandleA", name);
  if (!h || !host::is_sound_library(name) || h->sound_library_refs() <= 0) return nullptr;
  return kSoundModule;
}

__attribute__((visibility("default"))) void *GetProcAddress(HMODULE module, const char *name) {
  Host *h = Host::current();
  trace(h, "GetProcAddress", name);
  if (!h || module != kSoundModule || !name) return nullptr;
  // Checked before the remembered entries, so a function the options list as missing stays missing
  // even if it was found earlier.
  for (const auto &m : h->options().missing_sound_functions)
    if (m == name) return nullptr;
  // Every plug-in looks its functions up again on every cycle, with the same texts: remember
  // where each text was found last and check that entry first.
  static const char *last_name[256];
  // Meaningful only where last_name holds a pointer. Unused slots hold null there, and a null name
  // has already been turned away, so they cannot match.
  static size_t last_index[256];
  uintptr_t key = reinterpret_cast<uintptr_t>(name);
  // Folds the address into a slot from 0 to 255. For 0x1000 the shifts give 0x400, 4 and 0, which
  // combine to 0x404 and, masked, to slot 4.
  size_t slot = ((key >> 2) ^ (key >> 10) ^ (key >> 18)) & 255;
  constexpr size_t count = sizeof kSoundExports / sizeof kSoundExports[0];
  // An equal address is only a hint, because that memory may hold another text by now. The
  // comparison confirms it, and a stale entry falls through to the full search.
  if (last_name[slot] == name) {
    if (std::strcmp(kSoundExports[last_index[slot]].name, name) == 0)
      return kSoundExports[last_index[slot]].fn;
  }
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(kSoundExports[i].name, name) == 0) {
      // Two texts that share a slot push each other out, which costs a search but cannot give a
      // wrong answer.
      last_name[slot] = name;
      last_index[slot] = i;
      return kSoundExports[i].fn;
    }
  return nullptr;
}

// Refuses once the count is at zero, so surplus calls cannot drive it negative and spoil a later
// load. Sounds already playing are not stopped by this.
__attribute__((visibility("default"))) BOOL FreeLibrary(HMODULE module) {
  Host *h = Host::current();
  trace(h, "FreeLibrary", module == kSoundModule ? "GaugeSound" : "(other)");
  if (!h || module != kSoundModule || h->sound_library_refs() <= 0) return 0;
  --host::Seam::refs(*h);
  return 1;
}

// Searches top-level windows only; a null class or title accepts any.
__attribute__((visibility("default"))) HWND FindWindowA(const char *cls, const char *title) {
  Host *h = Host::current();
  return h ? to_hwnd(h->windows().find(cls, title)) : nullptr;
}

// Passing the handle found last as `after` continues behind it, so a caller can step through the
// children of one parent.
__attribute__((visibility("default"))) HWND FindWindowExA(HWND parent, HWND after,
                                                          const char *cls, const char *title) {
  Host *h = Host::current();
  return h ? to_hwnd(h->windows().find_child(from_hwnd(parent), from_hwnd(after), cls, title))
           : nullptr;
}

// The caller's rectangle is written only on success; an unknown or closed window leaves it
// untouched.
__attribute__((visibility("default"))) BOOL GetWindowRect(HWND window, RECT *rect) {
  Host *h = Host::current();
  host::Rect r;
  if (!h || !rect || !h->windows().rect_of(from_hwnd(window), &r)) return 0;
  *rect = RECT{r.left, r.top, r.right, r.bottom};
  return 1;
}

// Every window gets the same handle, and ReleaseDC has nothing to count or free.
__attribute__((visibility("default"))) HDC GetDC(HWND) { return kScreenDc; }

__attribute__((visibility("default"))) int ReleaseDC(HWND, HDC) { return 1; }

// Gives the screen size in millimetres and pixels, from which a caller can work out its scale:
// 1600 pixels over 400 mm make 4 pixels per mm. Other indexes answer 0.
__attribute__((visibility("default"))) int GetDeviceCaps(HDC, int index) {
  Host *h = Host::current();
  if (!h) return 0;
  const host::Screen &s = h->screen();
  switch (index) {
    case HORZSIZE: return s.width_mm;
    case VERTSIZE: return s.height_mm;
    case HORZRES: return s.width_px;
    case VERTRES: return s.height_px;
    default: return 0;
  }
}

// The message is recorded, not delivered. The entry is written even when the handle matches no
// open window; the title is then empty and the caller gets 0.
__attribute__((visibility("default"))) BOOL PostMessageA(HWND window, UINT msg, WPARAM w,
                                                         LPARAM l) {
  Host *h = Host::current();
  if (!h) return 0;
  std::string title = h->windows().title_of(from_hwnd(window));
  h->journal().add({h->tick(), host::Kind::Post, h->actor(), title, "",
                    static_cast<int64_t>(msg), static_cast<int64_t>(w), static_cast<int64_t>(l)});
  return title.empty() ? 0 : 1;
}

// No key is pressed; the call only leaves a journal entry. Its numbers are stored as key, flags,
// scan code, which is not the order of the arguments.
__attribute__((visibility("default"))) void keybd_event(BYTE vk, BYTE scan, DWORD flags,
                                                        ULONG_PTR) {
  Host *h = Host::current();
  if (!h) return;
  h->journal().add({h->tick(), host::Kind::Keystroke, h->actor(), "", "",
                    static_cast<int64_t>(vk), static_cast<int64_t>(flags),
                    static_cast<int64_t>(scan)});
}

__attribute__((visibility("default"))) DWORD GetCurrentDirectoryA(DWORD size, char *buffer) {
  Host *h = Host::current();
  std::string cwd = h ? h->options().windows_cwd : std::string("C:\\");
  // As on Windows: too small a buffer gets nothing and the answer is the size needed.
  if (!buffer || size < cwd.size() + 1) return static_cast<DWORD>(cwd.size() + 1);
  std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
  return static_cast<DWORD>(cwd.size());
}

// The file is read anew on each call, so a change on disk shows at the next one. A null path, an
// unmapped one or a file that does not open leaves the text empty, and profile_string then answers
// with the fallback.
__attribute__((visibility("default"))) DWORD GetPrivateProfileStringA(
    const char *section, const char *key, const char *fallback, char *out, DWORD size,
    const char *path) {
  Host *h = Host::current();
  std::string file = h && path ? h->map_path(path) : std::string();
  std::string text;
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      text = ss.str();
    }
  }
  return host::profile_string(text, section, key, fallback, out, size);
}

}  // extern "C"
