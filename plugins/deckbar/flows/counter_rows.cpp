#include "flows/counter_rows.h"

namespace deckbar {

void walk_rows(const int32_t &counter, CounterRows table) {
  for (int i = 0; i < table.count; ++i) {
    const CounterRow &r = table.rows[i];
    if (counter <= r.after) break;  // nor any row after it: the table is in order of `after`
    if (r.cell && *r.cell != r.is) continue;
    if (r.when && !r.when()) continue;
    // The cell moves first, so an action that ends the flow has the last word on it.
    if (r.cell) *r.cell = r.next;
    if (r.act) r.act();
  }
}

}  // namespace deckbar
