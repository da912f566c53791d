// The captain's spoken commands in the live flight: each becomes the input the page would send
// for it (a click on the panel's spot, or a step of the dial), after a line in the timeline.
#pragma once

#include <vector>

#include "host/host.h"
#include "live/acts.h"
#include "live/live.h"

namespace live {

// The lines the journal gets first: once in a flight, that the microphone's sound had nothing
// above 4 kHz (`narrowband`), then `captain says "gear down"` (or `not understood`).
std::vector<Act> speech_notes(const host::Host &h, const speech::SpokenCommand *said, bool narrowband);
// The press and release on the command's spot (nothing when its panel is not loaded) or the
// dial step.
std::vector<Input> speech_inputs(host::Host &h, const speech::SpokenCommand *said);

}  // namespace live
