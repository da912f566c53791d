#include "host/plugin_file.h"

#include <dlfcn.h>

#include <fstream>

#include "host/host.h"

#if TARVOX_PE_LOADER
#include "host/pe/module.h"
#endif

namespace host {

namespace {

void elf_gauge(gauge::GaugeCallback fn, gauge::GaugeHeader *h, int32_t service, uint32_t extra) {
  fn(h, service, extra);
}
double elf_value(gauge::ValueCallback fn, gauge::ElementHeader *e) { return fn(e); }
int32_t elf_click(gauge::ClickHandler fn, gauge::Point *p, uint32_t event) { return fn(p, event); }

const GaugeCalls kElfCalls = {&elf_gauge, &elf_value, &elf_click};

class ElfFile : public PluginFile {
 public:
  explicit ElfFile(void *lib) : lib_(lib) {}
  ~ElfFile() override { dlclose(lib_); }
  void *symbol(const char *name) override { return dlsym(lib_, name); }
  const GaugeCalls &calls() const override { return kElfCalls; }
  bool stdcall_services() const override { return false; }

 private:
  void *lib_;
};

}  // namespace

bool is_windows_image(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  char h[2] = {};
  return in.read(h, 2) && h[0] == 'M' && h[1] == 'Z';
}

std::unique_ptr<PluginFile> open_elf_plugin(const std::string &path) {
  void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) throw LoadError(path + ": cannot be loaded: " + dlerror());
  return std::make_unique<ElfFile>(lib);
}

#if !TARVOX_PE_LOADER
std::unique_ptr<PluginFile> open_windows_plugin(const std::string &path) {
  throw LoadError(path + ": a Windows plug-in (PE file); Windows plug-ins load only in the "
                         "32-bit host (linux32 build)");
}
#endif

}  // namespace host
