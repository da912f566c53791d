/*
 * Holds the one definition of each crew variable, host token and state cell that the terminal's
 * fields, click spots and watches share. Those callbacks use the objects by name, while the
 * plug-in descriptor receives pointers to the same objects through the two tables, along with the
 * reset function. A new crew variable therefore needs its definition, its table entry and a higher
 * count together: a count raised without an entry leaves a null pointer at the table's end.
 */
#include "vars.h"

#include "frame/crew_names.h"
#include "state.h"

namespace opsterm {

using frame::crew_var;

frame::CrewVar mode = crew_var(crew::mode), timeremain = crew_var(crew::timeremain),
               takeoffpower = crew_var(crew::takeoffpower), v1 = crew_var(crew::v1),
               transalt = crew_var(crew::transalt), vr = crew_var(crew::vr),
               cruisealt = crew_var(crew::cruisealt), nai = crew_var(crew::nai),
               topacks = crew_var(crew::topacks), toflap = crew_var(crew::toflap),
               tgtpitch = crew_var(crew::tgtpitch), tothrust = crew_var(crew::tothrust),
               translevel = crew_var(crew::translevel), flttime = crew_var(crew::flttime),
               startstate = crew_var(crew::startstate), flightfuel = crew_var(crew::flightfuel),
               autostart = crew_var(crew::autostart), tdze = crew_var(crew::tdze),
               v2 = crew_var(crew::v2), fohdgsel = crew_var(crew::fohdgsel),
               region = crew_var(crew::region), pushbackcall = crew_var(crew::pushbackcall),
               intercom = crew_var(crew::intercom), faproblem = crew_var(crew::faproblem),
               radio = crew_var(crew::radio), acarsmsg = crew_var(crew::acarsmsg),
               assumedtemp = crew_var(crew::assumedtemp), fapa = crew_var(crew::fapa),
               callsign = crew_var(crew::callsign), selca = crew_var(crew::selca),
               tp = crew_var(crew::tp), rwy = crew_var(crew::rwy), rwypos = crew_var(crew::rwypos),
               padest = crew_var(crew::padest), lightson = crew_var(crew::lightson),
               apustart = crew_var(crew::apustart), bird = crew_var(crew::bird),
               epr = crew_var(crew::epr);

// Binding order.
frame::CrewVar *const kCrew[kCrewCount] = {
    &mode,       &timeremain, &takeoffpower, &v1,          &transalt,   &vr,
    &cruisealt,  &nai,        &topacks,      &toflap,      &tgtpitch,   &tothrust,
    &translevel, &flttime,    &startstate,   &flightfuel,  &autostart,  &tdze,
    &v2,         &fohdgsel,   &region,       &pushbackcall, &intercom,  &faproblem,
    &radio,      &acarsmsg,   &assumedtemp,  &fapa,        &callsign,   &selca,
    &tp,         &rwy,        &rwypos,       &padest,      &lightson,   &apustart,
    &bird,       &epr};

frame::Token dial = frame::token(615);
frame::Token on_ground = frame::token(60);
frame::Token chance = frame::token(5);
// The company frequency watch opens the radio window only while this equals 1.
frame::Token call_switch = frame::token(881);

// Refresh order.
frame::Token *const kTokens[kTokenCount] = {&dial, &on_ground, &chance, &call_switch};

State S;

void reset() {
  // Clearing the `made` marks along with the event flags makes the planning fields and the
  // frequency text write themselves again, even if value and buffer are unchanged. Crew variables
  // keep their values.
  S = State{};
  // Must follow the assignment above, which leaves the button at 0, `kBlank`.
  S.button = kWait;
}

}  // namespace opsterm
