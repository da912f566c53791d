// The trim setter that brings the stabiliser trim into its band after landing.
#pragma once

#include <stdint.h>

namespace deckbar {

struct TrimSetterState {};

void trim_setter_rules();

}  // namespace deckbar
