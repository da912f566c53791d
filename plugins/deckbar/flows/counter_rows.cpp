#include "flows/counter_rows.h"

namespace deckbar {

void walk(const int32_t &counter, const CounterRow *rows, int count) {
  for (int i = 0; i < count; ++i) {
    const CounterRow &r = rows[i];
    if (counter <= r.after) continue;
    if (r.cell && *r.cell != r.is) continue;
    if (r.when && !r.when()) continue;
    // The cell moves first, so an action that ends the flow has the last word on it.
    if (r.cell) *r.cell = r.next;
    if (r.act) r.act();
  }
}

}  // namespace deckbar
