// The before start checklist, with the stabiliser trim read out at its seventh item.
#include "checklists/checklist.h"
#include "elements.h"

namespace deckbar {
namespace {
using namespace checklists;

void pfa3() { pfa = 3; }
void pfa4() { pfa = 4; }
void open_start_panel() { frame::open_panel_window(34000); }

// The trim readout: the first band that holds the trim value names the file.
struct TrimBand {
  int32_t low, high;
  const char *voice;
};
constexpr TrimBand kTrimBands[] = {
    {-37, -37, DECKBAR_VOICE "trim\\3.wav"},   {-36, -1, DECKBAR_VOICE "trim\\3a.wav"},
    {0, 0, DECKBAR_VOICE "trim\\4.wav"},       {1, 12, DECKBAR_VOICE "trim\\4a.wav"},
    {13, 16, DECKBAR_VOICE "trim\\5.wav"},     {17, 59, DECKBAR_VOICE "trim\\5a.wav"},
    {60, 61, DECKBAR_VOICE "trim\\6.wav"},     {62, 77, DECKBAR_VOICE "trim\\6a.wav"},
    {78, 91, DECKBAR_VOICE "trim\\7.wav"},     {92, 108, DECKBAR_VOICE "trim\\7a.wav"},
    {109, 114, DECKBAR_VOICE "trim\\8.wav"},   {115, 118, DECKBAR_VOICE "trim\\8a.wav"},
};
constexpr const char *kGreenBand = DECKBAR_VOICE "trim\\greenband.wav";

const char *trim_readout() {
  const int32_t t = S.trim;
  if (t < -37 || t > 118) return kGreenBand;
  for (const TrimBand &b : kTrimBands)
    if (t >= b.low && t <= b.high) return b.voice;
  return kGreenBand;
}

constexpr Row kRows[] = {
    // command, step, condition, voice, extra, step after
    {10, 0, {}, DECKBAR_VOICE "bs\\1.wav", pfa3, 1},
    {20, 1, {}, DECKBAR_VOICE "bs\\2.wav", nullptr, 2},
    {30, 2, {}, nullptr, pfa4, 3},
    {40, 3, {}, DECKBAR_VOICE "bs\\3.wav", nullptr, 4},
    {50, 4, {}, nullptr, open_start_panel, 5},
    {60, 5, {}, DECKBAR_VOICE "bs\\4.wav", nullptr, 6},
    {70, 6, {}, nullptr, nullptr, 7, kGoesOn, trim_readout},
    {80, 7, {}, DECKBAR_VOICE "bs\\5.wav", nullptr, 8},
    {90, 8, {}, DECKBAR_VOICE "bs\\6.wav", nullptr, 0, kCompletes},
};
constexpr Checklist kBeforeStart = checklist_of(kBS, kRows);

}  // namespace

void before_start_rules() { checklists::run(kBeforeStart); }

}  // namespace deckbar
