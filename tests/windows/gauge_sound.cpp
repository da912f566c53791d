// The sound library the plug-ins bind by name, for the tests: every call is written to a
// journal the test programs read back. Its functions are plain C exports with the default
// (cdecl) convention, found by their bare names.
#include <stdio.h>

#include <string>

namespace {
std::string g_journal;
int g_playing;

void note(const std::string &line) { g_journal += line + "\n"; }
std::string text(const char *s) { return s ? s : "(null)"; }
}  // namespace

#define SOUND_EXPORT extern "C" __declspec(dllexport)

SOUND_EXPORT int GaugePlaySound(const char *path, const char *alias, int mode) {
  note("play " + text(path) + " alias=" + text(alias) + " mode=" + std::to_string(mode));
  return 1;
}
SOUND_EXPORT int GaugeStopSound(const char *alias) {
  note("stop " + text(alias));
  return 1;
}
SOUND_EXPORT int TerminateSounds(void) {
  note("terminate");
  return 1;
}
SOUND_EXPORT int PlaySoundGroup(const char *group) {
  note("play_group " + text(group));
  return 1;
}
SOUND_EXPORT int DeleteSoundGroup(const char *group) {
  note("delete_group " + text(group));
  return 1;
}
SOUND_EXPORT int AddSoundToGroup(const char *path, const char *group) {
  note("add_to_group " + text(path) + " group=" + text(group));
  return 1;
}
SOUND_EXPORT int Playing_Sound_Status(void) {
  note("status");
  return g_playing;
}
SOUND_EXPORT int Set_sound_status_zero(void) {
  note("status_zero");
  g_playing = 0;
  return 1;
}

// For the test programs.
SOUND_EXPORT const char *test_sound_journal(void) { return g_journal.c_str(); }
SOUND_EXPORT void test_sound_clear(void) { g_journal.clear(); }
SOUND_EXPORT void test_sound_set_playing(int value) { g_playing = value; }
