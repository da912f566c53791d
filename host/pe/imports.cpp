#include "host/pe/imports.h"

#include <cstring>
#include <string>

#include "host/text_util.h"

namespace host::pe {

namespace {
const Library *const kLibraries[] = {&kKernel32, &kUser32, &kGdi32, &kMsvcrt};
}

const Library *find_library(const char *dll) {
  if (!dll) return nullptr;
  std::string name = lower(dll);
  // The suffix is cut here and added back for the comparison, so "kernel32" and "KERNEL32.DLL"
  // both match as "kernel32.dll".
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
  for (const Library *l : kLibraries)
    if (lower(l->name) == name + ".dll") return l;
  return nullptr;
}

const Library *library_of_handle(const void *handle) {
  for (const Library *l : kLibraries)
    if (handle == l) return l;
  return nullptr;
}

const void *find_export(const Library &library, const char *name) {
  if (!name) return nullptr;
  for (size_t i = 0; i < library.count; ++i)
    if (std::strcmp(library.exports[i].name, name) == 0) return library.exports[i].address;
  return nullptr;
}

}  // namespace host::pe
