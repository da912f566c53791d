// A PE32 i386 DLL mapped into memory the way the Windows loader lays it out: headers and each
// section at its RVA inside one mapping of SizeOfImage bytes, base relocations applied for the
// address it landed at. Everything read from the file or the image is bounds-checked; every
// refusal is a LoadError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::pe {

// Indices of the data directories the host reads.
constexpr int kExportDirectory = 0;
constexpr int kImportDirectory = 1;
constexpr int kRelocationDirectory = 5;
constexpr int kTlsDirectory = 9;

// Windows page protections, as VirtualProtect and VirtualQuery speak them.
constexpr uint32_t kPageNoAccess = 0x01;
constexpr uint32_t kPageReadOnly = 0x02;
constexpr uint32_t kPageReadWrite = 0x04;
constexpr uint32_t kPageWriteCopy = 0x08;
constexpr uint32_t kPageExecute = 0x10;
constexpr uint32_t kPageExecuteRead = 0x20;
constexpr uint32_t kPageExecuteReadWrite = 0x40;
constexpr uint32_t kPageExecuteWriteCopy = 0x80;

constexpr uint32_t kPageBytes = 4096;

struct Directory {
  uint32_t rva = 0;
  uint32_t size = 0;
};

struct Section {
  std::string name;
  uint32_t rva = 0;
  uint32_t size = 0;  // bytes it spans in the image
  uint32_t characteristics = 0;
};

class Image {
 public:
  // Reads, checks and maps the file, and relocates it. Throws LoadError.
  explicit Image(const std::string &path);
  ~Image();
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;

  const std::string &path() const { return path_; }
  uint8_t *base() const { return base_; }
  uint32_t size() const { return size_; }
  uint32_t preferred_base() const { return preferred_base_; }
  uint32_t entry_rva() const { return entry_rva_; }
  Directory directory(int index) const;
  const std::vector<Section> &sections() const { return sections_; }
  bool contains(const void *p) const;

  // The image's bytes at an RVA, checked to lie inside it (count elements of T).
  template <typename T>
  T *at(uint32_t rva, uint32_t count = 1) const {
    check_range(rva, static_cast<uint64_t>(sizeof(T)) * count);
    return reinterpret_cast<T *>(base_ + rva);
  }
  // Little-endian numbers at an RVA, which a file may place at any byte.
  uint16_t u16(uint32_t rva) const;
  uint32_t u32(uint32_t rva) const;
  void set_u32(uint32_t rva, uint32_t value) const;
  // A zero-terminated text inside the image.
  const char *text(uint32_t rva) const;
  // A virtual address inside the image, as an RVA.
  uint32_t rva_of_address(uint32_t address) const;

  // An exported symbol by name (forwarded exports are not followed), or null.
  void *export_named(const char *name) const;

  // Gives each section the protection its characteristics ask for, once imports are bound.
  void protect_sections();
  // VirtualQuery's and VirtualProtect's view: pages keep their Windows protection.
  uint32_t protection(uint32_t rva) const;
  // The run of pages from rva's page on that share its protection: its first RVA and size.
  void region(uint32_t rva, uint32_t *start, uint32_t *bytes) const;
  bool set_protection(uint32_t rva, uint32_t bytes, uint32_t flags, uint32_t *old);

  [[noreturn]] void fail(const std::string &why) const;

 private:
  void map(const std::vector<uint8_t> &file);
  void relocate(uint32_t delta);
  void check_range(uint32_t rva, uint64_t bytes) const;

  std::string path_;
  uint8_t *base_ = nullptr;
  uint32_t size_ = 0;
  uint32_t preferred_base_ = 0;
  uint32_t entry_rva_ = 0;
  Directory directories_[16];
  std::vector<Section> sections_;
  std::vector<uint32_t> page_protection_;
};

// Whether a page protection is one Windows knows.
bool valid_protection(uint32_t flags);

}  // namespace host::pe
