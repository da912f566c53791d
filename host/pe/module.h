// A Windows plug-in loaded into the host: its image mapped and relocated, every import bound
// to a stand-in, its TLS set up and DllMain told DLL_PROCESS_ATTACH; released in reverse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/pe/image.h"
#include "host/plugin_file.h"

namespace host::pe {

class Module : public PluginFile {
 public:
  explicit Module(const std::string &path);  // throws LoadError, leaving nothing behind
  ~Module() override;                        // DLL_PROCESS_DETACH, then unmapped

  void *symbol(const char *name) override { return image_.export_named(name); }
  const GaugeCalls &calls() const override;
  bool stdcall_services() const override { return true; }

  Image &image() { return image_; }
  const std::string &file_name() const { return file_name_; }
  // Functions the module gave the C runtime's atexit: they run when it is released.
  void at_exit(void (*fn)());

 private:
  void bind_imports();
  void run_tls_callbacks(uint32_t reason);
  bool call_entry(uint32_t reason);
  void release();

  Image image_;
  std::string file_name_;
  int64_t tls_index_ = -1;
  std::vector<uint8_t> tls_block_;
  std::vector<uint32_t> tls_callbacks_;
  std::vector<void (*)()> at_exit_;
  bool attached_ = false;
};

// The loaded module whose image holds an address, or null.
Module *module_at(const void *address);
// A loaded module by its file name without case ("oxytest.gau"; no extension means ".dll").
Module *module_named(const std::string &name);

}  // namespace host::pe
