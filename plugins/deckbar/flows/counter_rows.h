// Rows on a running counter, for the flows whose timed steps test more than one state cell:
// each row fires on the first tick on which the counter is above its `after`, its cell holds
// the value it needs and its further condition holds; its cell moves on and its action runs.
// Rows are walked in order within one tick, so a row that moves a cell can let the next one
// fire at once, and an action that sets the counter is seen by the rows after it.
#pragma once

#include <stdint.h>

#include "frame/schedule.h"

namespace deckbar {

struct CounterRow {
  int32_t after;
  int32_t *cell;    // the row's state cell; nullptr: the row tests and moves no cell
  int32_t is;       // the value the cell must hold
  bool (*when)();   // a further condition; nullptr: none
  void (*act)();    // nullptr: nothing (a pause)
  int32_t next;     // the cell's value once the row has fired, before its action runs
};

// A table of rows in order of their `after`s, walked up to the first the counter has not
// passed (a table out of order does not compile).
using CounterRows = frame::Ordered<CounterRow>;

void walk_rows(const int32_t &counter, CounterRows rows);
inline void walk(const int32_t &counter, CounterRows rows) {
  if (counter > rows.rows[0].after) walk_rows(counter, rows);
}

// A timed flow's counter rises by one on each tick while it runs.
inline void count(frame::Timed &t) {
  if (t.trigger == 1) ++t.counter;
}

// Whether count() and walk() leave a timed flow as it is this tick: it is not running and its
// counter has not passed its first row. A flow whose phase is not running skips its phase's
// rules on a tick when every timed flow among them is at rest.
inline bool at_rest(const frame::Timed &t, CounterRows rows) {
  return t.trigger != 1 && t.counter <= rows.rows[0].after;
}

}  // namespace deckbar
