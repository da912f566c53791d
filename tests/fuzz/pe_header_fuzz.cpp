// The plug-in readers on any file: the host's test for a Windows image, then its own PE
// loader's header, section table, relocations and export lookup, or the ELF check. Any file
// ends in an image or a LoadError naming the file; nothing is read or written outside the file
// or the mapping.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "host/pe/image.h"
#include "host/plugin_file.h"

namespace {

// The readers take a path: one file per process, rewritten for each input.
const std::string &input_path() {
  static const std::string path = [] {
    char name[] = "/tmp/tarvox-pe-fuzz.XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

struct RemoveAtExit {
  ~RemoveAtExit() { unlink(input_path().c_str()); }
} remove_at_exit;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = input_path();
  FILE *f = fopen(path.c_str(), "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();

  const bool windows = host::is_windows_image(path);
  if (windows != (size >= 2 && data[0] == 'M' && data[1] == 'Z')) abort();
  if (!windows) {
    // The ELF side: the host's own check before the system's loader sees the file.
    try {
      host::check_elf(path);
    } catch (const host::LoadError &e) {
      if (std::string(e.what()).rfind(path + ": ", 0) != 0) abort();
    }
    return 0;
  }
  try {
    host::pe::Image image(path);
    for (const char *name : {"Linkage", "ImportTable", "DllMain"}) {
      void *p = image.export_named(name);
      if (p && !image.contains(p)) abort();
    }
    for (const host::pe::Section &s : image.sections())
      if (static_cast<uint64_t>(s.rva) + s.size > image.size()) abort();
    image.protect_sections();
  } catch (const host::LoadError &e) {
    if (std::string(e.what()).rfind(path + ": ", 0) != 0) abort();
  }
  return 0;
}
