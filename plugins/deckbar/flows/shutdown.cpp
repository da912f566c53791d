// The shutdown element: the clean-up, the checklist's first item, the two sequences it starts,
// then the checklist's other items, in that order within the tick.
#include "flows/shutdown.h"

namespace deckbar {

void shutdown_rules() {
  cleanup_rules();
  shutdown_first_item();
  shutdown_overhead_rules();
  shutdown_cabin_rules();
  shutdown_other_items();
}

}  // namespace deckbar
