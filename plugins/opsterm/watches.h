// ATC's SELCAL check and the company frequency watch, each in a hidden element of its own.
#pragma once

#include <stdint.h>

#include "frame/module.h"

namespace opsterm {

double GAUGE_CALL selcal_check(frame::ElementHeader *e);
// Reads the radio frequency that the host packs into this element's own token.
double GAUGE_CALL company_frequency_watch(frame::ElementHeader *e);

}  // namespace opsterm
