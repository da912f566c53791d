// The pre-departure life of the flight: the start of the crew, the timed events with their
// once-per-load flags, the cabin problem and the sequences the events start.
#pragma once

#include "frame/module.h"

namespace opsterm {

double GAUGE_CALL pre_departure_events(frame::ElementHeader *e);

}  // namespace opsterm
