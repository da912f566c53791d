// The host's service table: the three routines the plug-ins call, at their byte offsets.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

std::vector<uint8_t> make_service_table();

}  // namespace host
