// After landing the trim is brought into the band 51 to 64 (thousandths of the setting) by one
// key event every 4 ticks; the request ends on the tick after the trim is seen in the band.
#include "flows/trim_setter.h"

#include "flow.h"
#include "flows/aircraft_keys.h"
#include "frame/services.h"

namespace deckbar {

void trim_setter_rules() {
  TrimSetterState &t = S.trim_setter;
  if (t.request == 1) {
    if (t.in_band == 0) ++t.nudge_counter;
    if (t.in_band == 1) {
      t.request = 0;
      t.nudge_counter = 0;
    }
  }
  t.in_band = S.trim >= 51 && S.trim <= 64 ? 1 : 0;
  // A trim of 50 or of 65 to 70 gets no nudge; the request then stays pending.
  if (t.nudge_counter > 3) {
    if (S.trim <= 49) {
      frame::key_event(key::kTrimUp);
      t.nudge_counter = 0;
    } else if (S.trim > 70) {
      frame::key_event(key::kTrimDown);
      t.nudge_counter = 0;
    }
  }
}

}  // namespace deckbar
