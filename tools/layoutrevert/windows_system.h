// The restore program's Windows side: the simulator's registry entry, the real files and a
// modal warning box.
#pragma once

#include "platform/platform.h"
#include "tools/layoutrevert/restore.h"

namespace layoutrevert {

class WindowsSystem final : public System {
 public:
  bool open_key(const char *key) override;
  Query query_value(const char *name, char *out, uint32_t size) override;
  void close_key() override;
  bool file_exists(const char *path) override;
  FileInfo file_info(const char *path) override;
  bool replace_file(const char *from, const char *to) override;
  void warn(const char *caption, const char *text) override;

 private:
  HKEY key_ = nullptr;
};

}  // namespace layoutrevert
