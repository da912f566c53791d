// The approach checklist.
#include "checklists/checklist.h"
#include "elements.h"

namespace deckbar {
namespace {
using namespace checklists;

constexpr Row kRows[] = {
    // command, step, condition, voice, extra, step after
    {10, 0, {}, DECKBAR_VOICE "app\\1.wav", nullptr, 1},
    {20, 1, {}, DECKBAR_VOICE "app\\2.wav", nullptr, 0, kCompletes},
};
constexpr Checklist kApproach = checklist_of(kAPP, kRows);

}  // namespace

void approach_rules() { checklists::run(kApproach); }

}  // namespace deckbar
