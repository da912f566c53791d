/*
 * Gives each thread a zeroed page that holds its Windows thread data and a segment selector that
 * reaches it through %fs. The page, its TLS pointer array and the segment are made together the
 * first time a thread calls current(), and go when the thread ends. WindowsThread only swaps
 * selectors around a stretch of Windows code. Module TLS indexes are shared by the process under a
 * lock, while the pointers stored at them belong to each thread.
 */
#include "host/pe/teb.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/host.h"

namespace host::pe {

namespace {

constexpr uint32_t kBlockBytes = 0x1000;

// Numbers are handed out once and not returned. From 8192 on, the constructor goes straight to the
// GDT.
std::atomic<uint32_t> g_next_ldt_entry{1};
std::mutex g_module_tls_lock;
bool g_module_tls_used[kModuleTlsCount];

// A process block of zeros: Windows code that follows the pointer finds nothing set.
uint8_t *process_block() {
  // One block serves all threads; the static makes the first call create it exactly once.
  static uint8_t *peb = static_cast<uint8_t *>(std::calloc(1, kBlockBytes));
  return peb;
}

uint16_t read_fs() {
  uint16_t v;
  asm volatile("mov %%fs, %0" : "=r"(v));
  return v;
}
void write_fs(uint16_t v) { asm volatile("mov %0, %%fs" : : "r"(v) : "memory"); }

// One block per thread, with a data segment over it: an LDT entry of its own, or where the
// system refuses LDT entries, one of the thread's GDT TLS entries.
struct ThreadBlock {
  uint8_t *block = nullptr;
  void *tls_pointers = nullptr;
  uint16_t selector = 0;
  int ldt_entry = -1;

  ThreadBlock() {
    block = static_cast<uint8_t *>(std::aligned_alloc(kBlockBytes, kBlockBytes));
    tls_pointers = std::calloc(kModuleTlsCount, sizeof(uint32_t));
    std::memset(block, 0, kBlockBytes);
    auto put = [&](uint32_t offset, uint32_t v) { std::memcpy(block + offset, &v, 4); };
    auto addr = [](const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    put(0, 0xffffffffu);  // the end of an empty exception handler chain
    pthread_attr_t attr;
    // pthread reports the lowest address and the size. The stack grows down, so its Windows base
    // is the high end and its limit the low one. If the query fails, both fields stay zero.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void *low = nullptr;
      size_t size = 0;
      pthread_attr_getstack(&attr, &low, &size);
      put(kTebStackBase, addr(static_cast<uint8_t *>(low) + size));
      put(kTebStackLimit, addr(low));
      pthread_attr_destroy(&attr);
    }
    put(kTebSelf, addr(block));
    put(kTebProcessId, static_cast<uint32_t>(getpid()));
    put(kTebThreadId, static_cast<uint32_t>(syscall(SYS_gettid)));
    put(kTebTlsPointer, addr(tls_pointers));
    put(kTebPeb, addr(process_block()));

    user_desc d;
    std::memset(&d, 0, sizeof d);
    d.base_addr = addr(block);
    // The limit is the last valid offset, not the size.
    d.limit = kBlockBytes - 1;
    d.seg_32bit = 1;
    d.useable = 1;
    d.entry_number = g_next_ldt_entry.fetch_add(1);
    if (d.entry_number < 8192 && syscall(SYS_modify_ldt, 1, &d, sizeof d) == 0) {
      ldt_entry = static_cast<int>(d.entry_number);
      // The index sits above three low bits: 4 picks the LDT and 3 is the privilege level, so
      // entry 1 gives selector 15.
      selector = static_cast<uint16_t>((d.entry_number << 3) | 7);  // LDT, ring 3
      return;
    }
    // -1 asks the kernel to choose a free TLS entry and write its number back into d, which the
    // selector below depends on.
    d.entry_number = static_cast<unsigned>(-1);
    if (syscall(SYS_set_thread_area, &d) == 0) {
      selector = static_cast<uint16_t>((d.entry_number << 3) | 3);  // GDT, ring 3
      return;
    }
    throw LoadError("the system gives this thread no segment for its Windows thread block");
  }

  ~ThreadBlock() {
    // An entry with zero base and limit and these two bits set tells the kernel to clear it. This
    // comes before the frees, so no descriptor is left pointing at released memory. ldt_entry is
    // -1 for a GDT segment, which belongs to the thread itself.
    if (ldt_entry >= 0) {
      user_desc d;
      std::memset(&d, 0, sizeof d);
      d.entry_number = static_cast<unsigned>(ldt_entry);
      d.read_exec_only = 1;
      d.seg_not_present = 1;
      syscall(SYS_modify_ldt, 1, &d, sizeof d);
    }
    std::free(tls_pointers);
    std::free(block);
  }
};

ThreadBlock &current() {
  thread_local ThreadBlock t;
  return t;
}

}  // namespace

uint8_t *thread_block() { return current().block; }

uint32_t &teb_word(uint32_t offset) {
  return *reinterpret_cast<uint32_t *>(thread_block() + offset);
}

// The old selector is saved before the new one is loaded. If current() throws, %fs has not been
// touched.
WindowsThread::WindowsThread() : saved_(read_fs()) { write_fs(current().selector); }

WindowsThread::~WindowsThread() { write_fs(saved_); }

uint32_t allocate_module_tls() {
  std::lock_guard<std::mutex> lock(g_module_tls_lock);
  for (uint32_t i = 0; i < kModuleTlsCount; ++i)
    if (!g_module_tls_used[i]) {
      g_module_tls_used[i] = true;
      return i;
    }
  throw LoadError("too many Windows plug-ins with thread-local data loaded at once");
}

void free_module_tls(uint32_t index) {
  std::lock_guard<std::mutex> lock(g_module_tls_lock);
  if (index < kModuleTlsCount) g_module_tls_used[index] = false;
  // An index out of range is ignored here as well as above.
  set_module_tls(index, nullptr);
}

// Writes the calling thread's array only, so each thread that needs the module's data must make
// its own call.
void set_module_tls(uint32_t index, void *block) {
  if (index < kModuleTlsCount)
    static_cast<uint32_t *>(current().tls_pointers)[index] =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
}

}  // namespace host::pe
