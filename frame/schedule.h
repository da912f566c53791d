// The timed action: a trigger flag, a counter raised once per tick while triggered, and a state.
// Each step fires on the first tick on which the counter exceeds its threshold in the matching
// state; steps are walked in order, so several may fire in one tick.
#pragma once

#include <stdint.h>

#include "frame/remote.h"

namespace frame {

struct Timed {
  int32_t trigger;
  int32_t counter;
  int32_t state;

  // Triggering a running action does not restart it: the counter keeps counting.
  void start() { trigger = 1; }
  bool running() const { return trigger == 1; }
  void end() { trigger = counter = state = 0; }
};

// One step: in `state`, once the counter is above `after`, run `act` and move to `next`.
// A step whose `next` is kEnd ends the action (trigger, counter and state back to 0).
struct Step {
  int32_t state;
  int32_t after;
  void (*act)();
  int32_t next;
};
constexpr int32_t kEnd = -1;

// A table of rows with an `after` each, never falling from one row to the next. A timed
// action stands idle (its counter at 0) on most ticks: its walk stops at the first row the
// counter has not passed, since no row after it can fire in that tick either (nothing runs to
// move the counter). A table out of order does not compile.
template <class Row>
struct Ordered {
  const Row *rows;
  int count;

  // No table: a kind of rows an action does not use.
  constexpr Ordered() : rows(nullptr), count(0) {}
  template <int N>
  consteval Ordered(const Row (&table)[N]) : rows(table), count(N) {
    for (int i = 1; i < N; ++i)
      if (table[i].after < table[i - 1].after) throw "rows out of order of `after`";
  }
};
using Steps = Ordered<Step>;

void walk(Timed &t, Steps steps);

// Whether tick() leaves an action as it is this tick: it is not triggered and its counter has
// not passed its first step.
inline bool at_rest(const Timed &t, Steps steps) {
  return t.trigger != 1 && t.counter <= steps.rows[0].after;
}

// One tick of an action: count while triggered, then walk the steps.
inline void tick(Timed &t, Steps steps) {
  if (t.trigger == 1) ++t.counter;
  if (t.counter > steps.rows[0].after) walk(t, steps);
}

// Opening a panel window, clicking into it one or more times and closing it again.
struct Click {
  int32_t after;  // counter threshold of this click
  RelPoint at;
  Button button;
};

struct WindowWork {
  int32_t ident;      // panel window ident, for opening and closing
  const char *title;  // window title, for finding it
  int32_t open_after;
  const Click *clicks;
  int32_t click_count;
  int32_t close_after;
};

// State 0 opens, states 1..n click in order, state n+1 closes and ends the action.
void walk(Timed &t, const WindowWork &work);
inline void tick(Timed &t, const WindowWork &work) {
  if (t.trigger == 1) ++t.counter;
  // Nothing is open yet and it is not time to open: no click or close can be due either.
  if (t.state != 0 || t.counter > work.open_after) walk(t, work);
}

}  // namespace frame
