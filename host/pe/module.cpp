/*
 * Takes a Windows DLL from mapped image to running code and back again. The constructor fills the
 * import slots, builds the TLS block, enters the module in a global list and then runs the TLS
 * callbacks and DllMain; the destructor undoes this, and release does the part shared with a
 * failed load. The list lets module_at and module_named find a module from a code address or a
 * name, even while its DllMain is still running. Calls into plug-in code pass through a function
 * type with the Windows convention and hold a WindowsThread for their duration.
 */
#include "host/pe/module.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "host/pe/abi.h"
#include "host/pe/imports.h"
#include "host/pe/teb.h"
#include "host/text_util.h"

namespace host::pe {

namespace {

constexpr uint32_t kProcessDetach = 0;
constexpr uint32_t kProcessAttach = 1;

// Guards g_modules and is not recursive. It must not be held while plug-in code runs: a DllMain
// that calls atexit comes back through module_at, which takes it again.
std::mutex g_modules_lock;
std::vector<Module *> g_modules;

typedef int32_t(__attribute__((stdcall)) *EntryPoint)(void *instance, uint32_t reason,
                                                      void *reserved);
typedef void(__attribute__((stdcall)) *TlsCallback)(void *instance, uint32_t reason,
                                                    void *reserved);
typedef void(__attribute__((stdcall)) *StdGauge)(gauge::GaugeHeader *, int32_t, uint32_t);
typedef double(__attribute__((stdcall)) *StdValue)(gauge::ElementHeader *);
typedef int32_t(__attribute__((stdcall)) *StdClick)(gauge::Point *, uint32_t);

void std_gauge(gauge::GaugeCallback fn, gauge::GaugeHeader *h, int32_t service, uint32_t extra) {
  WindowsThread thread;
  reinterpret_cast<StdGauge>(fn)(h, service, extra);
}
double std_value(gauge::ValueCallback fn, gauge::ElementHeader *e) {
  WindowsThread thread;
  return reinterpret_cast<StdValue>(fn)(e);
}
int32_t std_click(gauge::ClickHandler fn, gauge::Point *p, uint32_t event) {
  WindowsThread thread;
  return reinterpret_cast<StdClick>(fn)(p, event);
}

const GaugeCalls kStdCalls = {&std_gauge, &std_value, &std_click};

// Accepts both separators, so "C:\gauges/oxytest.gau" gives "oxytest.gau".
std::string base_name(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Module::Module(const std::string &path) : image_(path), file_name_(base_name(path)) {
  try {
    bind_imports();
    image_.protect_sections();
    // Implicit TLS: a slot of the thread's array holds a copy of the module's template.
    Directory tls = image_.directory(kTlsDirectory);
    // The 32-bit TLS directory is 24 bytes long. Its start, end, index and callback fields hold
    // addresses, not RVAs, hence the rva_of_address calls.
    if (tls.size >= 24) {
      uint32_t start = image_.u32(tls.rva), end = image_.u32(tls.rva + 4);
      uint32_t index_at = image_.u32(tls.rva + 8), callbacks = image_.u32(tls.rva + 12);
      uint32_t zero_fill = image_.u32(tls.rva + 16);
      if (end < start) image_.fail("malformed TLS directory");
      // Initial data comes first and zeros follow: with end - start = 32 and a zero fill of 16,
      // the block is 48 bytes and the last 16 stay zero.
      tls_block_.assign(end - start + zero_fill, 0);
      if (end > start)
        std::memcpy(tls_block_.data(), image_.at<uint8_t>(image_.rva_of_address(start), end - start),
                    end - start);
      tls_index_ = allocate_module_tls();
      // The slot is given a pointer into tls_block_, so the vector must not be resized while the
      // slot is in use.
      set_module_tls(static_cast<uint32_t>(tls_index_), tls_block_.data());
      if (index_at) image_.set_u32(image_.rva_of_address(index_at), static_cast<uint32_t>(tls_index_));
      for (uint32_t at = callbacks; at; at += 4) {
        uint32_t fn = image_.u32(image_.rva_of_address(at));
        if (!fn) break;
        image_.rva_of_address(fn);  // inside the image, or refused
        tls_callbacks_.push_back(fn);
      }
    }
    {
      // Listing comes before any plug-in code runs, so functions registered with atexit during
      // start-up are tied to this module. The inner scope drops the lock before those calls.
      std::lock_guard<std::mutex> lock(g_modules_lock);
      g_modules.push_back(this);
    }
    attached_ = true;
    run_tls_callbacks(kProcessAttach);
    if (!call_entry(kProcessAttach)) {
      run_tls_callbacks(kProcessDetach);
      call_entry(kProcessDetach);
      attached_ = false;
      image_.fail("DllMain refused DLL_PROCESS_ATTACH");
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the list entry and TLS slot must be
    // given back here.
    release();
    throw;
  }
}

Module::~Module() {
  if (attached_) {
    // As Windows does: TLS callbacks before the entry point, at detach as at attach.
    run_tls_callbacks(kProcessDetach);
    call_entry(kProcessDetach);
    attached_ = false;
  }
  // Last registered runs first. The image is still mapped and listed here, because image_ is
  // destroyed after this body ends.
  for (auto it = at_exit_.rbegin(); it != at_exit_.rend(); ++it) {
    WindowsThread thread;
    (*it)();
  }
  release();
}

// Works from any stage of loading: erasing an unlisted module changes nothing, and an index of -1
// means there is no slot to free.
void Module::release() {
  std::lock_guard<std::mutex> lock(g_modules_lock);
  g_modules.erase(std::remove(g_modules.begin(), g_modules.end(), this), g_modules.end());
  if (tls_index_ >= 0) free_module_tls(static_cast<uint32_t>(tls_index_));
  tls_index_ = -1;
}

const GaugeCalls &Module::calls() const { return kStdCalls; }

void Module::at_exit(void (*fn)()) { at_exit_.push_back(fn); }

void Module::bind_imports() {
  Directory d = image_.directory(kImportDirectory);
  if (!d.size) return;
  // Import descriptors are 20 bytes apart, and one with neither name nor thunks ends the list.
  for (uint32_t at = d.rva;; at += 20) {
    uint32_t lookup = image_.u32(at), name = image_.u32(at + 12), thunks = image_.u32(at + 16);
    if (!name && !thunks) break;
    const char *dll = image_.text(name);
    const Library *library = find_library(dll);
    if (!library) image_.fail(std::string("imports from ") + dll + ", which the host does not provide");
    // The lookup table keeps the names where the address table is overwritten; old linkers
    // leave only the latter.
    uint32_t names = lookup ? lookup : thunks;
    for (uint32_t i = 0;; ++i) {
      uint32_t entry = image_.u32(names + i * 4);
      if (!entry) break;
      if (entry & 0x80000000u)
        image_.fail(std::string("imports ") + dll + " ordinal " + std::to_string(entry & 0xffff) +
                    "; the host binds imports by name only");
      // A two-byte hint precedes the function's name, hence the + 2.
      const char *function = image_.text(entry + 2);
      const void *address = find_export(*library, function);
      if (!address)
        image_.fail(std::string("imports ") + dll + "!" + function +
                    ", which the host does not provide");
      // When names and thunks are the same table, this overwrites the entry just read; the loop
      // has already moved past needing it.
      image_.set_u32(thunks + i * 4, address_of(address));
    }
  }
}

void Module::run_tls_callbacks(uint32_t reason) {
  for (uint32_t fn : tls_callbacks_) {
    WindowsThread thread;
    reinterpret_cast<TlsCallback>(static_cast<uintptr_t>(fn))(image_.base(), reason, nullptr);
  }
}

bool Module::call_entry(uint32_t reason) {
  // A DLL may have no entry point, which counts as success.
  if (!image_.entry_rva()) return true;
  WindowsThread thread;
  auto entry = reinterpret_cast<EntryPoint>(image_.base() + image_.entry_rva());
  return entry(image_.base(), reason, nullptr) != 0;
}

Module *module_at(const void *address) {
  std::lock_guard<std::mutex> lock(g_modules_lock);
  for (Module *m : g_modules)
    if (m->image().contains(address)) return m;
  return nullptr;
}

Module *module_named(const std::string &name) {
  std::string want = lower(base_name(name));
  // "oxytest" becomes "oxytest.dll", while "OXYTEST.GAU" only changes case.
  if (want.find('.') == std::string::npos) want += ".dll";
  std::lock_guard<std::mutex> lock(g_modules_lock);
  for (Module *m : g_modules)
    if (lower(m->file_name()) == want) return m;
  return nullptr;
}

}  // namespace host::pe

namespace host {

std::unique_ptr<PluginFile> open_windows_plugin(const std::string &path) {
  return std::make_unique<pe::Module>(path);
}

}  // namespace host
