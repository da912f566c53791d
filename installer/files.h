// The few file operations the installation step needs, each either done whole or not at all:
// Windows' own calls there, POSIX ones elsewhere (the native helper the tests run).
#pragma once

#include <string>

namespace installer::files {

// The separator of this system's paths.
char separator();
// `folder` and `name` joined by one separator (a trailing one on `folder` is not doubled).
std::string join(const std::string &folder, const std::string &name);

bool exists(const std::string &path);     // a file or a folder
bool is_folder(const std::string &path);
// A file the system will not let be replaced: the read-only attribute on Windows, the owner's
// write bit elsewhere (as Wine keeps that attribute, and whoever runs the tests).
bool is_read_only(const std::string &path);
bool read(const std::string &path, std::string *out);
// A new file at `path` (replacing any there) holding `data`, on the disk before it returns
// true. On failure nothing is left at `path` and `why` says what went wrong.
bool write_whole(const std::string &path, const std::string &data, std::string *why);
// Moves `from` to `to` in one step; fails, changing nothing, when `to` exists.
bool move_new(const std::string &from, const std::string &to);
// Moves `from` onto `to` in one step, replacing it; on failure both stay as they were.
bool move_over(const std::string &from, const std::string &to);
void remove(const std::string &path);

}  // namespace installer::files
