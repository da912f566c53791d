// The takeoff data readback: once the takeoff preparation has begun, the first officer reads
// back the packs, the thrust limit in whole percent and tenths, and the runway with its side,
// as one phrase composed of single words in the group "ft". A setting without a word holds the
// phrase where it is until it has one.
#include "flows/readback.h"

#include <stdio.h>

#include "flow.h"
#include "frame/announce.h"

namespace deckbar {
namespace {

#define FT DECKBAR_VOICE "ft\\"

// A whole number's word, from `low` to `high`; nullptr outside.
const char *number(char (&path)[48], int32_t n, int32_t low, int32_t high) {
  if (n < low || n > high) return nullptr;
  snprintf(path, sizeof path, FT "%d.wav", static_cast<int>(n));
  return path;
}

template <int N>
const char *entry(const char *const (&list)[N], int32_t index) {
  return index >= 0 && index < N ? list[index] : nullptr;
}

const char *opening() {
  constexpr const char *kOpenings[] = {FT "entry.wav", FT "entrypacksoff.wav"};
  return entry(kOpenings, topacks);
}
const char *limit() { return FT "limit.wav"; }
const char *whole_percent() {
  static char path[48];
  return number(path, takeoffpower, 93, 107);
}
const char *tenths() {
  static char path[48];
  return number(path, tp, 0, 9);
}
const char *position() { return FT "position.wav"; }
const char *runway() {
  static char path[48];
  return number(path, rwy, 0, 36);
}
const char *side() {
  constexpr const char *kSides[] = {FT "blank.wav", FT "left.wav", FT "center.wav",
                                    FT "right.wav"};
  return entry(kSides, rwypos);
}

constexpr frame::sound::Pick kPhrase[] = {opening, limit,  whole_percent, tenths,
                                          position, runway, side};
constexpr auto kReadback = frame::sound::announcement("ft", kPhrase);

}  // namespace

void readback_rules() {
  if (S.takeoff.readback_start == 1) frame::sound::advance(S.readback.step, kReadback);
}

}  // namespace deckbar
