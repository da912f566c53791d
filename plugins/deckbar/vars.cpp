/*
 * Defines the crew variables and numbered host tokens that the bar's rules share, and lists their
 * addresses in two tables. Each variable needs two entries here: a definition that ties it to its
 * name or number, and its address in the table of its kind. The place in the table sets the bind
 * or refresh order, not the place of the definition. The counts are taken from the tables, so code
 * that walks table and count together stays in step with them.
 */
#include "vars.h"

#include "frame/crew_names.h"
#include "frame/module.h"

namespace deckbar {

// Variable and constant share one name: DECKBAR_CREW(v1) becomes CrewVar v1 =
// frame::crew_var(crew::v1); a name that crew:: lacks does not compile.
#define DECKBAR_CREW(n) CrewVar n = frame::crew_var(crew::n);
DECKBAR_CREW(checklist) DECKBAR_CREW(mode) DECKBAR_CREW(takeoffpower) DECKBAR_CREW(v1)
DECKBAR_CREW(vr) DECKBAR_CREW(transalt) DECKBAR_CREW(cruisealt) DECKBAR_CREW(nai)
DECKBAR_CREW(toflap) DECKBAR_CREW(apptype) DECKBAR_CREW(autob) DECKBAR_CREW(translevel)
DECKBAR_CREW(topacks) DECKBAR_CREW(da) DECKBAR_CREW(dhradar) DECKBAR_CREW(autostart)
DECKBAR_CREW(naiflight) DECKBAR_CREW(waiflight) DECKBAR_CREW(landingflap) DECKBAR_CREW(tdze)
DECKBAR_CREW(fotakeoff) DECKBAR_CREW(v2) DECKBAR_CREW(fohdgsel) DECKBAR_CREW(region)
DECKBAR_CREW(contam) DECKBAR_CREW(intercom) DECKBAR_CREW(pfa) DECKBAR_CREW(pinned)
DECKBAR_CREW(fapa) DECKBAR_CREW(desnum) DECKBAR_CREW(groundside) DECKBAR_CREW(tp)
DECKBAR_CREW(rwy) DECKBAR_CREW(rwypos) DECKBAR_CREW(oxygentested) DECKBAR_CREW(showpm)
DECKBAR_CREW(lightson) DECKBAR_CREW(pinvc) DECKBAR_CREW(apustart) DECKBAR_CREW(epr)
DECKBAR_CREW(xfclosed)
#undef DECKBAR_CREW

// Bind order. `xfclosed` is bound too although no rule of the bar reads it; it comes last so
// that the bar's working variables keep their order.
CrewVar *const kCrewBindOrder[] = {
    &checklist,  &mode,       &takeoffpower, &v1,       &vr,          &transalt,     &cruisealt,
    &nai,        &toflap,     &apptype,      &autob,    &translevel,  &topacks,      &da,
    &dhradar,    &autostart,  &naiflight,    &waiflight, &landingflap, &tdze,        &fotakeoff,
    &v2,         &fohdgsel,   &region,       &contam,   &intercom,    &pfa,          &pinned,
    &fapa,       &desnum,     &groundside,   &tp,       &rwy,         &rwypos,       &oxygentested,
    &showpm,     &lightson,   &pinvc,        &apustart, &epr,         &xfclosed,
};
// The extern declaration in vars.h gives this const external linkage; without it the count would
// be local to this file.
const int kCrewCount = frame::count(kCrewBindOrder);

// Pastes the number into the name, so DECKBAR_TOKEN(615) defines tok615 from frame::token(615).
#define DECKBAR_TOKEN(n) Token tok##n = frame::token(n);
DECKBAR_TOKEN(615) DECKBAR_TOKEN(323) DECKBAR_TOKEN(60) DECKBAR_TOKEN(643) DECKBAR_TOKEN(61)
DECKBAR_TOKEN(614) DECKBAR_TOKEN(328) DECKBAR_TOKEN(881) DECKBAR_TOKEN(74) DECKBAR_TOKEN(76)
DECKBAR_TOKEN(324) DECKBAR_TOKEN(832) DECKBAR_TOKEN(41) DECKBAR_TOKEN(40) DECKBAR_TOKEN(326)
DECKBAR_TOKEN(325) DECKBAR_TOKEN(69) DECKBAR_TOKEN(341) DECKBAR_TOKEN(556) DECKBAR_TOKEN(128)
DECKBAR_TOKEN(78) DECKBAR_TOKEN(331) DECKBAR_TOKEN(630)
#undef DECKBAR_TOKEN

// Refresh order.
Token *const kTokenRefreshOrder[] = {
    &tok615, &tok323, &tok60,  &tok643, &tok61,  &tok614, &tok328, &tok881,
    &tok74,  &tok76,  &tok324, &tok832, &tok41,  &tok40,  &tok326, &tok325,
    &tok69,  &tok341, &tok556, &tok128, &tok78,  &tok331, &tok630,
};
const int kTokenCount = frame::count(kTokenRefreshOrder);

}  // namespace deckbar
