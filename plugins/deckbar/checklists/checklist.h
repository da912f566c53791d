// A checklist is a table of command rows walked by one small engine: each row needs its phase
// running, the command number in its first column, the crew active, the step before and its
// conditions; it plays its voice file, does its extra work and moves the step on.
#pragma once

#include <stdint.h>

#include "flow.h"

namespace deckbar::checklists {

enum class Test : int32_t { Any, Is, IsNot };

struct Condition {
  const frame::CrewVar *var;
  Test test;
  int32_t value;
};
constexpr Condition is(const frame::CrewVar &v, int32_t value) { return {&v, Test::Is, value}; }
constexpr Condition is_not(const frame::CrewVar &v, int32_t value) {
  return {&v, Test::IsNot, value};
}

enum Ending : int32_t { kGoesOn = 0, kCompletes = 1 };

struct Row {
  int32_t command;
  int32_t step;
  Condition when[2];      // both must hold; an empty condition always holds
  const char *voice;      // nullptr: nothing is played
  void (*extra)();        // nullptr: nothing else to do
  int32_t next;           // the step after
  Ending ending = kGoesOn;
  const char *(*pick)() = nullptr;  // chooses the voice when the row fires
  bool (*guard)() = nullptr;        // a further condition on the bar's own cells or tokens
};

struct Checklist {
  Phase phase;
  const Row *rows;
  int count;
};

// Walks every row in order. A row that fires moves the step, so the rows after it, which need
// another command or step, stay quiet in the same tick.
void walk_rows(const Checklist &c);
inline void run(const Checklist &c) {
  // On most ticks another phase runs, or none: then no row can fire, and nothing a row tests
  // needs to be read.
  if (checklist == kPhaseValue[c.phase] && mode != 0) walk_rows(c);
}

template <int N>
constexpr Checklist checklist_of(Phase p, const Row (&rows)[N]) {
  return {p, rows, N};
}

}  // namespace deckbar::checklists
