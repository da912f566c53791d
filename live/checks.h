// What each expectation and wait of a flight came to: on time, late (it came, but after its
// time: the journal past the deadline says when), missed, or a wait that gave up.
#pragma once

#include <vector>

#include "host/journal.h"
#include "live/flight_record.h"
#include "sim/runner.h"
#include "sim/scenario.h"

namespace live {

std::vector<Check> judge(const sim::Scenario &scenario, const std::vector<sim::Outcome> &outcomes,
                         const std::vector<host::Entry> &journal);

}  // namespace live
