// What every test suite shares: a host set up on the build's gauges folder.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"
#include "host/sounds.h"
#include "host/windows.h"

namespace testing_support {

// Options for a host on this build's gauges, with an empty simulator folder of its own.
host::Options options();
// The path of one of the suite's own test gauges (tests/gauges/<name>.cpp).
std::string test_gauge(const std::string &name);
// A fresh temporary folder, removed at exit.
std::string temp_dir();
// Voice files as a group's play entry lists them: joined with '|'.
std::string joined(const std::vector<std::string> &files);
// Writes a text file, creating its folders.
void write_file(const std::string &path, const std::string &text);

}  // namespace testing_support
