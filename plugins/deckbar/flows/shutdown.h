// The first officer's clean-up at the gate, the shutdown checklist and the closing sequences.
#pragma once

#include <stdint.h>

namespace deckbar {

struct ShutdownState {};

void shutdown_rules();

}  // namespace deckbar
