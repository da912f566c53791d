/*
 * Turns a printf format and its arguments into one string in msvcrt's style. msvcrt_format walks
 * the format, copies plain text and parses each directive into a Directive; the branch for its
 * conversion then takes the argument and builds a prefix and a body, which emit joins in the
 * field. Finite floats pass through Decimal in a fixed order: decimal_of makes the digits,
 * round_to cuts them, and fixed or scientific writes them out. The helpers share one argument list
 * by reference, so each must take exactly the bytes its directive stands for, or every later
 * argument is misread.
 */
#include "host/pe/msvcrt_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/pe/abi.h"

namespace host::pe {

namespace {

struct Directive {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // -1 means no precision was given, which is not the same as 0: "%d" of 0 prints "0", but "%.0d"
  // of 0 prints nothing.
  int precision = -1;
  // For integers only kShort and kLongLong matter, and kLong stays 32 bits. For characters and
  // strings kLong and kWide both select 16-bit text.
  enum Size { kDefault, kShort, kLong, kLongLong, kLongDouble, kWide } size = kDefault;
  char conversion = 0;
};

// Lays out sign or prefix, padding and body in the field.
void emit(std::string &out, const Directive &s, const std::string &prefix, const std::string &body,
          bool zero_pad) {
  // Zeros go between prefix and body, spaces outside them: width 6 with "-" and "42" gives
  // "-00042" or "   -42". Text longer than the width is not cut.
  size_t len = prefix.size() + body.size();
  size_t pad = s.width > 0 && static_cast<size_t>(s.width) > len ? s.width - len : 0;
  if (s.left) {
    out += prefix + body + std::string(pad, ' ');
  } else if (zero_pad) {
    out += prefix + std::string(pad, '0') + body;
  } else {
    out += std::string(pad, ' ') + prefix + body;
  }
}

void format_integer(std::string &out, const Directive &s, va_list &ap) {
  bool is_signed = s.conversion == 'd' || s.conversion == 'i';
  uint64_t magnitude;
  bool negative = false;
  if (s.size == Directive::kLongLong) {
    int64_t v = va_arg(ap, int64_t);
    negative = is_signed && v < 0;
    // Negating in unsigned arithmetic also covers the lowest value, whose magnitude 2^63 does not
    // fit an int64_t.
    magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  } else {
    uint32_t raw = va_arg(ap, uint32_t);
    // A short arrives widened to 32 bits, so only its low 16 count: 65535 prints as -1 with %hd
    // and as 65535 with %hu.
    if (s.size == Directive::kShort) raw = is_signed ? static_cast<uint32_t>(static_cast<int16_t>(raw))
                                                : static_cast<uint16_t>(raw);
    int32_t v = static_cast<int32_t>(raw);
    negative = is_signed && v < 0;
    magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : raw;
  }
  unsigned base = s.conversion == 'o' ? 8 : (s.conversion == 'x' || s.conversion == 'X') ? 16 : 10;
  const char *digits = s.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string body;
  // Zero produces no digits in this loop; the default precision of 1 below then adds the single
  // "0".
  for (uint64_t v = magnitude; v; v /= base) body.insert(body.begin(), digits[v % base]);
  int precision = s.precision < 0 ? 1 : s.precision;
  if (body.size() < static_cast<size_t>(precision)) body.insert(0, precision - body.size(), '0');
  std::string prefix;
  if (negative) prefix = "-";
  else if (is_signed && s.plus) prefix = "+";
  else if (is_signed && s.space) prefix = " ";
  // This runs after the precision padding, so a leading zero already there is not doubled: "%#o"
  // of 8 gives "010", and so does "%#.3o".
  if (s.alt && base == 8 && (body.empty() || body[0] != '0')) body.insert(0, "0");
  if (s.alt && base == 16 && magnitude) prefix = s.conversion == 'X' ? "0X" : "0x";
  // A given precision turns the 0 flag off for integers, so "%05.2d" of 7 pads with spaces to "
  // 07".
  emit(out, s, prefix, body, s.zero && !s.left && s.precision < 0);
}

// Decimal digits of a finite, non-negative value, msvcrt's way: 17 significant digits, then
// zeros. value = 0.d1d2d3... * 10^(exponent + 1).
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// Lets the C library print one digit before the point and 16 after, then collects the digits and
// reads the exponent apart: 0.5 becomes "50000000000000000" with exponent -1. Zero is the lone
// digit "0", which other code tests for.
Decimal decimal_of(double v) {
  Decimal d;
  if (v == 0) {
    d.digits = "0";
    return d;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.16e", v);
  for (const char *p = buf; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  d.exponent = std::atoi(std::strchr(buf, 'e') + 1);
  return d;
}

// Keeps n significant digits, rounding half away from zero on the digits themselves.
void round_to(Decimal &d, int n) {
  // A negative n means that even the first digit lies below the last place kept, as with 0.0004
  // under "%.2f", so the value is zero.
  if (n < 0) {
    d.digits = "0";
    d.exponent = 0;
    return;
  }
  // Nothing to cut. digit_at supplies zeros for the places past the 17 digits.
  if (static_cast<size_t>(n) >= d.digits.size()) return;
  bool up = d.digits[n] >= '5';
  d.digits.resize(n);
  if (!up) {
    // With n at 0 and a first digit under 5 nothing is left, so this restores the form that stands
    // for zero.
    if (d.digits.empty()) {
      d.digits = "0";
      d.exponent = 0;
    }
    return;
  }
  int i = n - 1;
  while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
  if (i >= 0) {
    ++d.digits[i];
  } else {
    // The carry ran past the first digit, so the value gains a place: 9.99 to two digits goes from
    // "99" through "100" to "10" with exponent 1. With n at 0, 0.5 becomes "1" with exponent 0;
    // max keeps that digit.
    d.digits.insert(d.digits.begin(), '1');
    d.digits.resize(std::max(n, 1));
    ++d.exponent;
  }
}

// Places outside the stored digits read as zero on both sides. For 0.05 the exponent is -2, so the
// first decimal asks for index -1 and gets '0', and the second gets the '5'.
char digit_at(const Decimal &d, int index) {
  return index >= 0 && static_cast<size_t>(index) < d.digits.size() ? d.digits[index] : '0';
}

std::string fixed(const Decimal &d, int decimals, bool point) {
  std::string s;
  if (d.exponent < 0) s = "0";
  for (int i = 0; i <= d.exponent; ++i) s += digit_at(d, i);
  if (decimals > 0 || point) s += '.';
  for (int k = 1; k <= decimals; ++k) s += digit_at(d, d.exponent + k);
  return s;
}

std::string scientific(const Decimal &d, int decimals, bool point, char e) {
  std::string s(1, digit_at(d, 0));
  if (decimals > 0 || point) s += '.';
  for (int k = 1; k <= decimals; ++k) s += digit_at(d, k);
  int x = d.digits == "0" ? 0 : d.exponent;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%c%03d", e, x < 0 ? '-' : '+', x < 0 ? -x : x);
  return s + buf;
}

void strip_zeros(std::string &s) {
  // The exponent is set aside so that its own zeros survive: "1.500e+003" becomes "1.5e+003". Text
  // without a point returns unchanged, which keeps the zeros of "100".
  size_t e = s.find_first_of("eE");
  std::string tail = e == std::string::npos ? "" : s.substr(e);
  std::string head = s.substr(0, e);
  if (head.find('.') == std::string::npos) return;
  while (!head.empty() && head.back() == '0') head.pop_back();
  if (!head.empty() && head.back() == '.') head.pop_back();
  s = head + tail;
}

// msvcrt writes what is not a number as "1.#" and a word, then cuts that text to the
// precision with the same rounding as digits: "%.2f" of an infinity is "1.#J".
std::string special(const char *word, int decimals, bool point) {
  std::string tail = std::string("#") + word;
  std::string cut;
  if (static_cast<size_t>(decimals) >= tail.size()) {
    cut = tail + std::string(decimals - tail.size(), '0');
  } else {
    cut = tail.substr(0, decimals);
    // The characters after '#' are letters, which compare above '5', so a cut that keeps any text
    // bumps its last character: three decimals of "#INF" give "1.#IO".
    if (tail[decimals] >= '5' && !cut.empty()) ++cut.back();
  }
  return cut.empty() && !point ? "1" : "1." + cut;
}

void format_float(std::string &out, const Directive &s, va_list &ap) {
  // long double is double in msvcrt: %Lf takes the same 8 bytes.
  double v = va_arg(ap, double);
  char c = s.conversion;
  bool upper = c == 'E' || c == 'G';
  int precision = s.precision < 0 ? 6 : s.precision;
  std::string prefix;
  // signbit, unlike a comparison with 0, also sees the sign of -0.0 and of a NaN.
  if (std::signbit(v)) prefix = "-";
  else if (s.plus) prefix = "+";
  else if (s.space) prefix = " ";
  std::string body;
  if (!std::isfinite(v)) {
    const char *word = "INF";
    if (std::isnan(v)) {
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      uint64_t mantissa = bits & 0x000fffffffffffffull;
      bool quiet = mantissa & 0x0008000000000000ull;
      // The top mantissa bit marks a quiet NaN. Only the negative one with no other mantissa bit
      // set is IND; the minus comes from the prefix.
      word = !quiet ? "SNAN" : (std::signbit(v) && mantissa == 0x0008000000000000ull) ? "IND" : "QNAN";
    }
    if (c == 'g' || c == 'G') {
      body = special(word, (precision ? precision : 1) - 1, s.alt);
      if (!s.alt) strip_zeros(body);
    } else {
      body = special(word, precision, s.alt);
      if (c == 'e' || c == 'E') body += upper ? "E+000" : "e+000";
    }
    // The 0 flag applies to these words too: "%010f" of infinity is "001.#INF00".
    emit(out, s, prefix, body, s.zero && !s.left);
    return;
  }
  Decimal d = decimal_of(std::fabs(v));
  if (c == 'f') {
    // The digits to keep are those before the point plus the decimals: 1234.567 with "%.2f" has
    // exponent 3, keeps 6 digits and gives "1234.57".
    round_to(d, d.exponent + 1 + precision);
    body = fixed(d, precision, s.alt);
  } else if (c == 'e' || c == 'E') {
    round_to(d, precision + 1);
    body = scientific(d, precision, s.alt, upper ? 'E' : 'e');
  } else {
    int p = precision ? precision : 1;
    round_to(d, p);
    // The exponent is read after rounding because a carry can change the style: 999999.5 with "%g"
    // rounds up to exponent 6, which reaches p, and prints "1e+006".
    int x = d.digits == "0" ? 0 : d.exponent;
    if (x < -4 || x >= p) body = scientific(d, p - 1, s.alt, upper ? 'E' : 'e');
    else body = fixed(d, p - 1 - x, s.alt);
    if (!s.alt) strip_zeros(body);
  }
  emit(out, s, prefix, body, s.zero && !s.left);
}

// Makes one byte per 16-bit unit, with '?' for units of 0x100 and up. A negative limit means up to
// the terminator.
std::string narrow_wide(const wchar16 *w, int limit) {
  std::string s;
  for (int i = 0; w[i] && (limit < 0 || i < limit); ++i)
    s += w[i] < 0x100 ? static_cast<char>(w[i]) : '?';
  return s;
}

}  // namespace

std::string msvcrt_format(const char *format, va_list args) {
  va_list ap;
  // Works on a copy, so the caller's own list is not advanced.
  va_copy(ap, args);
  std::string out;
  for (const char *p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    Directive s;
    for (;; ++p) {
      if (*p == '-') s.left = true;
      else if (*p == '+') s.plus = true;
      else if (*p == ' ') s.space = true;
      else if (*p == '#') s.alt = true;
      else if (*p == '0') s.zero = true;
      else break;
    }
    if (*p == '*') {
      s.width = va_arg(ap, int);
      // A negative width from an argument means left alignment in a field of that size.
      if (s.width < 0) {
        s.left = true;
        s.width = -s.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') s.width = s.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      s.precision = 0;
      if (*p == '*') {
        s.precision = va_arg(ap, int);
        // A negative precision from an argument counts as none given, while a bare "." leaves it
        // at 0.
        if (s.precision < 0) s.precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') s.precision = s.precision * 10 + (*p++ - '0');
      }
    }
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      s.size = Directive::kLongLong;
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      p += 3;
    } else if (p[0] == 'I') {
      ++p;  // pointer-sized: 32 bits here
    } else if (p[0] == 'l' && p[1] == 'l') {
      s.size = Directive::kLongLong;
      p += 2;
    } else if (*p == 'l') {
      s.size = Directive::kLong;
      ++p;
    } else if (*p == 'h') {
      s.size = Directive::kShort;
      ++p;
    } else if (*p == 'L') {
      s.size = Directive::kLongDouble;
      ++p;
    } else if (*p == 'w') {
      s.size = Directive::kWide;
      ++p;
    }
    s.conversion = *p;
    // The format ended inside a directive, so the unfinished part adds nothing: "100%" gives
    // "100".
    if (!*p) break;
    ++p;
    switch (s.conversion) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        format_integer(out, s, ap);
        break;
      case 'e': case 'E': case 'f': case 'g': case 'G':
        format_float(out, s, ap);
        break;
      case 'c': case 'C': {
        int v = va_arg(ap, int);
        bool wide = s.conversion == 'C' || s.size == Directive::kLong || s.size == Directive::kWide;
        if (wide) v = (v & 0xffff) < 0x100 ? (v & 0xff) : '?';
        emit(out, s, "", std::string(1, static_cast<char>(v)), false);
        break;
      }
      case 's': case 'S': {
        bool wide = s.conversion == 'S' || s.size == Directive::kLong || s.size == Directive::kWide;
        std::string text;
        if (wide) {
          const wchar16 *w = va_arg(ap, const wchar16 *);
          text = w ? narrow_wide(w, s.precision) : "(null)";
        } else {
          const char *t = va_arg(ap, const char *);
          // With a precision, strnlen looks at no more than that many bytes, so the text needs no
          // terminator within them.
          text = t ? std::string(t, s.precision < 0 ? std::strlen(t) : strnlen(t, s.precision))
                   : "(null)";
        }
        if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision))
          text.resize(s.precision);
        emit(out, s, "", text, false);
        break;
      }
      case 'p': {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08X", address_of(va_arg(ap, void *)));
        emit(out, s, "", buf, false);
        break;
      }
      case 'n': {
        int *n = va_arg(ap, int *);
        if (n) *n = static_cast<int>(out.size());
        break;
      }
      // Flags, width and precision are dropped here, and no argument is taken for the character
      // itself.
      default:
        // Any other character after the % is written as it is ("%%" among them).
        out += s.conversion;
        break;
    }
  }
  va_end(ap);
  return out;
}

}  // namespace host::pe
