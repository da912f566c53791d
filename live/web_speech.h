// The captain's voice in `tarvox serve`: the page posts what was said while push-to-talk was
// held, the server hears it on the grammar of the captain's commands and acts on it.
//
//   GET  /api/speech   {"ready":true} when the recogniser is loaded, 503 with the reason if not
//   POST /api/speech   the audio (a WAV file, or raw 16-bit mono samples at 16 kHz);
//                      answers {"heard":"gear down","command":"gear down","ms":31} (command
//                      null when not understood), and the live flight takes the command
#pragma once

#include "live/http.h"
#include "live/live.h"

namespace live {

// The largest audio body taken: 10 s of 16-bit mono at 16 kHz (what the page sends), with
// room for a header.
constexpr size_t kMaxSpeechBody = 10 * 16000 * 2 + 4096;

void add_speech_routes(http::Server &server, LiveFlight &live);

}  // namespace live
