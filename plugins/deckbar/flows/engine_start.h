// The engine start flow on the overhead panels.
#pragma once

#include <stdint.h>

#include "frame/schedule.h"

namespace deckbar {

struct EngineStartState {
  // Engines 4 and 3. The window flag (0 to 2) lets its change from the Tarvox overhead to the
  // aircraft's happen once a load.
  frame::Timed start43;
  int32_t start43_window;
  frame::Timed start12;  // engines 1 and 2
  // Anti-ice and APU: the anti-ice clicks keep a state of their own beside the main one.
  frame::Timed anti_ice;
  int32_t anti_ice_sub;
  int32_t anti_ice_window;
  int32_t ground_crew_done;
  frame::Timed flaps;  // the flaps for takeoff, then the end of the flow
  int32_t clear_left_done;
  frame::Timed reminder;  // the second pair's reminder
};

void engine_start_rules();

}  // namespace deckbar
