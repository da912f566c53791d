// What a panel window is, for a person: the aircraft's own windows that the crew opens to work
// its switches or that dispatch prints into carry titles from the panel configuration ("Tarvox
// Panel 50000"); the page names them for what they are.
#pragma once

#include <string>

namespace live {

// "Company message printout" for 50000; "" for a window the table lacks (its title says it).
std::string window_label(int ident);

}  // namespace live
