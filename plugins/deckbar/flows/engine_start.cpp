#include "flows/engine_start.h"

namespace deckbar {

// The bar carries this flow's element already; the flow has no rules yet, so the element only
// keeps itself hidden.
void engine_start_rules() {}

}  // namespace deckbar
