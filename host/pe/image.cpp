/*
 * Turns a DLL file on disk into runnable memory. The constructor reads the file into a buffer and
 * hands it to map, which checks headers and section table before it maps memory, copies the
 * contents to their RVAs and calls relocate when the mapping is not at the preferred base. The
 * pages start out readable and writable so that words can still be patched through set_u32;
 * protect_sections sets the final protections and must come after such writes. page_protection_
 * remembers a Windows protection per page, and set_protection keeps it in step with what the
 * kernel enforces.
 */
#include "host/pe/image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/host.h"

namespace host::pe {

namespace {

constexpr uint16_t kMachineI386 = 0x14c;
constexpr uint16_t kMagicPe32 = 0x10b;
constexpr uint16_t kMagicPe32Plus = 0x20b;
constexpr uint16_t kFileRelocsStripped = 0x0001;
constexpr uint16_t kFileExecutable = 0x0002;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint32_t kSectionExecute = 0x20000000;
constexpr uint32_t kSectionRead = 0x40000000;
constexpr uint32_t kSectionWrite = 0x80000000;
constexpr uint16_t kRelocAbsolute = 0;
constexpr uint16_t kRelocHighLow = 3;
// Larger than any plug-in could need; a bogus header cannot make the host map gigabytes.
constexpr uint32_t kMaxImageBytes = 256u << 20;

// Does no bounds check: map must have proved that at + 2 lies within the file. memcpy is used
// because a field may sit at an odd offset.
uint16_t get16(const std::vector<uint8_t> &f, size_t at) {
  uint16_t v;
  std::memcpy(&v, f.data() + at, 2);
  return v;
}
uint32_t get32(const std::vector<uint8_t> &f, size_t at) {
  uint32_t v;
  std::memcpy(&v, f.data() + at, 4);
  return v;
}

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

// round_up(4097, 4096) is 8192, while 4096 stays as it is. The sum must not wrap, which the cap on
// size_ ensures for image sizes.
uint32_t round_up(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

// Modifier bits above the low byte, which valid_protection may let through, have no effect on the
// kernel's protection.
int linux_protection(uint32_t flags) {
  switch (flags & 0xff) {
    case kPageReadOnly: return PROT_READ;
    case kPageReadWrite:
    case kPageWriteCopy: return PROT_READ | PROT_WRITE;
    // x86 pages cannot be executable without being readable.
    case kPageExecute:
    case kPageExecuteRead: return PROT_READ | PROT_EXEC;
    case kPageExecuteReadWrite:
    case kPageExecuteWriteCopy: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return PROT_NONE;
  }
}

// Write wins over read, as Windows has no write-only page. Example: 0x60000020 has the execute and
// read bits, so it gives kPageExecuteRead.
uint32_t section_protection(uint32_t c) {
  bool x = c & kSectionExecute, r = c & kSectionRead, w = c & kSectionWrite;
  if (x) return w ? kPageExecuteReadWrite : r ? kPageExecuteRead : kPageExecute;
  if (w) return kPageReadWrite;
  return r ? kPageReadOnly : kPageNoAccess;
}

}  // namespace

// The low byte must be exactly one protection, so 0x06 is refused. Above it, bits 8 to 10 may be
// set: 0x104 passes, 0x804 does not.
bool valid_protection(uint32_t flags) {
  switch (flags & 0xff) {
    case kPageNoAccess: case kPageReadOnly: case kPageReadWrite: case kPageWriteCopy:
    case kPageExecute: case kPageExecuteRead: case kPageExecuteReadWrite:
    case kPageExecuteWriteCopy:
      return (flags & ~0x7ffu) == 0;
    default:
      return false;
  }
}

Image::Image(const std::string &path) : path_(path) {
  // Opened at the end so that tellg gives the length before the buffer is allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) fail("no such plug-in file");
  std::streamoff length = in.tellg();
  if (length < 0 || length > static_cast<std::streamoff>(kMaxImageBytes)) fail("too large a file");
  std::vector<uint8_t> file(static_cast<size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char *>(file.data()), length)) fail("cannot be read");
  // A constructor that throws gets no destructor: release the mapping here.
  try {
    map(file);
  } catch (...) {
    // base_ is still null when a check before the mmap threw. The length must be the rounded one
    // that map passed to mmap.
    if (base_) munmap(base_, round_up(size_, kPageBytes));
    base_ = nullptr;
    throw;
  }
}

Image::~Image() {
  if (base_) munmap(base_, round_up(size_, kPageBytes));
}

void Image::fail(const std::string &why) const { throw LoadError(path_ + ": " + why); }

// Works from the outside in: an offset taken from the file is checked against its length before it
// is followed.
void Image::map(const std::vector<uint8_t> &f) {
  const size_t n = f.size();
  if (n < 64 || f[0] != 'M' || f[1] != 'Z') fail("not a Windows DLL (truncated DOS header)");
  uint32_t pe = get32(f, 0x3c);
  // Added in 64 bits so that an offset near 4 GiB cannot wrap and pass. The 24 bytes are the
  // signature (4) and the file header (20).
  if (static_cast<uint64_t>(pe) + 24 > n)
    fail("truncated: the PE header at " + hex(pe) + " lies past the end of the file");
  if (std::memcmp(f.data() + pe, "PE\0\0", 4) != 0) fail("not a PE image (no PE signature)");
  uint16_t machine = get16(f, pe + 4);
  uint16_t section_count = get16(f, pe + 6);
  uint16_t optional_size = get16(f, pe + 20);
  uint16_t characteristics = get16(f, pe + 22);
  if (machine != kMachineI386) fail("not an i386 image (machine " + hex(machine) + ")");
  const size_t opt = pe + 24;
  // Two bytes are enough for the magic. The 96 fixed bytes are demanded once the magic is known,
  // so a 64-bit image is refused by its own message.
  if (optional_size < 2 || opt + optional_size > n) fail("truncated: optional header");
  uint16_t magic = get16(f, opt);
  if (magic == kMagicPe32Plus) fail("a 64-bit image (PE32+), not PE32");
  if (magic != kMagicPe32) fail("not a PE32 image (optional header magic " + hex(magic) + ")");
  if (optional_size < 96) fail("truncated: optional header");
  if (!(characteristics & kFileExecutable) || !(characteristics & kFileDll))
    fail("not a DLL (characteristics " + hex(characteristics) + ")");

  entry_rva_ = get32(f, opt + 16);
  preferred_base_ = get32(f, opt + 28);
  size_ = get32(f, opt + 56);
  uint32_t header_bytes = get32(f, opt + 60);
  uint32_t directory_count = get32(f, opt + 92);
  if (size_ == 0 || size_ > kMaxImageBytes) fail("SizeOfImage " + hex(size_) + " out of range");
  if (header_bytes > size_ || header_bytes > n) fail("truncated: headers");
  // Clamped to the length of directories_, which also keeps the product below small: 96 + 16 * 8 =
  // 224. Entries past a smaller count keep size 0 and read as absent.
  directory_count = std::min<uint32_t>(directory_count, 16);
  if (96 + directory_count * 8 > optional_size) fail("truncated: data directories");
  for (uint32_t i = 0; i < directory_count; ++i) {
    directories_[i].rva = get32(f, opt + 96 + i * 8);
    directories_[i].size = get32(f, opt + 100 + i * 8);
    // An empty directory may carry a meaningless RVA, so users of a directory test its size first.
    if (directories_[i].size &&
        static_cast<uint64_t>(directories_[i].rva) + directories_[i].size > size_)
      fail("data directory " + std::to_string(i) + " lies outside the image");
  }

  const size_t table = opt + optional_size;
  if (table + static_cast<size_t>(section_count) * 40 > n) fail("truncated: section table");
  // What to copy for a section, held at the same index as in sections_ until the mapping exists.
  struct Raw {
    uint32_t file_offset, file_bytes;
  };
  std::vector<Raw> raw;
  for (uint16_t i = 0; i < section_count; ++i) {
    size_t s = table + i * 40u;
    Section sec;
    // A name that fills all 8 bytes has no terminator, hence strnlen.
    sec.name.assign(reinterpret_cast<const char *>(f.data() + s),
                    strnlen(reinterpret_cast<const char *>(f.data() + s), 8));
    uint32_t virtual_size = get32(f, s + 8);
    sec.rva = get32(f, s + 12);
    uint32_t raw_size = get32(f, s + 16);
    uint32_t raw_at = get32(f, s + 20);
    sec.characteristics = get32(f, s + 36);
    // A zero virtual size falls back to the raw size. File data beyond the span is not copied, and
    // a span beyond the file data stays zero from the anonymous mapping: virtual 0x1800 with raw
    // 0x1000 leaves 0x800 zero bytes.
    sec.size = virtual_size ? virtual_size : raw_size;
    uint32_t copy = std::min(raw_size, sec.size);
    if (static_cast<uint64_t>(sec.rva) + sec.size > size_ || sec.rva < header_bytes)
      fail("section " + sec.name + " lies outside the image");
    // A section with nothing to copy is exempt, since its file offset is not used.
    if (copy && static_cast<uint64_t>(raw_at) + copy > n)
      fail("truncated: section " + sec.name + " lies past the end of the file");
    sections_.push_back(sec);
    raw.push_back({raw_at, copy});
  }
  if (entry_rva_ >= size_) fail("entry point outside the image");

  const uint32_t mapped = round_up(size_, kPageBytes);
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  void *want = nullptr;
  // An image without relocations can only live at its own base.
  if (characteristics & kFileRelocsStripped) {
    want = reinterpret_cast<void *>(static_cast<uintptr_t>(preferred_base_));
    // Makes mmap fail rather than replace what already lives there. A kernel that does not know
    // the flag treats the address as a hint; delta is then non-zero and relocate refuses an image
    // without a relocation directory.
    flags |= MAP_FIXED_NOREPLACE;
  }
  void *at = mmap(want, mapped, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (at == MAP_FAILED) {
    if (want) fail("has no relocations and its base " + hex(preferred_base_) + " is taken");
    fail("cannot map " + std::to_string(mapped) + " bytes");
  }
  base_ = static_cast<uint8_t *>(at);
  // Must describe the protection given to mmap above, one entry per page.
  page_protection_.assign(mapped / kPageBytes, kPageReadWrite);
  std::memcpy(base_, f.data(), header_bytes);
  for (size_t i = 0; i < sections_.size(); ++i)
    if (raw[i].file_bytes)
      std::memcpy(base_ + sections_[i].rva, f.data() + raw[i].file_offset, raw[i].file_bytes);

  // Wraps modulo 2^32, so landing below the preferred base works too: 0x0f000000 against
  // 0x10000000 gives 0xff000000, and adding that to 0x10001234 yields 0x0f001234.
  uint32_t delta = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_)) - preferred_base_;
  if (delta) relocate(delta);
}

// Walks a chain of blocks, each a page RVA and a byte count followed by 16-bit entries. Blocks and
// patched words are both reached through the image, so the sections must already be copied and the
// pages still writable.
void Image::relocate(uint32_t delta) {
  Directory d = directory(kRelocationDirectory);
  if (!d.size) fail("has no base relocations and cannot load away from its base");
  uint32_t at = d.rva, end = d.rva + d.size;
  while (at + 8 <= end) {
    uint32_t page = u32(at), bytes = u32(at + 4);
    // The count includes the block's own 8-byte header; a count of zero would keep the loop from
    // advancing.
    if (bytes < 8 || at + bytes > end) fail("malformed base relocation block at " + hex(at));
    for (uint32_t i = 0; i < (bytes - 8) / 2; ++i) {
      const uint16_t entry = u16(at + 8 + i * 2);
      // Entry 0x3a10 is type 3 at offset 0xa10; in the block for page 0x1000 it patches the word
      // at RVA 0x1a10.
      uint16_t type = entry >> 12, offset = entry & 0xfff;
      // Padding that fills a block up to a 4-byte boundary.
      if (type == kRelocAbsolute) continue;
      if (type != kRelocHighLow) fail("unsupported base relocation type " + std::to_string(type));
      uint8_t *word = this->at<uint8_t>(page + offset, 4);
      uint32_t v;
      std::memcpy(&v, word, 4);
      v += delta;
      std::memcpy(word, &v, 4);
    }
    at += bytes;
  }
}

Directory Image::directory(int index) const {
  return index >= 0 && index < 16 ? directories_[index] : Directory{};
}

bool Image::contains(const void *p) const {
  auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base_);
  // The bound is size_, so the tail that rounding adds to the last page does not count as inside.
  return base_ && a >= b && a - b < size_;
}

void Image::check_range(uint32_t rva, uint64_t bytes) const {
  if (static_cast<uint64_t>(rva) + bytes > size_)
    fail("reference to " + hex(rva) + " lies outside the image");
}

uint16_t Image::u16(uint32_t rva) const {
  uint16_t v;
  std::memcpy(&v, at<uint8_t>(rva, 2), 2);
  return v;
}

uint32_t Image::u32(uint32_t rva) const {
  uint32_t v;
  std::memcpy(&v, at<uint8_t>(rva, 4), 4);
  return v;
}

void Image::set_u32(uint32_t rva, uint32_t value) const { std::memcpy(at<uint8_t>(rva, 4), &value, 4); }

const char *Image::text(uint32_t rva) const {
  check_range(rva, 1);
  const char *s = reinterpret_cast<const char *>(base_ + rva);
  // The terminator must lie inside the image too, which lets export_named run strcmp on the
  // result.
  if (!memchr(s, 0, size_ - rva)) fail("unterminated name at " + hex(rva));
  return s;
}

uint32_t Image::rva_of_address(uint32_t address) const {
  // An address below the base wraps to a huge RVA, so the one range check covers both sides.
  uint32_t rva = address - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_));
  check_range(rva, 1);
  return rva;
}

// Searches the names from the start, so their order does not matter. The slot of the match in the
// ordinal table gives a zero-based index into the function table, and the ordinal base plays no
// part.
void *Image::export_named(const char *name) const {
  Directory d = directory(kExportDirectory);
  if (d.size < 40) return nullptr;
  uint32_t names = u32(d.rva + 24);
  uint32_t functions = u32(d.rva + 20);
  uint32_t function_table = u32(d.rva + 28);
  uint32_t name_table = u32(d.rva + 32);
  uint32_t ordinal_table = u32(d.rva + 36);
  for (uint32_t i = 0; i < names; ++i) {
    if (std::strcmp(text(u32(name_table + i * 4)), name) != 0) continue;
    uint16_t index = u16(ordinal_table + i * 2);
    if (index >= functions) fail(std::string("export ") + name + " has no address");
    uint32_t rva = u32(function_table + index * 4u);
    // An RVA inside the export directory is the text of a forwarder, not code.
    if (rva >= d.rva && rva < d.rva + d.size) return nullptr;  // forwarded elsewhere
    check_range(rva, 1);
    return base_ + rva;
  }
  return nullptr;
}

void Image::protect_sections() {
  // Pages up to the first section hold the headers: read-only, as on Windows.
  uint32_t first = size_;
  // Without sections, first stays at size_ and the whole image becomes read-only.
  for (const auto &s : sections_) first = std::min(first, s.rva);
  uint32_t header_pages = std::max(1u, round_up(first, kPageBytes) / kPageBytes);
  set_protection(0, header_pages * kPageBytes, kPageReadOnly, nullptr);
  // Runs after the headers and in table order, so where sections share a page the later one
  // decides.
  for (const auto &s : sections_)
    if (s.size) set_protection(s.rva, s.size, section_protection(s.characteristics), nullptr);
}

uint32_t Image::protection(uint32_t rva) const {
  size_t page = rva / kPageBytes;
  return page < page_protection_.size() ? page_protection_[page] : kPageNoAccess;
}

void Image::region(uint32_t rva, uint32_t *start, uint32_t *bytes) const {
  // For an RVA past the last page the loop does not run and the size comes out as 0.
  size_t page = rva / kPageBytes, end = page;
  while (end < page_protection_.size() && page_protection_[end] == page_protection_[page]) ++end;
  *start = static_cast<uint32_t>(page * kPageBytes);
  *bytes = static_cast<uint32_t>((end - page) * kPageBytes);
}

bool Image::set_protection(uint32_t rva, uint32_t bytes, uint32_t flags, uint32_t *old) {
  if (!bytes || static_cast<uint64_t>(rva) + bytes > round_up(size_, kPageBytes)) return false;
  // A page touched by one byte is changed whole: RVA 0x1ffe with 4 bytes covers pages 1 and 2.
  size_t first = rva / kPageBytes, last = (static_cast<size_t>(rva) + bytes - 1) / kPageBytes;
  // Reports the first page alone, even if the range mixes protections, as VirtualProtect does.
  if (old) *old = page_protection_[first];
  if (mprotect(base_ + first * kPageBytes, (last - first + 1) * kPageBytes,
               linux_protection(flags)) != 0)
    return false;
  // Recorded after the kernel has agreed, with the caller's full flags, so protection gives
  // modifier bits back.
  for (size_t p = first; p <= last; ++p) page_protection_[p] = flags;
  return true;
}

}  // namespace host::pe
