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

// One tick of an action: count while triggered, then walk the steps.
void tick(Timed &t, const Step *steps, int count);
template <int N>
void tick(Timed &t, const Step (&steps)[N]) {
  tick(t, steps, N);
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
void tick(Timed &t, const WindowWork &work);

}  // namespace frame
