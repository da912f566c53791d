// The captain's voice in `tarvox serve`: the page posts what was said while push-to-talk was
// held, the server hears it on the grammar of the captain's commands and acts on it.
//
//   GET  /api/speech   {"ready":true} when the recogniser is loaded, 503 with the reason if not
//   POST /api/speech   the audio (a WAV file, or raw 16-bit mono samples at 16 kHz);
//                      answers {"heard":"gear down","command":"gear down","ms":31} (command
//                      null when not understood), and the live flight takes the command
#pragma once

#include <httplib.h>

#include "sim/live.h"

namespace sim {

// The largest audio body taken: 15 s of 16-bit stereo at 48 kHz, with room for a header.
constexpr size_t kMaxSpeechBody = 15 * 48000 * 4 + 4096;

void add_speech_routes(httplib::Server &server, LiveFlight &live);

}  // namespace sim
