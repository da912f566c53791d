// The captain's spoken commands in the live flight: each becomes the input the page would send
// for it (a click on the panel's spot, or a step of the dial), after a line in the timeline.
#pragma once

#include <vector>

#include "host/host.h"
#include "live/live.h"

namespace live {

// Writes `captain says "gear down"` (or `not understood`) in the journal and returns the press
// and release on the command's spot (nothing when its panel is not loaded) or the dial step.
// `narrowband`: the sound had nothing above 4 kHz, which the timeline says once in a flight.
std::vector<Input> speech_inputs(host::Host &h, const speech::SpokenCommand *said, bool narrowband = false);

}  // namespace live
