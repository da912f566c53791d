// What the day waits for, in the words a pilot uses: "when the ramp agent calls", not
// "crew radio = 1". The trainer's guide says them while the simulator's part runs.
#pragma once

#include <string>

#include "host/host.h"
#include "sim/phrases.h"
#include "sim/scenario.h"

namespace live {

// "when the first officer has finished the item" for `wait until token dial = 0`; a condition
// the table lacks is said as plainly as its words allow.
std::string wait_words(const sim::Condition &c, const sim::Phrases *phrases);

// Whether a wait is for someone's call (the ramp agent, the cabin): those the day's events
// bring, which dispatch picks when the countdown starts.
bool waits_for_a_call(const sim::Condition &c);

// For a wait on a window being open: whether the call it stands for has come (the ramp agent
// has called when `radio` is not 0), so that the window is the person's to open now rather than
// the crew's. False for every other wait, and for a window whose call the table does not know.
bool call_has_come(const sim::Condition &c, host::Host &h);

}  // namespace live
