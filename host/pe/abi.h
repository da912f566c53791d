// How Windows code calls into the host. The system's DLLs take stdcall (the callee pops its
// arguments); the C runtime and the sound library take cdecl. Windows code keeps the stack only
// 4-byte aligned, while the i386 Linux ABI promises 16: every function Windows code may call
// realigns on entry before it reaches code built for that promise.
#pragma once

#include <cstdint>

#define PE_STDCALL __attribute__((stdcall, force_align_arg_pointer))
#define PE_CDECL __attribute__((cdecl, force_align_arg_pointer))

namespace host::pe {

// Windows' wide characters are 16 bits.
typedef uint16_t wchar16;

// Error codes the stand-ins set with SetLastError.
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorInvalidAddress = 487;
constexpr uint32_t kErrorBadLength = 24;

void set_last_error(uint32_t code);

// A module handle as Windows code sees it.
inline uint32_t address_of(const void *p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace host::pe
