#include "host/plugin_file.h"

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <string>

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

const GaugeCalls kElfCalls = {&elf_gauge, &elf_value, &elf_click, true};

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

// The ELF kind of this host's own plug-ins: the i386 host loads the ELF32 i386 files of the
// binary contract, a native host the plug-ins built with it.
#if defined(__x86_64__)
constexpr int kElfClass = 2, kElfMachine = 62;
constexpr const char *kElfKind = "64-bit", *kMachineName = "x86-64";
#elif defined(__aarch64__)
constexpr int kElfClass = 2, kElfMachine = 183;
constexpr const char *kElfKind = "64-bit", *kMachineName = "AArch64";
#else
constexpr int kElfClass = 1, kElfMachine = 3;
constexpr const char *kElfKind = "32-bit", *kMachineName = "i386";
#endif

// Checks the file is an ELF object of this host's kind before handing it to the loader, so
// that the error says what is wrong with it.
void check_elf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadError(path + ": no such plug-in file");
  unsigned char h[20] = {};
  in.read(reinterpret_cast<char *>(h), sizeof h);
  if (in.gcount() < 20 || std::memcmp(h, "\x7f" "ELF", 4) != 0)
    throw LoadError(path + ": not a plug-in (not an ELF shared object)");
  if (h[4] != kElfClass)
    throw LoadError(path + ": not a " + kElfKind + " plug-in (ELF class " + std::to_string(h[4]) +
                    "), which this host loads");
  int machine = h[18] | (h[19] << 8);
  if (machine != kElfMachine)
    throw LoadError(path + ": not an " + kMachineName + " plug-in (ELF machine " +
                    std::to_string(machine) + ")");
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
