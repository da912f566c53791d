// A flow's timed work, declared once: each timed action with its cell and the rows on its
// counter (or its steps by state), in one table the flow names its actions from. The flow
// counts and walks them only through this table, so the engine knows every action the flow
// has and answers by itself whether a tick would leave all of them as they stand: an action
// added to the table is part of that answer without anyone listing it again.
//
// Timed work once triggered runs on in any phase, so a flow may skip its rules on a tick only
// when nothing of it is awake (its phase does not run, no flag of its own is up) and every
// action that outlives the phase is at rest. An action that is counted only while the phase
// runs says so, and the engine itself holds it still outside the phase.
#pragma once

#include <stdint.h>

#include <utility>

#include "flows/counter_rows.h"
#include "frame/schedule.h"

namespace deckbar {

enum class Lasts : bool {
  kToItsEnd,      // once triggered it runs to its end, whatever the phase does
  kInPhaseOnly,   // counted and walked only while the flow is awake
};

struct TimedAction {
  int id;              // its place in the flow's table, checked when compiled
  frame::Timed *timed;
  CounterRows rows;    // rows on the counter, or
  frame::Steps steps;  // steps by state
  int32_t first;       // the counter passes this before anything fires
  Lasts lasts;

  constexpr TimedAction() : id(-1), timed(nullptr), rows(), steps(), first(0), lasts() {}
  consteval TimedAction(int id, frame::Timed &t, CounterRows r, Lasts l = Lasts::kToItsEnd)
      : id(id), timed(&t), rows(r), steps(), first(r.rows[0].after), lasts(l) {}
  consteval TimedAction(int id, frame::Timed &t, frame::Steps s, Lasts l = Lasts::kToItsEnd)
      : id(id), timed(&t), rows(), steps(s), first(s.rows[0].after), lasts(l) {}

  // Whether counting and walking leave it as it is this tick: it is not triggered and its
  // counter has not passed its first row.
  bool at_rest() const { return timed->trigger != 1 && timed->counter <= first; }
  void count() const {
    if (timed->trigger == 1) ++timed->counter;
  }
  void walk() const {
    if (timed->counter <= first) return;
    if (rows.count) {
      walk_rows(timed->counter, rows);
    } else {
      frame::walk(*timed, steps);
    }
  }
};

template <int N>
struct TimedFlow {
  bool (*awake)();  // whether a rule of the flow may act whatever its timed work
  TimedAction actions[N];

  consteval TimedFlow(bool (*awake_test)(), const TimedAction (&table)[N]) : awake(awake_test),
      actions{} {
    for (int i = 0; i < N; ++i) {
      if (table[i].id != i) throw "an action's name is not its place in the table";
      actions[i] = table[i];
    }
  }

  // Whether the flow's rules would leave everything as it is this tick. Taken on every tick of
  // the flow: each action's test is spelled out at a constant place in the table, so that the
  // compiler reads the cells and thresholds as constants.
  bool at_rest() const {
    return !awake() && all_at_rest(std::make_integer_sequence<int, N>());
  }

  void count(int i) const {
    if (held(i)) return;
    actions[i].count();
  }
  void walk(int i) const {
    if (held(i)) return;
    actions[i].walk();
  }
  // One tick of an action: count while triggered, then walk its rows.
  void tick(int i) const {
    if (held(i)) return;
    actions[i].count();
    actions[i].walk();
  }

 private:
  template <int... I>
  bool all_at_rest(std::integer_sequence<int, I...>) const {
    return ((actions[I].lasts == Lasts::kInPhaseOnly || actions[I].at_rest()) && ...);
  }
  bool held(int i) const { return actions[i].lasts == Lasts::kInPhaseOnly && !awake(); }
};

}  // namespace deckbar
