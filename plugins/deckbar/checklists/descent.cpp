// The descent checklist; the autobrake item follows the planned autobrake setting.
#include "checklists/checklist.h"
#include "elements.h"

namespace deckbar {
namespace {
using namespace checklists;

void desnum1() { desnum = 1; }
void desnum2() { desnum = 2; }

constexpr Row kRows[] = {
    // command, step, condition, voice, extra, step after
    {10, 0, {}, DECKBAR_VOICE "ds\\1.wav", nullptr, 1},
    {20, 1, {}, DECKBAR_VOICE "ds\\2.wav", desnum1, 2},
    {30, 2, {is(autob, 0)}, DECKBAR_VOICE "ds\\3a.wav", nullptr, 3},
    {30, 2, {is(autob, 1)}, DECKBAR_VOICE "ds\\3b.wav", nullptr, 3},
    {30, 2, {is(autob, 2)}, DECKBAR_VOICE "ds\\3c.wav", nullptr, 3},
    {30, 2, {is(autob, 3)}, DECKBAR_VOICE "ds\\3d.wav", nullptr, 3},
    {30, 2, {is(autob, 4)}, DECKBAR_VOICE "ds\\3e.wav", nullptr, 3},
    {30, 2, {is(autob, 5)}, DECKBAR_VOICE "ds\\3f.wav", nullptr, 3},
    {40, 3, {}, nullptr, desnum2, 4},
    {50, 4, {}, DECKBAR_VOICE "ds\\4.wav", nullptr, 0, kCompletes},
};
constexpr Checklist kDescent = checklist_of(kDS, kRows);

}  // namespace

void descent_rules() { checklists::run(kDescent); }

}  // namespace deckbar
