// The landing element: everything the first officer does while the LDG phase runs, and the
// landing roll and after-landing flow, in the order the rules run within one tick.
#include "flows/landing.h"

#include "flow.h"

namespace deckbar {

void landing_rules() {
  LandingState &l = S.landing;
  landing_command_rules();
  minimums_rules();  // on the height of the tick before: it is taken further down
  go_around_rule();
  after_landing_rules();
  deviation_rules();
  agl500_rule();
  l.height_ft = static_cast<int32_t>(tok614.value() * 3.28);
  autoland_call_rule();
  go_around_flaps_rule();
  l.visual_index = static_cast<int32_t>(tok556.value() * -63.15 / 100);
  visual_call_rule();
}

}  // namespace deckbar
