// The restore program's own logic run on a folder named by the caller instead of the one the
// registry names: for the uninstaller, which knows where it installed even when the registry
// does not. Files go through the system the restore program uses; its messages are printed.
#pragma once

#include <string>

#include "tools/layoutrevert/restore.h"

namespace installer {

class FolderSystem final : public layoutrevert::System {
 public:
  FolderSystem(layoutrevert::System &files, std::string folder)
      : files_(files), folder_(std::move(folder)) {}
  bool open_key(const char *key) override { return true; }
  layoutrevert::Query query_value(const char *name, char *out, uint32_t size) override;
  void close_key() override {}
  bool file_exists(const char *path) override { return files_.file_exists(path); }
  layoutrevert::FileInfo file_info(const char *path) override { return files_.file_info(path); }
  bool replace_file(const char *from, const char *to) override {
    return files_.replace_file(from, to);
  }
  void warn(const char *caption, const char *text) override;

 private:
  layoutrevert::System &files_;
  std::string folder_;
};

}  // namespace installer
