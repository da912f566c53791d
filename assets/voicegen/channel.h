// What a voice sounds like through the channel the crew hears it on (voices.h).
#pragma once

#include <cstdint>

#include "assets/voicegen/dsp.h"
#include "assets/voicegen/voices.h"

namespace voicegen {

// Filters the samples for the channel: the interphone and radio are band-limited and
// compressed with a faint hiss inside their band (the radio a squelch tail after it), the cabin
// speakers a short echo (both make the sound a little longer).
void through_channel(Samples &s, Channel channel, uint32_t seed);

}  // namespace voicegen
