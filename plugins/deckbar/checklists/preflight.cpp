// The preflight checklist. Its last item also sends the before start checklist back to its
// first item, and the preflight itself stays finished until the PF button starts it afresh.
#include "checklists/checklist.h"
#include "elements.h"

namespace deckbar {
namespace {
using namespace checklists;

void pfa1() { pfa = 1; }
void pfa2() { pfa = 2; }
void restart_before_start() { S.step[kBS] = 0; }

constexpr Row kRows[] = {
    // command, step, condition, voice, extra, step after
    {10, 0, {}, DECKBAR_VOICE "pf\\1.wav", pfa1, 1},
    {20, 1, {is(oxygentested, 1)}, DECKBAR_VOICE "pf\\2.wav", nullptr, 2},
    {20, 1, {is(oxygentested, 0)}, DECKBAR_VOICE "pf\\2a.wav", nullptr, 2},
    {30, 2, {}, nullptr, pfa2, 3},
    {40, 3, {}, DECKBAR_VOICE "pf\\4.wav", nullptr, 4},
    {50, 4, {}, DECKBAR_VOICE "pf\\5.wav", restart_before_start, 5, kCompletes},
};
constexpr Checklist kPreflight = checklist_of(kPF, kRows);

}  // namespace

void preflight_rules() { checklists::run(kPreflight); }

}  // namespace deckbar
