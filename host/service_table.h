// The host's service table: the three routines the plug-ins call, at their byte offsets.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// The routines as the platform calls them, or as a Windows plug-in does (stdcall).
std::vector<uint8_t> make_service_table(bool stdcall = false);

}  // namespace host
