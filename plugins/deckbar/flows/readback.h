// The first officer's readback of the takeoff data.
#pragma once

#include <stdint.h>

namespace deckbar {

struct ReadbackState {
  // 0 to 6 add the phrase's files, 7 plays the group, 8 is the end: once a load.
  int32_t step;
};

void readback_rules();

}  // namespace deckbar
