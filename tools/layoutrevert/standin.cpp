/*
 * Answers registry queries from a map in memory and carries file operations out on the real disk,
 * with failures that can be switched on. The map is filled by load_registry or directly by the
 * caller; open_key then selects one key in it, and query_value reads from that key until close_key
 * drops it. File calls first pass their path through posix_path. A move is checked against the
 * locks and the target's write bit, then against the chosen fault, and only then becomes a rename.
 */
#include "tools/layoutrevert/standin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace layoutrevert {
namespace {

// Key names compare as the registry compares them: without regard to case or to a trailing
// backslash.
std::string key_name(std::string key) {
  while (!key.empty() && key.back() == '\\') key.pop_back();
  for (char &c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// "text" with backslash escapes; `at` is just past the opening quote. Returns the position
// after the closing quote, or npos.
size_t unquote(const std::string &line, size_t at, std::string &out) {
  // A backslash makes the next character literal, so an escaped quote does not end the text: a\"b"
  // yields a"b. Without a closing quote the result is npos, though `out` already holds what was
  // read.
  out.clear();
  while (at < line.size()) {
    char c = line[at++];
    if (c == '"') return at;
    if (c == '\\' && at < line.size()) c = line[at++];
    out += c;
  }
  return std::string::npos;
}

}  // namespace

StoredValue text_value(const std::string &text, ValueType type) {
  // The terminator is part of the data and counts in its size: "abc" is stored as 4 bytes.
  return {type, text + std::string(1, '\0')};
}

bool StandInSystem::load_registry(const std::string &file) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line, key, name, data;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      key = line.substr(1, line.size() - 2);
      const char *root = "HKEY_LOCAL_MACHINE\\";
      if (key.compare(0, strlen(root), root) == 0) key.erase(0, strlen(root));
      // Indexing creates the key even when no values follow, so open_key can find an empty key.
      registry[key];
      continue;
    }
    if (line.empty() || line[0] != '"') continue;
    size_t at = unquote(line, 1, name);
    if (at == std::string::npos || at >= line.size() || line[at] != '=') continue;
    std::string rest = line.substr(at + 1);
    if (!rest.empty() && rest[0] == '"') {
      if (unquote(rest, 1, data) != std::string::npos) registry[key][name] = text_value(data);
    } else if (rest.compare(0, 6, "dword:") == 0) {
      uint32_t v = static_cast<uint32_t>(strtoul(rest.c_str() + 6, nullptr, 16));
      registry[key][name] = {ValueType::Other, std::string(reinterpret_cast<char *>(&v), 4)};
    } else if (rest.compare(0, 4, "hex:") == 0) {
      std::string bytes;
      // Stops at the first text that is not a hex number and keeps the bytes before it; "41,00"
      // gives two bytes.
      for (const char *p = rest.c_str() + 4; *p;) {
        char *end;
        unsigned long b = strtoul(p, &end, 16);
        if (end == p) break;
        bytes += static_cast<char>(b);
        p = *end == ',' ? end + 1 : end;
      }
      registry[key][name] = {ValueType::Other, bytes};
    }
  }
  return true;
}

std::string StandInSystem::posix_path(const char *path) {
  std::string p(path);
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

bool StandInSystem::open_key(const char *key) {
  open_ = nullptr;
  // The pointer refers into `registry`, so the key must not be erased while it is open.
  for (const auto &[name, values] : registry)
    if (key_name(name) == key_name(key)) open_ = &values;
  return open_ != nullptr;
}

Query StandInSystem::query_value(const char *name, char *out, uint32_t size) {
  Query q{QueryStatus::Missing, ValueType::Other, 0};
  if (!open_) return q;
  auto it = open_->end();
  for (auto v = open_->begin(); v != open_->end(); ++v)
    if (strcasecmp(v->first.c_str(), name) == 0) it = v;
  if (it == open_->end()) return q;
  const StoredValue &v = it->second;
  q.type = v.type;
  q.bytes = static_cast<uint32_t>(v.data.size());
  // Data exactly as large as the buffer still fits. When it is larger, `bytes` reports the full
  // size and `out` stays untouched.
  if (v.data.size() > size) {
    q.status = QueryStatus::MoreData;
    return q;
  }
  memcpy(out, v.data.data(), v.data.size());
  q.status = QueryStatus::Ok;
  return q;
}

void StandInSystem::close_key() { open_ = nullptr; }

bool StandInSystem::file_exists(const char *path) {
  struct stat st;
  return stat(posix_path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

FileInfo StandInSystem::file_info(const char *path) {
  FileInfo info{};
  const std::string p = posix_path(path);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return info;
  info.exists = true;
  info.folder = S_ISDIR(st.st_mode);
  if (info.folder) return info;
  info.read_only = !(st.st_mode & S_IWUSR);
  info.bytes = static_cast<uint64_t>(st.st_size);
  int fd = open(p.c_str(), O_RDONLY);
  if (fd >= 0) {
    info.readable = (st.st_mode & S_IRUSR) != 0;
    close(fd);
  }
  return info;
}

bool StandInSystem::replace_file(const char *from, const char *to) {
  const std::string source = posix_path(from), target = posix_path(to);
  // Both paths are converted by now, so entries in `locked` must be written with slashes to match.
  if (locked.count(source) || locked.count(target)) return false;
  // The system refuses to replace a read-only file.
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR))
    return false;
  // Moves refused above are not counted. With faulty_moves at 1, the first counted move suffers
  // the fault and the second goes through.
  MoveFault fault = ++moves <= faulty_moves ? move_fault : MoveFault::None;
  switch (fault) {
    case MoveFault::None: break;
    case MoveFault::Fails: return false;
    case MoveFault::FailsAfterRemovingTarget: unlink(target.c_str()); return false;
    case MoveFault::FailsAfterMoving: rename(source.c_str(), target.c_str()); return false;
  }
  return rename(source.c_str(), target.c_str()) == 0;
}

void StandInSystem::warn(const char *caption, const char *text) {
  shown.push_back({caption, text});
}

}  // namespace layoutrevert
