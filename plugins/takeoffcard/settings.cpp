/*
 * Builds the settings file's path and reads two texts from it; when no path can be built, both
 * texts still get the not-found text, so neither buffer is left unset.
 */
#include "settings.h"

#include <string.h>

#include "platform/platform.h"

namespace takeoffcard {

bool settings_path(char (&path)[kPathCapacity]) {
  path[0] = '\0';
  // Too small a buffer makes the call answer the size it needs and write nothing.
  DWORD answered = GetCurrentDirectoryA(kPathCapacity, path);
  if (answered == 0 || answered >= static_cast<DWORD>(kPathCapacity)) {
    path[0] = '\0';
    return false;
  }
  size_t dir = strnlen(path, kPathCapacity);
  size_t tail = strlen(kSettingsTail);
  // The tail is 40 characters, so a directory of 259 is the longest that fits: 259 + 40 leaves the
  // last of the 300 bytes for the terminator.
  if (dir + tail >= static_cast<size_t>(kPathCapacity)) {
    path[0] = '\0';
    return false;
  }
  memcpy(path + dir, kSettingsTail, tail + 1);
  return true;
}

namespace {

void read_key(const char *key, char (&out)[kSettingsText], const char *path) {
  if (!path) {
    strcpy(out, kNotFound);
    return;
  }
  GetPrivateProfileStringA(kSection, key, kNotFound, out, kSettingsText, path);
  out[kSettingsText - 1] = '\0';
}

}  // namespace

void read_settings(Settings &out) {
  char path[kPathCapacity];
  const char *file = settings_path(path) ? path : nullptr;
  read_key("DEP", out.departure, file);
  read_key("CALLSIGN", out.callsign, file);
}

}  // namespace takeoffcard
