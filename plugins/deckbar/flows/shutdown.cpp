// The shutdown element: the clean-up, the checklist's first item, the two sequences it starts,
// then the checklist's other items, in that order within the tick.
#include "flows/shutdown.h"

namespace deckbar {

// On a tick that starts with every piece at rest none of them acts, and so none can wake
// another before the last has run.
void shutdown_rules() {
  if (cleanup_at_rest() && shutdown_checklist_at_rest()) return;
  cleanup_rules();
  shutdown_first_item();
  shutdown_overhead_rules();
  shutdown_cabin_rules();
  shutdown_other_items();
}

}  // namespace deckbar
