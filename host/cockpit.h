// The aircraft's switches and engines as the crew works them: the aircraft model's half that
// answers clicks posted into its panel windows, keystrokes, and the thrust and pitch key events.
// It watches the journal for clicks and keystrokes (as the aircraft's panels would receive them)
// and acts at the next cycle.
//
//   start switches   "Overhead" 523, 619, 712, 806 / 1600 at 623 / 1200: engines 1 to 4
//   fuel control     "Tarvox Throttles" 217, 273, 334, 392 / 560 at 392 / 432: engines 1 to 4 to
//                    RUN; an engine with its start switch pulled and its fuel on is running
//                    start_seconds later: N1 (token 643) at least idle_n1
//   packs            "Tarvox Overhead" 1177, 1333 (or 1330), 1490 / 1600 at 934 (or 928): left
//                    button off, right button on
//   APU, bleed       "Overhead" 365/490: APU off; "Tarvox Overhead" 1515/734: APU bleed off
//   anti-ice         "Tarvox Overhead" 555/1032, 613/1008, 664/1008, 722/1032: engines 1 to 4
//   gear lever       "Tarvox Gear Panel" 14/65: the lever to OFF
//   keystrokes       Tab+Ctrl+D autopilot engaged, Tab+Ctrl+G heading select, Tab+Ctrl+I
//                    thrust reference (N1 to `takeoffpower` + 0.5, or the EPR to 1 + hundredths,
//                    over 3 s), Tab+Ctrl+E EICAS recall, Tab+Ctrl+F EICAS cancel, Tab+Ctrl+H
//                    transponder TA/RA
//   0x10040          thrust levers (token 128, 0 to 16384) one step up; N1 follows the levers
//                    from idle_n1 to max_n1 once an engine runs
//   0x100E2, 0x1009E elevator (-16383 nose up to 16383 nose down); the pitch (token 78, negative
//                    nose up) moves at elevator / 10000 * pitch_rate degrees a second
//   0x100D7          lights on for takeoff and below 10000 feet
//
// Each change is a note in the timeline; tokens the model moves every cycle move without one.
#pragma once

#include <functional>

namespace host {

class Host;

struct CockpitSettings {
  double start_seconds = 40;    // from start switch and fuel to a running engine
  double idle_n1 = 22;          // percent
  double max_n1 = 104;
  double lever_step = 256;      // token 128 a thrust key event
  double pitch_rate = 3;        // degrees a second at elevator 10000
};

// Whether engine 1 to 4 runs (started and not yet shut down by the model: it never stops one).
using EngineRunning = std::function<bool(int engine)>;

// Attaches the cockpit to the host for as long as the host lives; answers which engines run.
EngineRunning attach_cockpit(Host &host, CockpitSettings settings = {});

}  // namespace host
