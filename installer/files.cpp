/*
 * Wraps the system's file calls behind one set of functions, with a Windows and a POSIX version
 * chosen at compile time; joining paths and reading are shared. Writing goes to the disk in full
 * or removes what it began, and two kinds of move either refuse or replace an existing target. A
 * caller can thus write under a spare name and move the finished file into place, so a
 * half-written file does not appear under the real name.
 */
#include "installer/files.h"

#if defined(_WIN32)
#include "platform/platform.h"
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <sstream>

namespace installer::files {

std::string join(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  char last = folder.back();
  // A forward slash also counts on Windows, where both kinds end a folder name.
  if (last == separator() || last == '/') return folder + name;
  return folder + separator() + name;
}

bool read(const std::string &path, std::string *out) {
  // On Linux a folder can be opened as a stream without an error, so it has to be turned away
  // first.
  if (is_folder(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  *out = ss.str();
  return true;
}

#if defined(_WIN32)

char separator() { return '\\'; }

bool exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_folder(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_read_only(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

namespace {
std::string reason(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
    return "there is not enough free space on the disk";
  if (error == ERROR_ACCESS_DENIED) return "access was denied";
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
    return "another program is using the file";
  return "Windows error " + std::to_string(error);
}
}  // namespace

bool write_whole(const std::string &path, const std::string &data, std::string *why) {
  // Sharing is 0, so no other program can open the file while it is being written.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *why = reason(GetLastError());
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < data.size()) {
    // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 MiB: 2.5 MiB
    // take three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1 << 20)), wrote = 0;
    ok = WriteFile(h, data.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
    done += wrote;
  }
  if (ok) ok = FlushFileBuffers(h) != 0;
  // Fetched before CloseHandle, which could replace the thread's last error with its own.
  DWORD error = ok ? 0 : GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    *why = reason(error);
    DeleteFileA(path.c_str());
  }
  return ok;
}

bool move_new(const std::string &from, const std::string &to) {
  // Without the replace flag MoveFileExA fails when the target exists, which is the refusal
  // callers rely on.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool move_over(const std::string &from, const std::string &to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void remove(const std::string &path) { DeleteFileA(path.c_str()); }

#else

char separator() { return '/'; }

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool is_folder(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_read_only(const std::string &path) {
  struct stat st;
  // Looks at the permission bit itself rather than asking for access, which root would be granted
  // regardless.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

bool write_whole(const std::string &path, const std::string &data, std::string *why) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  int error = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A signal interrupted the call before anything was written, so the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno; EIO stands in, because an error of 0 would pass for
      // success.
      error = n < 0 ? errno : EIO;
      break;
    }
    // A write may take only part: if 4096 of 10000 bytes went out, the next call offers the
    // remaining 5904.
    done += static_cast<size_t>(n);
  }
  if (!error && fsync(fd) != 0) error = errno;
  // Closed whatever happened before, but an earlier error is kept, as it is nearer the cause.
  if (close(fd) != 0 && !error) error = errno;
  if (error) {
    *why = error == ENOSPC ? "there is not enough free space on the disk" : std::strerror(error);
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool move_new(const std::string &from, const std::string &to) {
  // link() refuses an existing name, where rename() would replace it.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool move_over(const std::string &from, const std::string &to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void remove(const std::string &path) { ::unlink(path.c_str()); }

#endif

}  // namespace installer::files
