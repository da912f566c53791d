// The first officer's readback of the takeoff data.
#pragma once

#include <stdint.h>

namespace deckbar {

struct ReadbackState {};

void readback_rules();

}  // namespace deckbar
