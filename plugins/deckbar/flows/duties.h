// The first officer's climb, descent, EFIS, radio and taxi duties.
#pragma once

#include <stdint.h>

namespace deckbar {

struct DutiesState {};

void duties_rules();

}  // namespace deckbar
