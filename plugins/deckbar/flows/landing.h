// The approach and landing: flaps and gear on command, the landing checklist, minimums and deviation calls, the go-around, the landing roll and the after-landing flow.
#pragma once

#include <stdint.h>

namespace deckbar {

struct LandingState {};

void landing_rules();

}  // namespace deckbar
