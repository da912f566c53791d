// The countdown to blocks off: the start button, the clock that counts minutes on the ground,
// the button's state and the TIME TO BLOCKS OFF field.
#pragma once

#include <stdint.h>

#include "frame/module.h"

namespace opsterm {

constexpr int32_t kTicksPerSecond = 18;

int32_t GAUGE_CALL start_button(gauge::Point *, uint32_t event);
int32_t GAUGE_CALL minute_down(gauge::Point *, uint32_t event);

double GAUGE_CALL time_to_blocks_off(frame::ElementHeader *e);
double GAUGE_CALL button_state(frame::ElementHeader *e);
double GAUGE_CALL countdown_clock(frame::ElementHeader *e);
double GAUGE_CALL button_image(frame::ElementHeader *e);

// Pre-update: the button goes blank in the last two minutes of a started flight.
void blank_late_button();

}  // namespace opsterm
