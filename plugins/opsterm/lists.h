// The airline call signs and the destination cities the planning panel steps through. The
// call sign index also picks the ramp agent's and ATC's voice files.
#pragma once

namespace opsterm {

constexpr int kCallsignCount = 26;
constexpr int kDestinationCount = 72;

extern const char *const kCallsigns[kCallsignCount];
extern const char *const kDestinations[kDestinationCount];

}  // namespace opsterm
