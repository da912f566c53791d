// The logbook in the cockpit's page: the flights kept, as a page of their own (date, flight,
// time, grade), each opening its debrief.
#pragma once

#include <cstdint>
#include <string>

#include "sim/phrases.h"

namespace live {

// The list of the flights kept in the logbook at `path`. Throws LogbookError.
std::string logbook_page(const std::string &path);
// The debrief page of flight `id`, "" when there is none. Throws LogbookError.
std::string logbook_debrief(const std::string &path, int64_t id, const sim::Phrases &phrases);

}  // namespace live
