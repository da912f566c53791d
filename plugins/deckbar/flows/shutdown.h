// The first officer at the gate: the clean-up after landing, the shutdown checklist and the
// overhead and crew panel sequences that follow its first item.
#pragma once

#include <stdint.h>

#include "frame/schedule.h"

namespace deckbar {

struct ShutdownState {
  // The clean-up after landing.
  int32_t apubus_call_done;  // cleared by the end of the shutdown checklist
  frame::Timed cleanup;
  int32_t second_click_done;
  int32_t engine_anti_ice_state, wing_anti_ice_done;
  int32_t keys_done;  // never cleared but by the bar's reset
  // After the checklist's first item. The overhead states are never set back, so the overhead
  // sequence runs once per load.
  frame::Timed overhead;
  int32_t overhead_side_state;
  frame::Timed cabin;
};

void shutdown_rules();

// The pieces shutdown_rules() runs in their order within the tick.
void cleanup_rules();
void shutdown_first_item();
void shutdown_overhead_rules();
void shutdown_cabin_rules();
void shutdown_other_items();

// Whether a piece does nothing at all this tick, on the cells as they stand: the clean-up is
// not due and at rest; the checklist's phase is not running (or the crew is inactive) and its
// two sequences are at rest.
bool cleanup_at_rest();
bool shutdown_checklist_at_rest();

}  // namespace deckbar
