/*
 * Fires the rows of a running checklist, reading the shared cells afresh for each row, so what one
 * row changes decides whether later rows fire in the same tick. The last item ends the phase and
 * clears `checklist`.
 */
#include "checklists/checklist.h"

#include "frame/sound.h"

namespace deckbar::checklists {
namespace {

bool holds(const Condition &c) {
  switch (c.test) {
    case Test::Is:
      return c.var->get() == c.value;
    case Test::IsNot:
      return c.var->get() != c.value;
    case Test::Any:
      break;
  }
  return true;
}

// The last item: the phase ends, `checklist` returns to 0 and the checklist to its first item.
void complete(Phase p) {
  end_phase(p);
  S.step[p] = 0;
  checklist = 0;
}

}  // namespace

void walk_rows(const Checklist &c) {
  for (int i = 0; i < c.count; ++i) {
    const Row &r = c.rows[i];
    if (checklist != kPhaseValue[c.phase] || S.command != r.command || mode == 0 ||
        S.step[c.phase] != r.step || !holds(r.when[0]) || !holds(r.when[1]) ||
        (r.guard && !r.guard()))
      continue;
    const char *voice = r.pick ? r.pick() : r.voice;
    if (voice) frame::sound::play(voice);
    if (r.extra) r.extra();
    if (r.ending == kCompletes) complete(c.phase);
    // Written after complete(), so a completing row must carry 0 here or the checklist would next
    // begin midway.
    S.step[c.phase] = r.next;
  }
}

}  // namespace deckbar::checklists
