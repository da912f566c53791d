// The printf family's formatting as msvcrt does it, which differs from the host's C library:
// %I64d/%I32d/%Id sizes, long double being double (%Lf takes 8 bytes), three exponent digits
// (1.0e+003), decimal rounding half away from zero after 17 significant digits (%.0f of 0.5 is
// "1", %.20f of 0.1 ends in zeros), %p as 8 upper-case hex digits, 16-bit wide strings
// (%ls, %S), and infinities and NaNs as 1.#INF, 1.#QNAN and -1.#IND.
#pragma once

#include <cstdarg>
#include <string>

namespace host::pe {

// The text one call makes; %n stores the count written so far.
std::string msvcrt_format(const char *format, va_list args);

}  // namespace host::pe
