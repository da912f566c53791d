/*
 * Keeps one process-wide list of the temporary folders it makes and deletes them when that list is
 * destroyed at normal exit. options() takes a new folder per call, so hosts built from separate
 * calls do not share simulator files.
 */
#include "tests/support/harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testing_support {
namespace fs = std::filesystem;

namespace {
struct TempDirs {
  std::vector<std::string> dirs;
  ~TempDirs() {
    for (auto &d : dirs) {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  }
};
TempDirs g_temp;
}  // namespace

std::string temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "tarvox-test-XXXXXX").string();
  // mkdtemp writes the final name into its argument, so it needs a writable, terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  char *made = mkdtemp(buf.data());
  std::string dir = made ? made : "/tmp";
  g_temp.dirs.push_back(dir);
  return dir;
}

void write_file(const std::string &path, const std::string &text) {
  fs::create_directories(fs::path(path).parent_path());
  // Binary mode keeps "\r\n" as given; the temporary stream closes with this statement.
  std::ofstream(path, std::ios::binary) << text;
}

std::string test_gauge(const std::string &name) {
  return std::string(TARVOX_TEST_GAUGE_DIR) + "/" + name + ".gau";
}

std::string joined(const std::vector<std::string> &files) {
  std::string out;
  for (const auto &f : files) out += (out.empty() ? "" : "|") + f;
  return out;
}

host::Options options() {
  host::Options o;
  o.gauge_dir = TARVOX_GAUGE_DIR;
  o.sim_root = temp_dir();
  return o;
}

}  // namespace testing_support
