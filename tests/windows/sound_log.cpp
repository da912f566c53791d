/*
 * Binds the library's journal functions once, at construction; each read then parses the journal
 * text afresh, and without the library reads are empty and the setters do nothing.
 */
#include "tests/windows/sound_log.h"

#include <sstream>

namespace wintest {

template <typename Fn>
static Fn find(HMODULE m, const char *name) {
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(m, name))) : nullptr;
}

SoundLog::SoundLog() : module_(LoadLibraryA("GaugeSound")) {
  journal_ = find<const char *(*)(void)>(module_, "test_sound_journal");
  clear_ = find<void (*)(void)>(module_, "test_sound_clear");
  set_playing_ = find<void (*)(int)>(module_, "test_sound_set_playing");
  // One missing export counts as no library, so a non-null module_ vouches for all three pointers
  // in the methods below.
  if (!journal_ || !clear_ || !set_playing_) module_ = nullptr;
}

std::vector<std::string> SoundLog::lines() const {
  std::vector<std::string> out;
  if (!module_) return out;
  std::istringstream in(journal_());
  // "a\nb\n" gives two lines; the last newline adds no empty third.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

void SoundLog::clear() {
  if (module_) clear_();
}

void SoundLog::set_playing(int value) {
  if (module_) set_playing_(value);
}

int SoundLog::count(const std::string &line) const {
  int n = 0;
  for (const std::string &l : lines()) n += l == line;
  return n;
}

}  // namespace wintest
