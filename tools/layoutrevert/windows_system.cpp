#include "tools/layoutrevert/windows_system.h"

namespace layoutrevert {

bool WindowsSystem::open_key(const char *key) {
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &key_) == ERROR_SUCCESS;
}

Query WindowsSystem::query_value(const char *name, char *out, uint32_t size) {
  DWORD type = REG_NONE;
  DWORD bytes = size;
  LONG rc = RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE *>(out), &bytes);
  Query q{QueryStatus::Missing, ValueType::Other, 0};
  if (rc == ERROR_SUCCESS)
    q.status = QueryStatus::Ok;
  else if (rc == ERROR_MORE_DATA)
    q.status = QueryStatus::MoreData;
  else
    return q;
  if (type == REG_SZ) q.type = ValueType::String;
  if (type == REG_EXPAND_SZ) q.type = ValueType::ExpandString;
  q.bytes = bytes;
  return q;
}

void WindowsSystem::close_key() {
  RegCloseKey(key_);
  key_ = nullptr;
}

bool WindowsSystem::file_exists(const char *path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileInfo WindowsSystem::file_info(const char *path) {
  FileInfo info{};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return info;
  info.exists = true;
  info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (info.folder) return info;
  info.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // Sharing everything, so that merely looking does not stand in the way of the simulator or of
  // the move that follows.
  HANDLE file = CreateFileA(path, GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    info.readable = true;
    CloseHandle(file);
  }
  return info;
}

bool WindowsSystem::replace_file(const char *from, const char *to) {
  // Without MOVEFILE_COPY_ALLOWED the move is a rename within the folder and never a copy, so
  // no half-written panel.cfg can come of it.
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

void WindowsSystem::warn(const char *caption, const char *text) {
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING);
}

}  // namespace layoutrevert
