// The before taxi checklist and, 100 ticks after its last item, the cabin's taxi call when
// flight attendant announcements are wanted.
#include "checklists/checklist.h"
#include "elements.h"
#include "frame/sound.h"

namespace deckbar {
namespace {
using namespace checklists;

void start_cabin_followup() { S.cabin_followup.start(); }

constexpr Row kRows[] = {
    // command, step, condition, voice, extra, step after
    {10, 0, {}, DECKBAR_VOICE "bt\\1.wav", nullptr, 1},
    {20, 1, {is(nai, 0)}, DECKBAR_VOICE "bt\\2.wav", nullptr, 2},
    {20, 1, {is_not(nai, 0)}, DECKBAR_VOICE "bt\\2a.wav", nullptr, 2},
    {30, 2, {}, DECKBAR_VOICE "bt\\3.wav", nullptr, 3},
    {40, 3, {}, DECKBAR_VOICE "bt\\4.wav", nullptr, 4},
    {50, 4, {}, DECKBAR_VOICE "bt\\5.wav", nullptr, 5},
    {60, 5, {}, DECKBAR_VOICE "bt\\6.wav", start_cabin_followup, 0, kCompletes},
};
constexpr Checklist kBeforeTaxi = checklist_of(kBTX, kRows);

void cabin_call() {
  if (fapa == 1) frame::sound::play(DECKBAR_VOICE "facabin\\taxi.wav");
}
constexpr frame::Step kCabinFollowup[] = {{0, 100, cabin_call, frame::kEnd}};

}  // namespace

void before_taxi_rules() {
  checklists::run(kBeforeTaxi);
  frame::tick(S.cabin_followup, kCabinFollowup);
}

}  // namespace deckbar
