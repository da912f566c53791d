#include "flows/takeoff.h"

namespace deckbar {

// The bar carries this flow's element already; the flow has no rules yet, so the element only
// keeps itself hidden.
void takeoff_rules() {}

}  // namespace deckbar
