// Calls into a plug-in the way the simulator does: arguments pushed right to left, and the
// callee (stdcall) takes them off the stack. The probe restores the stack whatever the callee
// did and reports how many bytes it left behind, so a plug-in built with the wrong calling
// convention is caught instead of corrupting the caller.
#pragma once

#include <stdint.h>

extern "C" {
// For callees returning nothing or a 32-bit integer.
uint32_t wintest_call(const void *fn, const uint32_t *args, int count, int32_t *left_on_stack);
// For callees returning a 64-bit float (value callbacks).
double wintest_call_double(const void *fn, const uint32_t *args, int count,
                           int32_t *left_on_stack);
}
