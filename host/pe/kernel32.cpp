// KERNEL32 as the plug-ins and the MinGW runtime's DLL start-up use it. The calls of the seam
// go to the host's own seam, so a Windows plug-in reaches the sound library, the profile reader
// and the simulator's folder exactly as an ELF one does; the rest answer for this one process.
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "host/host.h"
#include "host/pe/abi.h"
#include "host/pe/image.h"
#include "host/pe/imports.h"
#include "host/pe/module.h"
#include "host/pe/teb.h"
#include "host/seam.h"

namespace host::pe {

// Writes the word that GetLastError_ reads back.
void set_last_error(uint32_t code) { teb_word(kTebLastError) = code; }

namespace {

// What GetModuleHandleA(NULL) answers: the process's program, which is no image of ours. A page
// of zeros, so that code looking at it finds no header rather than a fault.
alignas(4096) const uint8_t kProgramModule[4096] = {};

// Characters above 0xff become '?'. Null gives an empty string, so a caller to whom null means
// something else must test for it first.
std::string narrow(const wchar16 *w) {
  std::string s;
  if (!w) return s;
  for (; *w; ++w) s += *w < 0x100 ? static_cast<char>(*w) : '?';
  return s;
}

// --- modules ---------------------------------------------------------------------------------

HMODULE handle_of(const void *p) { return reinterpret_cast<HMODULE>(const_cast<void *>(p)); }

// Stand-in libraries and loaded plug-ins answer here; the sound library goes through the seam,
// as for an ELF plug-in; anything else is not there.
HMODULE module_by_name(const char *name, bool load) {
  // The load flag matters for the sound library alone. A plug-in that is not loaded yet is not
  // brought in here: it ends in kErrorModNotFound even when load is set.
  if (!name) return handle_of(kProgramModule);
  if (is_sound_library(name)) return load ? ::LoadLibraryA(name) : ::GetModuleHandleA(name);
  if (const Library *l = find_library(name)) return handle_of(l);
  if (Module *m = module_named(name)) return handle_of(m->image().base());
  set_last_error(kErrorModNotFound);
  return nullptr;
}

HMODULE PE_STDCALL LoadLibraryA_(const char *name) {
  // Must be refused here, because module_by_name takes null to mean the program itself.
  if (!name) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  return module_by_name(name, true);
}
HMODULE PE_STDCALL LoadLibraryW_(const wchar16 *name) {
  if (!name) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  std::string n = narrow(name);
  return module_by_name(n.c_str(), true);
}
HMODULE PE_STDCALL GetModuleHandleA_(const char *name) { return module_by_name(name, false); }
HMODULE PE_STDCALL GetModuleHandleW_(const wchar16 *name) {
  // narrow would turn null into an empty name, which no longer means the program.
  if (!name) return module_by_name(nullptr, false);
  std::string n = narrow(name);
  return module_by_name(n.c_str(), false);
}

void *PE_STDCALL GetProcAddress_(HMODULE module, const char *name) {
  if (const Library *l = library_of_handle(module)) {
    // Lookups by ordinal (a small number in place of the name) find nothing here.
    const void *fn = reinterpret_cast<uintptr_t>(name) > 0xffff ? find_export(*l, name) : nullptr;
    if (!fn) set_last_error(kErrorProcNotFound);
    return const_cast<void *>(fn);
  }
  if (Module *m = module_at(module)) {
    void *fn = reinterpret_cast<uintptr_t>(name) > 0xffff ? m->symbol(name) : nullptr;
    if (!fn) set_last_error(kErrorProcNotFound);
    return fn;
  }
  if (module == handle_of(kProgramModule)) {
    set_last_error(kErrorProcNotFound);
    return nullptr;
  }
  return ::GetProcAddress(module, name);
}

BOOL PE_STDCALL FreeLibrary_(HMODULE module) {
  if (library_of_handle(module) || module_at(module)) return 1;
  return ::FreeLibrary(module);
}

// --- the seam's other calls ------------------------------------------------------------------

DWORD PE_STDCALL GetCurrentDirectoryA_(DWORD size, char *buffer) {
  return ::GetCurrentDirectoryA(size, buffer);
}
DWORD PE_STDCALL GetPrivateProfileStringA_(const char *section, const char *key,
                                           const char *fallback, char *out, DWORD size,
                                           const char *path) {
  return ::GetPrivateProfileStringA(section, key, fallback, out, size, path);
}

// --- errors ----------------------------------------------------------------------------------

DWORD PE_STDCALL GetLastError_() { return teb_word(kTebLastError); }
void PE_STDCALL SetLastError_(DWORD code) { set_last_error(code); }

// --- critical sections -----------------------------------------------------------------------
// The record is the caller's 24 bytes: debug info, lock count, recursion count, owning thread,
// semaphore, spin count. The owner word is taken atomically; the recursion count is the
// owner's alone.

struct CriticalSection {
  uint32_t debug_info;
  // -1 when free, then one higher per successful entry: 0 after the first, 1 after a nested one.
  // Waiting threads are not counted.
  int32_t lock_count;
  int32_t recursion;
  // The lock itself: the owner's thread_id, or 0 when free.
  uint32_t owner;
  uint32_t semaphore;
  uint32_t spin_count;
};
// Windows code reserves the record itself, so a larger one would overwrite whatever follows it.
static_assert(sizeof(CriticalSection) == 24);

// Cached per thread, which saves a system call at each lock operation. Linux thread ids are
// positive, so 0 can stand for "no owner".
uint32_t thread_id() {
  thread_local uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

void PE_STDCALL InitializeCriticalSection_(CriticalSection *cs) {
  std::memset(cs, 0, sizeof *cs);
  cs->lock_count = -1;
}
BOOL PE_STDCALL InitializeCriticalSectionAndSpinCount_(CriticalSection *cs, DWORD spin) {
  InitializeCriticalSection_(cs);
  // Kept in the record without being acted on; EnterCriticalSection_ yields between attempts.
  cs->spin_count = spin;
  return 1;
}
BOOL PE_STDCALL TryEnterCriticalSection_(CriticalSection *cs) {
  uint32_t me = thread_id(), expected = 0;
  auto *owner = reinterpret_cast<std::atomic<uint32_t> *>(&cs->owner);
  // The first test is re-entry: a thread stores no id but its own, so finding it there cannot be a
  // race. Otherwise the exchange succeeds if the owner word is still 0.
  if (owner->load() == me || owner->compare_exchange_strong(expected, me)) {
    ++cs->recursion;
    __atomic_add_fetch(&cs->lock_count, 1, __ATOMIC_SEQ_CST);
    return 1;
  }
  return 0;
}
// Yields and retries until the lock is free. There is no queue, so waiters get in by no fixed
// order.
void PE_STDCALL EnterCriticalSection_(CriticalSection *cs) {
  while (!TryEnterCriticalSection_(cs)) sched_yield();
}
void PE_STDCALL LeaveCriticalSection_(CriticalSection *cs) {
  auto *owner = reinterpret_cast<std::atomic<uint32_t> *>(&cs->owner);
  // A leave by a thread that does not own the section, or one too many, changes nothing.
  if (owner->load() != thread_id() || cs->recursion <= 0) return;
  __atomic_sub_fetch(&cs->lock_count, 1, __ATOMIC_SEQ_CST);
  // The owner word is cleared last: once it is 0 another thread may enter and change the recursion
  // count.
  if (--cs->recursion == 0) owner->store(0);
}
void PE_STDCALL DeleteCriticalSection_(CriticalSection *cs) { std::memset(cs, 0, sizeof *cs); }

// --- thread-local slots: in the thread block, where Windows code may also read them ----------

constexpr DWORD kTlsOutOfIndexes = 0xffffffffu;
// Guards g_tls_used, which all threads share. The slot values are per thread and are read and
// written without it.
std::mutex g_tls_lock;
bool g_tls_used[kTlsSlotCount];

// Hands out the lowest free index, so a freed one is used again. The index names the same slot in
// every thread's block.
DWORD PE_STDCALL TlsAlloc_() {
  std::lock_guard<std::mutex> lock(g_tls_lock);
  for (uint32_t i = 0; i < kTlsSlotCount; ++i)
    if (!g_tls_used[i]) {
      g_tls_used[i] = true;
      teb_word(kTebTlsSlots + i * 4) = 0;
      return i;
    }
  return kTlsOutOfIndexes;
}
BOOL PE_STDCALL TlsFree_(DWORD index) {
  std::lock_guard<std::mutex> lock(g_tls_lock);
  // The range test must come first, as the index comes from the caller and would otherwise read
  // past g_tls_used.
  if (index >= kTlsSlotCount || !g_tls_used[index]) {
    set_last_error(kErrorInvalidParameter);
    return 0;
  }
  g_tls_used[index] = false;
  return 1;
}
void *PE_STDCALL TlsGetValue_(DWORD index) {
  // Checks the range, not whether the slot was allocated.
  if (index >= kTlsSlotCount) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  set_last_error(0);  // so that a stored null can be told from a failure
  return reinterpret_cast<void *>(static_cast<uintptr_t>(teb_word(kTebTlsSlots + index * 4)));
}
BOOL PE_STDCALL TlsSetValue_(DWORD index, void *value) {
  if (index >= kTlsSlotCount) {
    set_last_error(kErrorInvalidParameter);
    return 0;
  }
  teb_word(kTebTlsSlots + index * 4) = address_of(value);
  return 1;
}

// --- memory ----------------------------------------------------------------------------------

constexpr uint32_t kMemCommit = 0x1000;
constexpr uint32_t kMemReserve = 0x2000;
constexpr uint32_t kMemRelease = 0x8000;
constexpr uint32_t kMemFree = 0x10000;
constexpr uint32_t kMemPrivate = 0x20000;
constexpr uint32_t kMemMapped = 0x40000;
constexpr uint32_t kMemImage = 0x1000000;

// Windows code reads this layout, and the braced lists below fill it by position, so the order of
// the fields must hold.
struct MemoryInfo {
  uint32_t base;
  uint32_t allocation_base;
  uint32_t allocation_protect;
  uint32_t region_size;
  uint32_t state;
  uint32_t protect;
  uint32_t type;
};
static_assert(sizeof(MemoryInfo) == 28);

// Outside the plug-ins' images the answer comes from the process's own map.
bool describe_host_memory(uint32_t address, MemoryInfo *info) {
  // Read afresh at each query, because mappings come and go. A line holds the range, permissions,
  // offset, device and inode.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0, inode = 0;
    // sscanf does not count the skipped offset and device, so 3 means that the range and the
    // permissions were read.
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %lu", &start, &end, perms, &inode) < 3)
      continue;
    if (address < start || address >= end) continue;
    bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
    uint32_t p = x ? (w ? kPageExecuteReadWrite : r ? kPageExecuteRead : kPageExecute)
                   : (w ? kPageReadWrite : r ? kPageReadOnly : kPageNoAccess);
    // The region runs from the queried page to the end of the mapping: in 0x8000-0xc000, address
    // 0x9123 gives page 0x9000 and size 0x3000. A non-zero inode marks a file mapping.
    uint32_t page = address & ~(kPageBytes - 1);
    *info = {page, static_cast<uint32_t>(start), p, static_cast<uint32_t>(end - page),
             kMemCommit, p, inode ? kMemMapped : kMemPrivate};
    return true;
  }
  return false;
}

// Returns the bytes written to info, or 0 on failure.
uint32_t PE_STDCALL VirtualQuery_(const void *address, MemoryInfo *info, uint32_t length) {
  if (!info || length < sizeof(MemoryInfo)) {
    set_last_error(kErrorBadLength);
    return 0;
  }
  uint32_t a = address_of(address);
  // Asked before the process's map, which lists these pages too but cannot tell Windows
  // protections such as write-copy.
  if (Module *m = module_at(address)) {
    Image &image = m->image();
    uint32_t start = 0, bytes = 0, rva = a - address_of(image.base());
    image.region(rva, &start, &bytes);
    // region starts at the page that holds rva, so page equals start and the full run is reported.
    uint32_t page = rva & ~(kPageBytes - 1);
    *info = {address_of(image.base()) + page, address_of(image.base()), kPageExecuteWriteCopy,
             bytes - (page - start), kMemCommit, image.protection(rva), kMemImage};
    return sizeof(MemoryInfo);
  }
  // An address in no mapping is described as one free page, and the call still succeeds.
  if (!describe_host_memory(a, info)) {
    *info = {a & ~(kPageBytes - 1), 0, 0, kPageBytes, kMemFree, kPageNoAccess, 0};
  }
  return sizeof(MemoryInfo);
}

BOOL PE_STDCALL VirtualProtect_(void *address, uint32_t size, uint32_t flags, uint32_t *old) {
  // As on Windows, the call fails when there is nowhere to store the old protection.
  if (!valid_protection(flags) || !old) {
    set_last_error(kErrorInvalidParameter);
    return 0;
  }
  // Answers for plug-in images alone; other addresses, memory from VirtualAlloc_ included, get
  // kErrorInvalidAddress.
  Module *m = module_at(address);
  if (!m) {
    set_last_error(kErrorInvalidAddress);
    return 0;
  }
  Image &image = m->image();
  uint32_t rva = address_of(address) - address_of(image.base());
  // A size of 0 is taken as 1, which changes the page that holds the address.
  if (!image.set_protection(rva, size ? size : 1, flags, old)) {
    set_last_error(kErrorInvalidAddress);
    return 0;
  }
  return 1;
}

std::mutex g_alloc_lock;
// munmap needs a length, but a release passes size 0, so the length is remembered here.
std::map<uint32_t, uint32_t> g_allocations;  // base -> bytes

// The same mapping as in image.cpp, whose copy is private to that file; a change to one belongs in
// the other.
int linux_protection(uint32_t flags) {
  switch (flags & 0xff) {
    case kPageReadOnly: return PROT_READ;
    case kPageReadWrite: case kPageWriteCopy: return PROT_READ | PROT_WRITE;
    case kPageExecute: case kPageExecuteRead: return PROT_READ | PROT_EXEC;
    case kPageExecuteReadWrite: case kPageExecuteWriteCopy:
      return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return PROT_NONE;
  }
}

void *PE_STDCALL VirtualAlloc_(void *address, uint32_t size, uint32_t type, uint32_t flags) {
  // A requested address is refused, so the system picks the place. Reserve and commit are treated
  // alike: either one maps the pages at once with the given protection.
  if (address || !size || !(type & (kMemCommit | kMemReserve)) || !valid_protection(flags)) {
    set_last_error(kErrorInvalidParameter);
    return nullptr;
  }
  // The mask works because the page size is a power of two: 5000 bytes become 8192.
  uint32_t bytes = (size + kPageBytes - 1) & ~(kPageBytes - 1);
  void *p = mmap(nullptr, bytes, linux_protection(flags), MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    set_last_error(8);  // not enough memory
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_alloc_lock);
  g_allocations[address_of(p)] = bytes;
  return p;
}

BOOL PE_STDCALL VirtualFree_(void *address, uint32_t size, uint32_t type) {
  // Held across munmap and erase. Otherwise another thread could be given the same address in
  // between, and its new entry would be the one erased.
  std::lock_guard<std::mutex> lock(g_alloc_lock);
  auto it = g_allocations.find(address_of(address));
  // Accepts a full release of a base that VirtualAlloc_ returned. Decommitting, a partial size or
  // an address inside a block fails.
  if (type != kMemRelease || size != 0 || it == g_allocations.end()) {
    set_last_error(kErrorInvalidParameter);
    return 0;
  }
  munmap(address, it->second);
  g_allocations.erase(it);
  return 1;
}

// The process heap is the C library's.
constexpr uint32_t kHeapZeroMemory = 0x08;
// Serves as a non-null handle; its contents do not matter, since the heap functions ignore the
// handle.
const uint8_t kProcessHeap[16] = {};

void *PE_STDCALL GetProcessHeap_() { return const_cast<uint8_t *>(kProcessHeap); }
void *PE_STDCALL HeapAlloc_(void *, uint32_t flags, uint32_t size) {
  // malloc(0) may return null, which the caller would take for a failure, so at least one byte is
  // requested.
  return flags & kHeapZeroMemory ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
}
void *PE_STDCALL HeapReAlloc_(void *, uint32_t flags, void *p, uint32_t size) {
  // At least one byte, because realloc with size 0 may free the block and return null.
  return std::realloc(p, size ? size : 1);
}
BOOL PE_STDCALL HeapFree_(void *, uint32_t, void *p) {
  std::free(p);
  return 1;
}

// --- text ------------------------------------------------------------------------------------
// Code pages: UTF-8 decodes as such; every other one (the ANSI page, 1252, and the C locale's
// bytes) reads as Windows-1252, whose 0x80-0x9F row is the one that differs from Latin-1.

constexpr uint32_t kCpUtf8 = 65001;
const uint16_t k1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint16_t from_1252(uint8_t b) { return b >= 0x80 && b < 0xA0 ? k1252[b - 0x80] : b; }
// The reverse of from_1252: 0x20AC sits at index 0 of the table and gives 0x80. A character
// without a byte, such as 0x0100, gives -1.
int to_1252(uint16_t w) {
  if (w < 0x80 || (w >= 0xA0 && w < 0x100)) return w;
  for (int i = 0; i < 32; ++i)
    if (k1252[i] == w) return 0x80 + i;
  return -1;
}

int PE_STDCALL MultiByteToWideChar_(uint32_t code_page, uint32_t, const char *src, int src_len,
                                    wchar16 *dst, int dst_len) {
  if (!src || dst_len < 0 || (dst_len && !dst)) {
    set_last_error(kErrorInvalidParameter);
    return 0;
  }
  // A negative length means terminated text, whose terminator is converted and counted too: "ab"
  // gives 3.
  size_t n = src_len < 0 ? std::strlen(src) + 1 : static_cast<size_t>(src_len);
  const auto *s = reinterpret_cast<const uint8_t *>(src);
  // Collected here first, so that a destination that is too small fails with nothing written to
  // it.
  std::u16string out;
  for (size_t i = 0; i < n;) {
    uint32_t c = s[i++];
    if (code_page == kCpUtf8 && c >= 0x80) {
      // The lead byte tells how many bytes follow: 0xE2 has 2. A stray continuation byte, or a
      // sequence cut off by the end of the input, gives U+FFFD and uses up that one byte.
      int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
      if (more < 0 || i + more > n) {
        c = 0xFFFD;
      } else {
        // Keeps the lead byte's payload bits, then appends 6 bits per following byte: E2 82 AC
        // goes 0x2, 0x82, 0x20AC.
        c &= 0x3F >> more;
        for (int k = 0; k < more; ++k) c = (c << 6) | (s[i++] & 0x3F);
      }
      // Too large for 16 bits, so a surrogate pair is written: 0x1F600 becomes 0xD83D here and
      // 0xDE00 below.
      if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        c = 0xDC00 + (c & 0x3FF);
      }
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(code_page == kCpUtf8 ? c : from_1252(static_cast<uint8_t>(c)));
    }
  }
  // A zero dst_len asks for the length needed, in wide characters.
  if (dst_len == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(dst_len)) {
    set_last_error(kErrorInsufficientBuffer);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size() * 2);
  return static_cast<int>(out.size());
}

int PE_STDCALL WideCharToMultiByte_(uint32_t code_page, uint32_t, const wchar16 *src,
                                    int src_len, char *dst, int dst_len, const char *fallback,
                                    BOOL *used_fallback) {
  if (!src || dst_len < 0 || (dst_len && !dst)) {
    set_last_error(kErrorInvalidParameter);
    return 0;
  }
  size_t n = 0;
  // Counted by hand because the wide characters are 16 bits while Linux's wchar_t, which wcslen
  // expects, has 32. The terminator is included, as above.
  if (src_len < 0) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(src_len);
  }
  std::string out;
  bool used = false;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = src[i];
    if (code_page == kCpUtf8) {
      // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600. A lone surrogate falls through to the three-byte form.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (src[++i] - 0xDC00);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        // 0xE9 becomes C3 A9: the upper bits go into the lead byte, the lower 6 into the next.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    } else {
      int b = to_1252(static_cast<uint16_t>(c));
      if (b < 0) {
        used = true;
        // One byte replaces the character, so a longer fallback string contributes its first byte.
        out += fallback ? *fallback : '?';
      } else {
        out += static_cast<char>(b);
      }
    }
  }
  // Set before the length checks, so a caller that asks for the size learns it too. It stays 0 for
  // UTF-8, which can encode every character.
  if (used_fallback) *used_fallback = used;
  if (dst_len == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(dst_len)) {
    set_last_error(kErrorInsufficientBuffer);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

// No code page handled here is treated as double-byte, so no byte leads a pair.
BOOL PE_STDCALL IsDBCSLeadByteEx_(uint32_t, uint8_t) { return 0; }
BOOL PE_STDCALL IsDBCSLeadByte_(uint8_t) { return 0; }

int PE_STDCALL lstrlenA_(const char *s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

// --- process, thread and time ----------------------------------------------------------------
// Time is the host's: a run is a function of its scenario, so the clocks read the tick.

int64_t host_ticks() {
  // With no current host the clocks read 0.
  Host *h = Host::current();
  return h ? h->tick() : 0;
}

DWORD PE_STDCALL GetCurrentProcessId_() { return static_cast<DWORD>(getpid()); }
DWORD PE_STDCALL GetCurrentThreadId_() { return thread_id(); }
// Windows' pseudo-handles: -1 stands for the current process and -2 for the current thread.
void *PE_STDCALL GetCurrentProcess_() { return reinterpret_cast<void *>(-1); }
void *PE_STDCALL GetCurrentThread_() { return reinterpret_cast<void *>(-2); }

DWORD PE_STDCALL GetTickCount_() {
  // Multiplied before dividing, so that fractions of a second survive. The cut to 32 bits makes
  // the count wrap after about 49.7 days, as on Windows.
  return static_cast<DWORD>(host_ticks() * 1000 / kTicksPerSecond);
}
uint64_t PE_STDCALL GetTickCount64_() {
  return static_cast<uint64_t>(host_ticks() * 1000 / kTicksPerSecond);
}

// One count is 100 ns. The counter below is scaled by this same constant, so dividing one by the
// other gives seconds.
constexpr int64_t kPerformanceFrequency = 10000000;
BOOL PE_STDCALL QueryPerformanceFrequency_(int64_t *f) {
  if (!f) return 0;
  *f = kPerformanceFrequency;
  return 1;
}
BOOL PE_STDCALL QueryPerformanceCounter_(int64_t *c) {
  if (!c) return 0;
  *c = host_ticks() * kPerformanceFrequency / kTicksPerSecond;
  return 1;
}

// 1 January 2004, 00:00 UTC, in 100 ns units since 1601: the simulator's year.
constexpr uint64_t kEpochFileTime = 127173888000000000ull;
void PE_STDCALL GetSystemTimeAsFileTime_(uint32_t *ft) {
  uint64_t t = kEpochFileTime + static_cast<uint64_t>(host_ticks()) * 10000000 / kTicksPerSecond;
  // Low word first, as in FILETIME. Two 32-bit stores suit a record that may be only 4-byte
  // aligned.
  ft[0] = static_cast<uint32_t>(t);
  ft[1] = static_cast<uint32_t>(t >> 32);
}

// Waits in real time, unlike the clocks above, which follow the host's tick.
void PE_STDCALL Sleep_(DWORD ms) {
  if (!ms) {
    sched_yield();
    return;
  }
  // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a nanosecond part of a full second or
  // more.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  // A signal can end the sleep early. nanosleep then leaves the remaining time in ts, and the loop
  // sleeps that out.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

// Stored so that the next call can return it as the previous filter; nothing here calls it.
void *g_exception_filter = nullptr;
void *PE_STDCALL SetUnhandledExceptionFilter_(void *filter) {
  void *old = g_exception_filter;
  g_exception_filter = filter;
  return old;
}
int32_t PE_STDCALL UnhandledExceptionFilter_(void *) { return 0; }  // keep searching

void PE_STDCALL OutputDebugStringA_(const char *) {}  // no debugger listens

[[noreturn]] void PE_STDCALL ExitProcess_(uint32_t code) {
  // _exit skips the C library's own flushing, as well as atexit handlers and static destructors,
  // so buffered output must be written first.
  std::fflush(nullptr);
  _exit(static_cast<int>(code));
}

int32_t PE_STDCALL InterlockedIncrement_(int32_t *p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
int32_t PE_STDCALL InterlockedDecrement_(int32_t *p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
int32_t PE_STDCALL InterlockedExchange_(int32_t *p, int32_t v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition, whereas InterlockedIncrement_ returns the one after.
int32_t PE_STDCALL InterlockedExchangeAdd_(int32_t *p, int32_t v) {
  return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
int32_t PE_STDCALL InterlockedCompareExchange_(int32_t *p, int32_t v, int32_t compare) {
  // On a mismatch the builtin stores the current value in compare; on a match compare already
  // equals it. Either way compare ends up as the previous value, which is what Windows returns.
  __atomic_compare_exchange_n(p, &compare, v, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return compare;
}

// FN(Sleep) becomes {"Sleep", address of Sleep_}. A wrapper therefore needs the Windows name plus
// an underscore, which also keeps it apart from the seam's function of the same name.
#define FN(name) {#name, reinterpret_cast<const void *>(&name##_)}
const Export kExports[] = {
    FN(DeleteCriticalSection), FN(EnterCriticalSection), FN(ExitProcess), FN(FreeLibrary),
    FN(GetCurrentDirectoryA), FN(GetCurrentProcess), FN(GetCurrentProcessId),
    FN(GetCurrentThread), FN(GetCurrentThreadId), FN(GetLastError), FN(GetModuleHandleA),
    FN(GetModuleHandleW), FN(GetPrivateProfileStringA), FN(GetProcAddress), FN(GetProcessHeap),
    FN(GetSystemTimeAsFileTime), FN(GetTickCount), FN(GetTickCount64), FN(HeapAlloc),
    FN(HeapFree), FN(HeapReAlloc), FN(InitializeCriticalSection),
    FN(InitializeCriticalSectionAndSpinCount), FN(InterlockedCompareExchange),
    FN(InterlockedDecrement), FN(InterlockedExchange), FN(InterlockedExchangeAdd),
    FN(InterlockedIncrement), FN(IsDBCSLeadByte), FN(IsDBCSLeadByteEx),
    FN(LeaveCriticalSection), FN(LoadLibraryA), FN(LoadLibraryW), FN(MultiByteToWideChar),
    FN(OutputDebugStringA), FN(QueryPerformanceCounter), FN(QueryPerformanceFrequency),
    FN(SetLastError), FN(SetUnhandledExceptionFilter), FN(Sleep), FN(TlsAlloc), FN(TlsFree),
    FN(TlsGetValue), FN(TlsSetValue), FN(TryEnterCriticalSection), FN(UnhandledExceptionFilter),
    FN(VirtualAlloc), FN(VirtualFree), FN(VirtualProtect), FN(VirtualQuery),
    FN(WideCharToMultiByte), FN(lstrlenA),
};
#undef FN

}  // namespace

// The address of this object is the handle that plug-ins get for KERNEL32.
const Library kKernel32 = {"KERNEL32.dll", kExports, sizeof kExports / sizeof kExports[0]};

}  // namespace host::pe
