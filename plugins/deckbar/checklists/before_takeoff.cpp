// The before takeoff checklist; its items follow the planned packs and takeoff flaps.
#include "checklists/checklist.h"
#include "elements.h"

namespace deckbar {
namespace {
using namespace checklists;

constexpr Row kRows[] = {
    // command, step, condition, voice, extra, step after
    {10, 0, {is(topacks, 0)}, DECKBAR_VOICE "bto\\1.wav", nullptr, 1},
    {10, 0, {is(topacks, 1)}, DECKBAR_VOICE "bto\\1packsoff.wav", nullptr, 1},
    {20, 1, {}, DECKBAR_VOICE "bto\\2.wav", nullptr, 2},
    {30, 2, {is(toflap, 0), is(topacks, 0)}, DECKBAR_VOICE "bto\\3.wav", nullptr, 0, kCompletes},
    {30, 2, {is(toflap, 0), is(topacks, 1)}, DECKBAR_VOICE "bto\\3packsoff.wav", nullptr, 0,
     kCompletes},
    {30, 2, {is(toflap, 1), is(topacks, 0)}, DECKBAR_VOICE "bto\\3a.wav", nullptr, 0, kCompletes},
    {30, 2, {is(toflap, 1), is(topacks, 1)}, DECKBAR_VOICE "bto\\3apacksoff.wav", nullptr, 0,
     kCompletes},
};
constexpr Checklist kBeforeTakeoff = checklist_of(kBTO, kRows);

}  // namespace

void before_takeoff_rules() { checklists::run(kBeforeTakeoff); }

}  // namespace deckbar
