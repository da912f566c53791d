// What the seam's Linux side offers the rest of the host.
#pragma once

namespace host {

// Whether a library name is the sound library's, as LoadLibraryA and GetModuleHandleA take it.
bool is_sound_library(const char *name);

}  // namespace host
