// The thread's Windows view of itself. Windows code finds its thread information block through
// the %fs segment: the runtime's start-up reads the block's own address and the stack base
// there. Linux i386 leaves %fs unused (its thread pointer is %gs), so the host gives each thread
// a block and a segment for it, and loads %fs only while Windows code runs.
#pragma once

#include <cstdint>

namespace host::pe {

// Offsets in the block that Windows code may read directly.
constexpr uint32_t kTebStackBase = 0x04;
constexpr uint32_t kTebStackLimit = 0x08;
constexpr uint32_t kTebSelf = 0x18;
constexpr uint32_t kTebProcessId = 0x20;
constexpr uint32_t kTebThreadId = 0x24;
constexpr uint32_t kTebTlsPointer = 0x2c;
constexpr uint32_t kTebPeb = 0x30;
constexpr uint32_t kTebLastError = 0x34;
constexpr uint32_t kTebTlsSlots = 0xe10;
constexpr uint32_t kTlsSlotCount = 64;
constexpr uint32_t kModuleTlsCount = 64;  // entries of the implicit TLS pointer array

// The calling thread's block, made on first use. Throws LoadError when the system gives the
// thread no segment for it.
uint8_t *thread_block();
// The block's dword at an offset.
uint32_t &teb_word(uint32_t offset);

// While one lives, %fs addresses the calling thread's block; the previous selector comes back
// at its end. Nests.
class WindowsThread {
 public:
  WindowsThread();
  ~WindowsThread();
  WindowsThread(const WindowsThread &) = delete;
  WindowsThread &operator=(const WindowsThread &) = delete;

 private:
  uint16_t saved_;
};

// The implicit TLS blocks of modules, one slot per module holding a TLS directory.
uint32_t allocate_module_tls();
void free_module_tls(uint32_t index);
void set_module_tls(uint32_t index, void *block);

}  // namespace host::pe
