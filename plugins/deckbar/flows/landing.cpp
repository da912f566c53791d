// The landing element: everything the first officer does while the LDG phase runs, and the
// landing roll and after-landing flow, in the order the rules run within one tick.
#include "flows/landing.h"

#include "flow.h"

namespace deckbar {

namespace {
// Each piece tests the phase first or waits on its timed actions or a flag of its own: on a
// tick that starts with every piece at rest none of them acts, and so nothing can start the
// phase before the last of them has run. Only the two readings below are taken every tick.
bool at_rest() {
  return approach_calls_at_rest() && landing_commands_at_rest() && after_landing_at_rest();
}

// Taken on every tick, whatever runs.
void read_height(LandingState &l) { l.height_ft = static_cast<int32_t>(tok614.value() * 3.28); }
void read_descent_rate(LandingState &l) {
  l.visual_index = static_cast<int32_t>(tok556.value() * -63.15 / 100);
}
}  // namespace

void landing_rules() {
  LandingState &l = S.landing;
  if (at_rest()) {
    read_height(l);
    read_descent_rate(l);
    return;
  }
  landing_command_rules();
  minimums_rules();  // on the height of the tick before: it is taken further down
  go_around_rule();
  after_landing_rules();
  deviation_rules();
  agl500_rule();
  read_height(l);
  autoland_call_rule();
  go_around_flaps_rule();
  read_descent_rate(l);
  visual_call_rule();
}

}  // namespace deckbar
