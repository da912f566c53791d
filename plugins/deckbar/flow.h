// What every flow of the bar shares: its logic carrier element and the way a phase ends.
#pragma once

#include "frame/module.h"
#include "state.h"
#include "vars.h"

// Voice files lie under this folder, one topic folder deep.
#define DECKBAR_VOICE "sound\\tarvox\\747\\"

namespace deckbar {

// A hidden string element that carries a flow: it hides itself on every call, runs the flow's
// rules (one call is one update tick), writes its own value with "%.0f" and returns 0.
template <void (*Rules)()>
double GAUGE_CALL logic_element(frame::ElementHeader *e) {
  frame::hide(e);
  Rules();
  frame::write_whole(e, frame::value_of(e));
  return 0;
}

// A phase ends: no command is pending, the dial is wound back and the phase's lamp goes out.
// Whether `checklist` returns to 0 or moves on is the flow's own business.
inline void end_phase(Phase p) {
  S.command = 0;
  S.dial_reset = 1;
  S.active[p] = 0;
}

}  // namespace deckbar
