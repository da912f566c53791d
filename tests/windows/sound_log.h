// The test sound library's journal, read back by the test programs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

class SoundLog {
 public:
  // Loads "GaugeSound" by name, as the plug-ins do, so they find it already loaded.
  SoundLog();
  bool loaded() const { return module_ != nullptr; }
  std::vector<std::string> lines() const;
  void clear();
  void set_playing(int value);
  // How many journal lines are exactly `line`.
  int count(const std::string &line) const;

 private:
  HMODULE module_;
  const char *(*journal_)(void) = nullptr;
  void (*clear_)(void) = nullptr;
  void (*set_playing_)(int) = nullptr;
};

}  // namespace wintest
