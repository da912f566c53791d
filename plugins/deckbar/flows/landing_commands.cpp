// Flaps and gear on the captain's commands 10 to 50, and the landing checklist on 60 to 110.
// Each flap command starts the lever movement that follows it some ticks later; the commands and
// the lever rows take turns within the tick, each command just before its own lever rows.
#include "checklists/checklist.h"
#include "flows/aircraft_keys.h"
#include "flows/counter_rows.h"
#include "flows/timed_flow.h"
#include "flows/landing.h"
#include "frame/services.h"

namespace deckbar {
namespace {
using namespace checklists;

frame::Timed &flap_key() { return S.landing.flap_key; }

void start_flap_key() { flap_key().start(); }
bool flaps_not_out() { return S.flaps_out != 1; }
bool flaps_out() { return S.flaps_out == 1; }
// With the flaps already out the first officer skips flaps 1 and 5: two dial steps take the
// captain's next command to flaps 10.
void skip_to_flaps10() {
  frame::key_event(frame::event::kDialUp);
  frame::key_event(frame::event::kDialUp);
}
const char *flaps20_call() {
  return tok331.value() == 0 ? DECKBAR_VOICE "ldg\\flap20.wav"
                             : DECKBAR_VOICE "ldg\\flap20nogear.wav";
}

// command, step, condition, voice, extra, step after, ending, pick, further condition
constexpr Row kFlap1Rows[] = {
    {10, 0, {}, DECKBAR_VOICE "ldg\\flap1.wav", start_flap_key, 1, kGoesOn, nullptr,
     flaps_not_out},
    {10, 0, {}, nullptr, skip_to_flaps10, 2, kGoesOn, nullptr, flaps_out},
};
constexpr Row kFlap5Rows[] = {
    {20, 1, {}, DECKBAR_VOICE "ldg\\flap5.wav", start_flap_key, 2, kGoesOn, nullptr,
     flaps_not_out},
};
constexpr Row kFlap10Rows[] = {
    {30, 2, {}, DECKBAR_VOICE "ldg\\flap10.wav", start_flap_key, 3},
};
constexpr Row kFlap20Rows[] = {
    {40, 3, {}, nullptr, start_flap_key, 4, kGoesOn, flaps20_call},
};
constexpr Row kLandingFlapRows[] = {
    {50, 4, {is(landingflap, 0)}, DECKBAR_VOICE "ldg\\flap30.wav", start_flap_key, 5},
    {50, 4, {is(landingflap, 1)}, DECKBAR_VOICE "ldg\\flap25.wav", start_flap_key, 5},
};

const char *item3() {
  return tok324.value() == 1 ? DECKBAR_VOICE "ldg\\3.wav" : DECKBAR_VOICE "ldg\\3a.wav";
}
constexpr Row kChecklist[] = {
    {60, 5, {}, DECKBAR_VOICE "ldg\\1.wav", nullptr, 6},
    {70, 6, {}, DECKBAR_VOICE "ldg\\2.wav", nullptr, 7},
    {80, 7, {}, nullptr, nullptr, 8, kGoesOn, item3},
    {90, 8, {}, DECKBAR_VOICE "ldg\\4.wav", nullptr, 9},
    {100, 9, {is(landingflap, 0)}, DECKBAR_VOICE "ldg\\5.wav", nullptr, 10},
    {100, 9, {is(landingflap, 1)}, DECKBAR_VOICE "ldg\\5a.wav", nullptr, 10},
    {110, 10, {}, DECKBAR_VOICE "ldg\\landing.wav", nullptr, 11},
};

// The lever rows. Each movement stops the counter until the next command starts it again.
void one_down() {
  frame::key_event(key::kFlapsDown);
  flap_key().trigger = 0;
  flap_key().counter = 0;
}
void two_down() {
  frame::key_event(key::kFlapsDown);
  one_down();
}
void gear_down() { frame::key_event(key::kGearDown); }
bool flaps30() { return landingflap == 0; }
bool flaps25() { return landingflap == 1; }

constexpr int32_t *kKeyState = &S.landing.flap_key.state;
constexpr CounterRow kLever1[] = {{50, kKeyState, 0, nullptr, one_down, 1}};
constexpr CounterRow kLever5[] = {{50, kKeyState, 1, nullptr, one_down, 2}};
constexpr CounterRow kLever10[] = {{50, kKeyState, 2, nullptr, one_down, 3}};
constexpr CounterRow kGearAndLever20[] = {
    {50, kKeyState, 3, nullptr, gear_down, 4},
    {75, kKeyState, 4, nullptr, one_down, 5},
};
constexpr CounterRow kLeverLanding[] = {
    {50, kKeyState, 5, flaps30, two_down, 0},
    {50, kKeyState, 5, flaps25, one_down, 0},
};

template <int N>
void commands(const Row (&rows)[N]) {
  run(checklist_of(kLDG, rows));
}

// The lever movements: one counter, walked by five tables at their places in the tick.
bool commands_run() { return checklist == kPhaseValue[kLDG] && mode != 0; }
enum Action { kLever1Action, kLever5Action, kLever10Action, kGear20Action, kLandingAction };
constexpr TimedFlow<5> kTimed{commands_run,
                              {
                                  {kLever1Action, S.landing.flap_key, kLever1},
                                  {kLever5Action, S.landing.flap_key, kLever5},
                                  {kLever10Action, S.landing.flap_key, kLever10},
                                  {kGear20Action, S.landing.flap_key, kGearAndLever20},
                                  {kLandingAction, S.landing.flap_key, kLeverLanding},
                              }};

}  // namespace

// With the phase not running (or the crew inactive) and the lever movements at rest, no
// command row and no lever row can fire, and as none acts, nothing can start the phase before
// the last of them has run.
bool landing_commands_at_rest() { return kTimed.at_rest(); }

void landing_command_rules() {
  if (landing_commands_at_rest()) return;
  commands(kFlap1Rows);
  kTimed.count(kLever1Action);
  kTimed.walk(kLever1Action);
  commands(kFlap5Rows);
  kTimed.walk(kLever5Action);
  commands(kFlap10Rows);
  kTimed.walk(kLever10Action);
  commands(kFlap20Rows);
  kTimed.walk(kGear20Action);
  commands(kLandingFlapRows);
  kTimed.walk(kLandingAction);
  commands(kChecklist);
}

}  // namespace deckbar
