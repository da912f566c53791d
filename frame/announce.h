// A composed announcement built stage by stage in a named sound group. On each evaluation the
// stages are walked in order: the stage that matches adds its file and moves on, so a whole
// announcement is normally built and played within one tick. A stage that has no file for the
// current settings holds the announcement where it is; it is tried again on the next
// evaluation, and the files already added stay in the group.
#pragma once

#include <stdint.h>

namespace frame::sound {

// The file a stage adds, chosen from the settings of the moment; nullptr holds the stage.
typedef const char *(*Pick)();

struct Announcement {
  const char *group;
  const Pick *picks;     // stage i adds picks[i]
  int32_t count;
  bool (*may_play)();    // the play stage waits while this says no; nullptr plays at once
};

// Stages 0 .. count-1 add their files.
void add_files(int32_t &stage, const Announcement &a);
// add_files, then stage `count` plays the group and moves to count + 1, where it stays.
void advance(int32_t &stage, const Announcement &a);

template <int N>
constexpr Announcement announcement(const char *group, const Pick (&picks)[N],
                                    bool (*may_play)() = nullptr) {
  return {group, picks, N, may_play};
}

}  // namespace frame::sound
