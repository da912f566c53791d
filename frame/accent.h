// The ground crew speaks in one of five accents chosen by `region`; each accent's voice files lie
// in a folder of their own under startcrew. Data and one path builder, shared by the ground crew
// panels.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

namespace frame::accent {

// Folders by `region`: 0 us, 1 es, 2 uk, 3 fr, 4 de.
constexpr const char *kFolders[] = {"us", "es", "uk", "fr", "de"};
constexpr int32_t kCount = sizeof(kFolders) / sizeof(kFolders[0]);

constexpr bool known(int32_t region) { return region >= 0 && region < kCount; }

// "sound\tarvox\747\startcrew\<accent>\<file>" into out; false (and out empty) for a `region`
// that has no accent, which silences the call.
inline bool voice(char *out, size_t size, int32_t region, const char *file) {
  if (size == 0) return false;
  out[0] = '\0';
  if (!known(region)) return false;
  int n = snprintf(out, size, "sound\\tarvox\\747\\startcrew\\%s\\%s", kFolders[region], file);
  return n > 0 && static_cast<size_t>(n) < size;
}

}  // namespace frame::accent
