// Whether a journal entry is the event a scenario's condition names ("sound ... by fo", "key
// FLAPS_DOWN = 1", "click WINDOW", "window WINDOW opens"): the runner decides expectations with
// it as the flight goes, and the debrief looks past a missed one's deadline with it.
#pragma once

#include <string>

#include "host/journal.h"
#include "sim/scenario.h"

namespace sim {

// A voice path as a scenario writes it (with or without sound\tarvox\747\, or just the file's
// name) against the path a plug-in played.
bool voice_matches(const std::string &pattern, const std::string &path);
// An actor filter ("fo", "deckbar", "ground crew", "" for anyone) against who made the entry.
bool by_matches(const std::string &by, const host::Entry &e);
// One entry against an event condition of kind Sound, Key, Click or WindowEvent (typed keys are
// made of several entries and are the caller's). `title` is the window the condition names.
bool event_matches(const Condition &c, const host::Entry &e, const std::string &title);

}  // namespace sim
