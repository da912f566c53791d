// The engine start flow on the overhead panels.
#pragma once

#include <stdint.h>

namespace deckbar {

struct EngineStartState {};

void engine_start_rules();

}  // namespace deckbar
