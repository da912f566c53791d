// The control bar's shared crew variables and host token variables. Crew variables are bound
// at pre-initialize and token variables refreshed at every pre-update, each in the order of the
// lists in vars.cpp.
#pragma once

#include "frame/services.h"

namespace deckbar {

using frame::CrewVar;
using frame::Token;

extern CrewVar checklist, mode, takeoffpower, v1, vr, transalt, cruisealt, nai, toflap, apptype,
    autob, translevel, topacks, da, dhradar, autostart, naiflight, waiflight, landingflap, tdze,
    fotakeoff, v2, fohdgsel, region, contam, intercom, pfa, pinned, fapa, desnum, groundside, tp,
    rwy, rwypos, oxygentested, showpm, lightson, pinvc, apustart, epr, xfclosed;

// Token variables by number; what each one holds is where it is read.
extern Token tok615, tok323, tok60, tok643, tok61, tok614, tok328, tok881, tok74, tok76, tok324,
    tok832, tok41, tok40, tok326, tok325, tok69, tok341, tok556, tok128, tok78, tok331, tok630;

extern CrewVar *const kCrewBindOrder[];
extern const int kCrewCount;
extern Token *const kTokenRefreshOrder[];
extern const int kTokenCount;

}  // namespace deckbar
