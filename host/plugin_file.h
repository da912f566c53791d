// A plug-in file once loaded, of either kind: an ELF shared object bound by the system's loader,
// or a Windows DLL mapped by the host's own (host/pe/). The host reads its records through
// symbol() and calls its code only through calls(), so that one path serves both kinds (a
// native plug-in's element callbacks, called by the million, it calls itself).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/records.h"

namespace host {

// How the host calls into one plug-in's code. An ELF plug-in takes the platform's convention;
// a Windows one takes stdcall, with the thread's Windows view of itself in place while it runs.
struct GaugeCalls {
  void (*gauge)(gauge::GaugeCallback fn, gauge::GaugeHeader *header, int32_t service,
                uint32_t extra);
  double (*value)(gauge::ValueCallback fn, gauge::ElementHeader *element);
  int32_t (*click)(gauge::ClickHandler fn, gauge::Point *point, uint32_t event);
  // The plug-in takes the platform's own convention: value(fn, e) is fn(e), and the host's
  // element walk, which makes most of the calls, calls the callbacks itself.
  bool native = false;
};

class PluginFile {
 public:
  virtual ~PluginFile() = default;  // releases the library: nothing of it stays mapped
  // An exported symbol's address, or null.
  virtual void *symbol(const char *name) = 0;
  virtual const GaugeCalls &calls() const = 0;
  // The service table layout this plug-in expects: its routines stdcall or the platform's.
  virtual bool stdcall_services() const = 0;
};

// Whether the file starts as a Windows executable image does ("MZ"); false when unreadable.
bool is_windows_image(const std::string &path);

// Checks that the file is an ELF object of this host's own kind before the system's loader
// sees it, so that the error says what is wrong with it. Throws LoadError naming the file.
void check_elf(const std::string &path);

// Both throw LoadError naming the file and what is wrong with it.
std::unique_ptr<PluginFile> open_elf_plugin(const std::string &path);
std::unique_ptr<PluginFile> open_windows_plugin(const std::string &path);

}  // namespace host
