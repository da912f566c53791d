// Texts compiled into the program: the built-in flight (sim/flights/builtin.scn) and the phrase
// catalogue (assets/phrases.tsv) as they were at build time.
#pragma once

#include <string>

namespace sim {

const std::string &builtin_flight();
// At the gate with every panel loaded and nothing more (sim/flights/gate.scn): a flight flown
// by hand starts here.
const std::string &gate_flight();
const std::string &builtin_phrases();

}  // namespace sim
