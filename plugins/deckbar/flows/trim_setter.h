// The trim setter: after landing it brings the stabiliser trim into its band by key events.
#pragma once

#include <stdint.h>

namespace deckbar {

struct TrimSetterState {
  int32_t request;        // set by the after-landing flow
  int32_t nudge_counter;  // ticks since the last nudge
  int32_t in_band;        // the trim was in its band on the tick before
};

void trim_setter_rules();

}  // namespace deckbar
