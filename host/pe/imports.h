// The system DLLs the host stands in for, as tables of what Windows code may import from them
// by name: KERNEL32, USER32 and GDI32 (stdcall wrappers around the host's seam and the few
// services the MinGW runtime's start-up needs) and msvcrt (the C runtime with msvcrt's own
// semantics where they differ from the host's C library).
#pragma once

#include <cstddef>

namespace host::pe {

struct Export {
  const char *name;
  const void *address;  // a function, or for a data import the variable itself
};

struct Library {
  const char *name;
  const Export *exports;
  size_t count;
};

extern const Library kKernel32;
extern const Library kUser32;
extern const Library kGdi32;
extern const Library kMsvcrt;

// A stand-in by its DLL name, without case, ".dll" optional; null when the host has none.
const Library *find_library(const char *dll);
// Whether a module handle is one of the stand-ins (their handles are their tables' addresses).
const Library *library_of_handle(const void *handle);
// The address of an export by name, or null.
const void *find_export(const Library &library, const char *name);

}  // namespace host::pe
