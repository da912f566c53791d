/*
 * Answers the restore logic's settings query from a folder held in memory and prints its warnings
 * to standard output.
 */
#include "installer/restore_folder.h"

#include <cstdio>
#include <cstring>

namespace installer {

layoutrevert::Query FolderSystem::query_value(const char *name, char *out, uint32_t size) {
  if (std::strcmp(name, layoutrevert::kFolderValue) != 0 || folder_.empty())
    return {layoutrevert::QueryStatus::Missing, layoutrevert::ValueType::String, 0};
  uint32_t bytes = static_cast<uint32_t>(folder_.size() + 1);
  // The size includes the closing zero: an 8-character folder needs 9 bytes. A smaller buffer
  // stays untouched.
  if (bytes > size)
    return {layoutrevert::QueryStatus::MoreData, layoutrevert::ValueType::String, bytes};
  std::memcpy(out, folder_.c_str(), bytes);
  return {layoutrevert::QueryStatus::Ok, layoutrevert::ValueType::String, bytes};
}

void FolderSystem::warn(const char *caption, const char *text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

}  // namespace installer
