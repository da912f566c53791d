/*
 * Walks a caller-held stage number through an announcement's picks, then plays the group.
 */
#include "frame/announce.h"

#include "frame/sound.h"

namespace frame::sound {

void add_files(int32_t &stage, const Announcement &a) {
  for (int32_t i = 0; i < a.count; ++i) {
    if (stage != i) continue;
    const char *file = a.picks[i]();
    if (!file) return;
    add_to_group(file, a.group);
    // The loop's next pass matches this, so one call can add several files.
    stage = i + 1;
  }
}

void advance(int32_t &stage, const Announcement &a) {
  add_files(stage, a);
  if (stage == a.count && (!a.may_play || a.may_play())) {
    play_group(a.group);
    // With three picks this is 4, which no later call matches.
    stage = a.count + 1;
  }
}

}  // namespace frame::sound
