// msvcrt as the plug-ins and the MinGW runtime use it: the C runtime with msvcrt's semantics
// where they differ from the host's C library (its FILE records and _iob, errno numbers and
// texts, locale categories and lconv layout, printf formatting, strtod's forms, rand), and the
// DLL start-up's helpers (_initterm, __dllonexit, _lock, _amsg_exit). Everything is cdecl.
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/pe/abi.h"
#include "host/pe/imports.h"
#include "host/pe/module.h"
#include "host/pe/msvcrt_format.h"

namespace host::pe {

namespace {

// --- errno: msvcrt's numbers -----------------------------------------------------------------

thread_local int t_errno = 0;

// Numbers up to 34 agree on both systems and pass through. Above that they part: Linux has 36 for
// ENAMETOOLONG, which msvcrt reads as a deadlock, so it becomes 38. A number without a counterpart
// becomes 0.
int msvcrt_errno(int linux_errno) {
  switch (linux_errno) {
    case EDEADLK: return 36;
    case ENAMETOOLONG: return 38;
    case ENOLCK: return 39;
    case ENOSYS: return 40;
    case ENOTEMPTY: return 41;
    case EILSEQ: return 42;
    default: return linux_errno <= 34 ? linux_errno : 0;
  }
}

// Hands out the address rather than the value, because errno in the DLL's code expands to a
// dereference of this call and can be assigned to. The address belongs to the calling thread.
int *PE_CDECL _errno_() { return &t_errno; }

// Indexed by msvcrt's error number, 0 to 42. The "Unknown error" entries at 15, 26, 35 and 37 fill
// gaps in the numbering; removing one would shift the texts after it.
const char *const kErrorTexts[] = {
    "No error", "Operation not permitted", "No such file or directory", "No such process",
    "Interrupted function call", "Input/output error", "No such device or address",
    "Arg list too long", "Exec format error", "Bad file descriptor", "No child processes",
    "Resource temporarily unavailable", "Not enough space", "Permission denied", "Bad address",
    "Unknown error", "Resource device", "File exists", "Improper link", "No such device",
    "Not a directory", "Is a directory", "Invalid argument", "Too many open files in system",
    "Too many open files", "Inappropriate I/O control operation", "Unknown error",
    "File too large", "No space left on device", "Invalid seek", "Read-only file system",
    "Too many links", "Broken pipe", "Domain error", "Result too large", "Unknown error",
    "Resource deadlock avoided", "Unknown error", "Filename too long", "No locks available",
    "Function not implemented", "Directory not empty", "Illegal byte sequence"};

// The const is cast away only to match the C signature. The result points at a shared constant, so
// callers must neither write to it nor free it.
char *PE_CDECL strerror_(int e) {
  const int count = sizeof kErrorTexts / sizeof kErrorTexts[0];
  return const_cast<char *>(e >= 0 && e < count ? kErrorTexts[e] : "Unknown error");
}

// --- start-up and exit -----------------------------------------------------------------------

typedef void(__attribute__((cdecl)) *Routine)();

// Runs the table from begin up to but not including end, in order. Null entries are skipped, since
// linkers may leave padding or markers between the initialisers.
void PE_CDECL _initterm_(Routine *begin, Routine *end) {
  for (Routine *p = begin; p < end; ++p)
    if (*p) (*p)();
}

[[noreturn]] void PE_CDECL abort_() {
  std::fputs("This application has requested the Runtime to terminate it in an unusual way.\n",
             stderr);
  std::abort();
}

[[noreturn]] void PE_CDECL _amsg_exit_(int code) {
  // The code is padded to two digits: 9 prints "R6009".
  std::fprintf(stderr, "runtime error R60%02d\n", code);
  std::abort();
}

// A function a module gives atexit runs when that module is released; one of the host's own
// at the host's exit.
Routine register_exit(Routine fn) {
  // The owner is found from the function's own address. If a module's function went to
  // std::atexit, the host would call it at exit, when the module's image may already be unmapped.
  if (Module *m = module_at(reinterpret_cast<const void *>(fn))) {
    m->at_exit(fn);
    return fn;
  }
  return std::atexit(fn) == 0 ? fn : nullptr;
}
Routine PE_CDECL _onexit_(Routine fn) { return register_exit(fn); }
// Turns the pointer answer of register_exit into atexit's convention, where 0 is success.
int PE_CDECL atexit_(Routine fn) { return register_exit(fn) ? 0 : -1; }

// A DLL's own exit table: a malloc'd array the DLL walks itself when it detaches.
Routine PE_CDECL __dllonexit_(Routine fn, Routine **begin, Routine **end) {
  if (!begin || !end) return nullptr;
  // The pointer difference counts entries, not bytes. A null array counts as empty, and realloc on
  // null then allocates the first block.
  size_t used = *begin ? static_cast<size_t>(*end - *begin) : 0;
  auto *grown = static_cast<Routine *>(std::realloc(*begin, (used + 1) * sizeof(Routine)));
  // A failed realloc leaves the old block valid, and neither pointer has been changed, so the
  // DLL's table survives intact.
  if (!grown) return nullptr;
  // With two entries in use, the block grows to 12 bytes, fn goes to index 2 and *end ends up
  // three entries past *begin. Both pointers must be stored, as realloc may have moved the block.
  grown[used] = fn;
  *begin = grown;
  *end = grown + used + 1;
  return fn;
}

constexpr int kLockCount = 36;
// Recursive, so a thread that already holds a lock can take it again, provided it unlocks as many
// times as it locked.
std::recursive_mutex g_locks[kLockCount];
void PE_CDECL _lock_(int n) {
  // Numbers outside 0 to 35 are ignored here and in _unlock_ alike, which keeps lock and unlock
  // calls paired.
  if (n >= 0 && n < kLockCount) g_locks[n].lock();
}
void PE_CDECL _unlock_(int n) {
  if (n >= 0 && n < kLockCount) g_locks[n].unlock();
}

// --- memory and text -------------------------------------------------------------------------
// The host's C library has the same semantics for these; each entry realigns the stack first.

void *PE_CDECL malloc_(size_t n) { return std::malloc(n); }
void *PE_CDECL calloc_(size_t n, size_t size) { return std::calloc(n, size); }
void *PE_CDECL realloc_(void *p, size_t n) { return std::realloc(p, n); }
void PE_CDECL free_(void *p) { std::free(p); }
// The copy comes from the host's malloc, the same heap that free_ and realloc_ use, so the DLL can
// release it with its imported free. Mixing in another allocator would break that.
char *PE_CDECL _strdup_(const char *s) { return strdup(s); }

void *PE_CDECL memcpy_(void *d, const void *s, size_t n) { return std::memcpy(d, s, n); }
void *PE_CDECL memmove_(void *d, const void *s, size_t n) { return std::memmove(d, s, n); }
void *PE_CDECL memset_(void *d, int c, size_t n) { return std::memset(d, c, n); }
int PE_CDECL memcmp_(const void *a, const void *b, size_t n) { return std::memcmp(a, b, n); }
void *PE_CDECL memchr_(const void *s, int c, size_t n) { return const_cast<void *>(std::memchr(s, c, n)); }
size_t PE_CDECL strlen_(const char *s) { return std::strlen(s); }
char *PE_CDECL strcpy_(char *d, const char *s) { return std::strcpy(d, s); }
char *PE_CDECL strncpy_(char *d, const char *s, size_t n) { return std::strncpy(d, s, n); }
char *PE_CDECL strcat_(char *d, const char *s) { return std::strcat(d, s); }
char *PE_CDECL strncat_(char *d, const char *s, size_t n) { return std::strncat(d, s, n); }
int PE_CDECL strcmp_(const char *a, const char *b) { return std::strcmp(a, b); }
int PE_CDECL strncmp_(const char *a, const char *b, size_t n) { return std::strncmp(a, b, n); }
char *PE_CDECL strchr_(const char *s, int c) { return const_cast<char *>(std::strchr(s, c)); }
char *PE_CDECL strrchr_(const char *s, int c) { return const_cast<char *>(std::strrchr(s, c)); }
char *PE_CDECL strstr_(const char *s, const char *t) { return const_cast<char *>(std::strstr(s, t)); }
size_t PE_CDECL strspn_(const char *s, const char *set) { return std::strspn(s, set); }
size_t PE_CDECL strcspn_(const char *s, const char *set) { return std::strcspn(s, set); }
char *PE_CDECL strpbrk_(const char *s, const char *set) { return const_cast<char *>(std::strpbrk(s, set)); }

// Case and classes in the "C" locale, which is msvcrt's until setlocale changes it.
int lower_c(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
// Upper and lower case ASCII letters lie 32 apart. Other values come back unchanged, including EOF
// and bytes above 127.
int upper_c(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int PE_CDECL tolower_(int c) { return lower_c(c); }
int PE_CDECL toupper_(int c) { return upper_c(c); }
// The class tests compare ranges instead of indexing a table, so a negative char is simply outside
// each range. They answer 0 or 1, not msvcrt's class bits.
int PE_CDECL isdigit_(int c) { return c >= '0' && c <= '9'; }
int PE_CDECL isalpha_(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int PE_CDECL isalnum_(int c) { return isdigit_(c) || isalpha_(c); }
// The range from '\t' to '\r' is 9 to 13: tab, line feed, vertical tab, form feed and carriage
// return.
int PE_CDECL isspace_(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int PE_CDECL isupper_(int c) { return c >= 'A' && c <= 'Z'; }
int PE_CDECL islower_(int c) { return c >= 'a' && c <= 'z'; }
int PE_CDECL isxdigit_(int c) {
  return isdigit_(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int PE_CDECL isprint_(int c) { return c >= 0x20 && c < 0x7f; }

int PE_CDECL _stricmp_(const char *a, const char *b) {
  for (;; ++a, ++b) {
    // Going through unsigned char makes bytes above 127 sort after ASCII instead of before it.
    int x = lower_c(static_cast<unsigned char>(*a)), y = lower_c(static_cast<unsigned char>(*b));
    // Stops at the first difference or at a shared terminator, where x - y is 0. "ABC" against
    // "abd" gives 'c' - 'd' = -1.
    if (x != y || !x) return x - y;
  }
}
int PE_CDECL _strnicmp_(const char *a, const char *b, size_t n) {
  // A limit of 0 compares nothing and answers 0, and so do strings that agree over the first n
  // characters.
  for (; n; --n, ++a, ++b) {
    int x = lower_c(static_cast<unsigned char>(*a)), y = lower_c(static_cast<unsigned char>(*b));
    if (x != y || !x) return x - y;
  }
  return 0;
}

// Counted by hand because the host's wcslen steps by the host's wchar_t, which is 32 bits wide on
// Linux. The result is a number of units, not of bytes.
size_t PE_CDECL wcslen_(const wchar16 *s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// --- numbers ---------------------------------------------------------------------------------

int PE_CDECL atoi_(const char *s) { return std::atoi(s); }
long PE_CDECL atol_(const char *s) { return std::atol(s); }
int64_t PE_CDECL _atoi64_(const char *s) { return std::atoll(s); }
long PE_CDECL strtol_(const char *s, char **end, int base) {
  // strtol reports an error only through errno and leaves it alone on success, so it is cleared
  // first. The DLL's own errno is then touched only on failure, as C code expects.
  errno = 0;
  long v = std::strtol(s, end, base);
  if (errno) t_errno = msvcrt_errno(errno);
  return v;
}
unsigned long PE_CDECL strtoul_(const char *s, char **end, int base) {
  errno = 0;
  unsigned long v = std::strtoul(s, end, base);
  // An out-of-range number arrives as ERANGE, 34 on both systems, with the limit value that
  // strtoul returned.
  if (errno) t_errno = msvcrt_errno(errno);
  return v;
}

// msvcrt reads decimal numbers only, with 'd' or 'D' allowed for the exponent as in Fortran,
// and neither hexadecimal forms nor "inf" and "nan".
double PE_CDECL strtod_(const char *s, char **end) {
  const char *p = s;
  while (isspace_(static_cast<unsigned char>(*p))) ++p;
  // The accepted characters are copied here and only the copy goes to the host's strtod, which
  // would otherwise take forms msvcrt does not. "1.5D2kg" becomes "1.5e2", giving 150 with *end at
  // "kg"; "0x10" stops at the 'x' and gives 0.
  std::string text;
  if (*p == '+' || *p == '-') text += *p++;
  // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." and "+" are
  // not.
  size_t mantissa = 0;
  while (isdigit_(*p)) text += *p++, ++mantissa;
  if (*p == '.') {
    text += *p++;
    while (isdigit_(*p)) text += *p++, ++mantissa;
  }
  if (!mantissa) {
    // With no digits nothing is consumed: *end goes back to the very start, before any skipped
    // spaces or sign.
    if (end) *end = const_cast<char *>(s);
    return 0;
  }
  if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
    // q looks ahead while p stays on the exponent letter, and p moves only once a digit is found.
    // "2e+" therefore gives 2 with *end at "e+".
    const char *q = p + 1;
    std::string exponent = "e";
    if (*q == '+' || *q == '-') exponent += *q++;
    if (isdigit_(*q)) {
      while (isdigit_(*q)) exponent += *q++;
      text += exponent;
      p = q;
    }
  }
  if (end) *end = const_cast<char *>(p);
  errno = 0;
  double v = std::strtod(text.c_str(), nullptr);
  // Covers overflow and underflow. The value strtod gave for them is still returned.
  if (errno == ERANGE) t_errno = 34;
  return v;
}
double PE_CDECL atof_(const char *s) { return strtod_(s, nullptr); }

int PE_CDECL abs_(int v) { return v < 0 ? -v : v; }
long PE_CDECL labs_(long v) { return v < 0 ? -v : v; }

// msvcrt's generator, one per thread: the same sequence for the same seed as on Windows.
thread_local uint32_t t_seed = 1;
// Affects the calling thread only; a thread that has not called it starts from seed 1.
void PE_CDECL srand_(unsigned seed) { t_seed = seed; }
int PE_CDECL rand_() {
  // The unsigned product wraps modulo 2^32, which is part of the sequence. From seed 1 the state
  // becomes 2745024, and shifting it right by 16 gives 41 as the first number.
  t_seed = t_seed * 214013u + 2531011u;
  // The mask keeps 15 bits, so results run from 0 to 32767.
  return static_cast<int>((t_seed >> 16) & 0x7fff);
}

typedef int(__attribute__((cdecl)) *Compare)(const void *, const void *);
// compare is the DLL's code, called straight from the host's qsort. That works because both sides
// use cdecl.
void PE_CDECL qsort_(void *base, size_t n, size_t size, Compare compare) {
  std::qsort(base, n, size, compare);
}
void *PE_CDECL bsearch_(const void *key, const void *base, size_t n, size_t size, Compare compare) {
  return std::bsearch(key, base, n, size, compare);
}

// The pasted underscore keeps each wrapper apart from the host's function and gives it the name
// that FN looks for in the export table.
#define MATH1(name) \
  double PE_CDECL name##_(double x) { return std::name(x); }
#define MATH2(name) \
  double PE_CDECL name##_(double x, double y) { return std::name(x, y); }
MATH1(sqrt) MATH1(sin) MATH1(cos) MATH1(tan) MATH1(asin) MATH1(acos) MATH1(atan) MATH1(exp)
MATH1(log) MATH1(log10) MATH1(floor) MATH1(ceil) MATH1(fabs) MATH1(sinh) MATH1(cosh)
MATH1(tanh) MATH2(pow) MATH2(fmod) MATH2(atan2)
#undef MATH1
#undef MATH2
double PE_CDECL _hypot_(double x, double y) { return std::hypot(x, y); }
double PE_CDECL ldexp_(double x, int e) { return std::ldexp(x, e); }
double PE_CDECL frexp_(double x, int *e) { return std::frexp(x, e); }
double PE_CDECL modf_(double x, double *i) { return std::modf(x, i); }

// --- locale: the "C" locale, with msvcrt's category numbers and lconv layout ------------------

constexpr int kLcMax = 5;  // LC_ALL 0 ... LC_TIME 5

char *PE_CDECL setlocale_(int category, const char *locale) {
  // An array rather than a literal, because the function returns a plain char pointer.
  static char c_locale[] = "C";
  // Both ends are valid: 0 is LC_ALL and 5 is LC_TIME.
  if (category < 0 || category > kLcMax) return nullptr;
  // A null locale is a query for the current setting, and the answer is "C" because no other can
  // be set.
  if (!locale || !*locale || std::strcmp(locale, "C") == 0) return c_locale;
  return nullptr;  // the host has no other locale
}

// DLL code reads this record by offset, so the order of the fields is fixed: ten pointers take the
// first 40 bytes on this 32-bit target and eight chars follow.
struct Lconv {
  const char *decimal_point, *thousands_sep, *grouping, *int_curr_symbol, *currency_symbol,
      *mon_decimal_point, *mon_thousands_sep, *mon_grouping, *positive_sign, *negative_sign;
  char int_frac_digits, frac_digits, p_cs_precedes, p_sep_by_space, n_cs_precedes,
      n_sep_by_space, p_sign_posn, n_sign_posn;
};
// 127 is CHAR_MAX, the C standard's mark for a monetary value the locale does not specify.
const Lconv kCLconv = {".", "", "", "", "", "", "", "", "", "",
                       127, 127, 127, 127, 127, 127, 127, 127};
Lconv *PE_CDECL localeconv_() { return const_cast<Lconv *>(&kCLconv); }

// One variable serves two exports: the function below returns its address and the table lists it
// as data, so both routes see the same value.
int g_mb_cur_max = 1;
int *PE_CDECL ___mb_cur_max_func_() { return &g_mb_cur_max; }
unsigned PE_CDECL ___lc_codepage_func_() { return 0; }

// --- stdio: msvcrt's FILE records, three of them the standard streams -------------------------

struct MsvcrtFile {
  // The buffer fields are there for layout. Output goes to the host's streams, so ptr, cnt and
  // base stay empty unless the DLL writes to them.
  char *ptr;
  int cnt;
  char *base;
  int flag;
  int file;
  int charbuf;
  int bufsiz;
  char *tmpfname;
};
// A DLL reaches stdout as _iob + 1, computed with its own record size. At any size but 32 that
// address would miss g_iob[1] and stream_of would not recognise it.
static_assert(sizeof(MsvcrtFile) == 32);

constexpr int kRead = 0x01, kWrite = 0x02;
// The position matches the descriptor in the file field: 0 input, 1 output, 2 errors. The other 17
// records are zero.
MsvcrtFile g_iob[20] = {{nullptr, 0, nullptr, kRead, 0, 0, 0, nullptr},
                        {nullptr, 0, nullptr, kWrite, 1, 0, 0, nullptr},
                        {nullptr, 0, nullptr, kWrite, 2, 0, 0, nullptr}};

MsvcrtFile *PE_CDECL __iob_func_() { return g_iob; }

// A record is recognised by its address alone; its contents are not read. Standard input and the
// unused records have no output stream and set errno to 9.
FILE *stream_of(MsvcrtFile *f) {
  if (f == &g_iob[1]) return stdout;
  if (f == &g_iob[2]) return stderr;
  t_errno = 9;  // bad file descriptor
  return nullptr;
}

// Answers the number of bytes written, or -1 on failure. An empty text is a success with 0, so
// callers test for a negative answer and not for zero.
int write_all(MsvcrtFile *f, const std::string &s) {
  FILE *out = stream_of(f);
  if (!out) return -1;
  // A short write counts as failure even though part of the text may have gone out.
  return std::fwrite(s.data(), 1, s.size(), out) == s.size() ? static_cast<int>(s.size()) : -1;
}

int PE_CDECL fputc_(int c, MsvcrtFile *f) {
  FILE *out = stream_of(f);
  return out ? std::fputc(c, out) : EOF;
}
int PE_CDECL putchar_(int c) { return fputc_(c, &g_iob[1]); }
int PE_CDECL fputs_(const char *s, MsvcrtFile *f) { return write_all(f, s) < 0 ? EOF : 0; }
// The newline is joined to the text first, so both go out in a single fwrite.
int PE_CDECL puts_(const char *s) { return write_all(&g_iob[1], std::string(s) + "\n") < 0 ? EOF : 0; }
size_t PE_CDECL fwrite_(const void *p, size_t size, size_t n, MsvcrtFile *f) {
  FILE *out = stream_of(f);
  return out ? std::fwrite(p, size, n, out) : 0;
}
int PE_CDECL fflush_(MsvcrtFile *f) {
  // Null means all of the host's output streams. It is tested first because stream_of would treat
  // it as a bad descriptor.
  if (!f) return std::fflush(nullptr);
  FILE *out = stream_of(f);
  return out ? std::fflush(out) : EOF;
}

// The text is built in full by msvcrt_format and then written in one go. The other printing
// functions that write to a stream end up here, so they share its result: the byte count or -1.
int PE_CDECL vfprintf_(MsvcrtFile *f, const char *format, va_list ap) {
  return write_all(f, msvcrt_format(format, ap));
}
int PE_CDECL fprintf_(MsvcrtFile *f, const char *format, ...) {
  va_list ap;
  // The variadic forms just wrap their arguments in a va_list and pass it on; va_end comes after
  // the call because the list is read during it.
  va_start(ap, format);
  int n = vfprintf_(f, format, ap);
  va_end(ap);
  return n;
}
int PE_CDECL vprintf_(const char *format, va_list ap) { return vfprintf_(&g_iob[1], format, ap); }
int PE_CDECL printf_(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vfprintf_(&g_iob[1], format, ap);
  va_end(ap);
  return n;
}

int PE_CDECL vsprintf_(char *out, const char *format, va_list ap) {
  std::string s = msvcrt_format(format, ap);
  // The + 1 copies the terminator as well. There is no size to check, so out must have room for
  // the whole text. As the text is complete before the copy, an argument may point into out
  // itself.
  std::memcpy(out, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size());
}
int PE_CDECL sprintf_(char *out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vsprintf_(out, format, ap);
  va_end(ap);
  return n;
}

// msvcrt's own bounded form: -1 when the text does not fit, and no terminator when it fills
// the buffer exactly or overflows it.
int PE_CDECL _vsnprintf_(char *out, size_t size, const char *format, va_list ap) {
  std::string s = msvcrt_format(format, ap);
  // With size 4, "abc" is stored with its terminator and gives 3, "abcd" fills the buffer without
  // one and gives 4, and "abcde" leaves "abcd" and gives -1.
  if (s.size() > size) {
    if (size) std::memcpy(out, s.data(), size);
    return -1;
  }
  std::memcpy(out, s.data(), s.size());
  // Skipped when the text fills the buffer, since the terminator would land one byte past its end.
  if (s.size() < size) out[s.size()] = 0;
  return static_cast<int>(s.size());
}
int PE_CDECL _snprintf_(char *out, size_t size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = _vsnprintf_(out, size, format, ap);
  va_end(ap);
  return n;
}

// The C99 forms: always terminated, the answer the length the whole text needs.
int PE_CDECL vsnprintf_(char *out, size_t size, const char *format, va_list ap) {
  std::string s = msvcrt_format(format, ap);
  // A size of 0 writes nothing, so out may be null when a caller only wants the length. The test
  // also keeps size - 1 from wrapping round to a huge number.
  if (size) {
    // One byte is kept for the terminator: with size 4, "abcde" stores "abc" and the answer is 5.
    size_t n = std::min(s.size(), size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
  }
  return static_cast<int>(s.size());
}
int PE_CDECL snprintf_(char *out, size_t size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf_(out, size, format, ap);
  va_end(ap);
  return n;
}
// Formats the text only to measure it. The terminator is not counted, so a buffer for the result
// needs one byte more.
int PE_CDECL _vscprintf_(const char *format, va_list ap) {
  return static_cast<int>(msvcrt_format(format, ap).size());
}
int PE_CDECL _scprintf_(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = _vscprintf_(format, ap);
  va_end(ap);
  return n;
}

// Builds an entry from one word: FN(abs) gives the name "abs" and the address of abs_. The cast
// drops the signature, so nothing checks that it matches what the DLL calls.
#define FN(name) {#name, reinterpret_cast<const void *>(&name##_)}
// __mb_cur_max and _iob are variables, so their entries give the address of the data itself. The
// names stand in byte order, with underscores before letters; keep new entries in their sorted
// place.
const Export kExports[] = {
    FN(___lc_codepage_func), FN(___mb_cur_max_func), FN(__dllonexit), FN(__iob_func),
    {"__mb_cur_max", &g_mb_cur_max}, FN(_amsg_exit), FN(_atoi64), FN(_errno), FN(_hypot),
    FN(_initterm), {"_iob", g_iob}, FN(_lock), FN(_onexit), FN(_scprintf), FN(_snprintf),
    FN(_strdup), FN(_stricmp), FN(_strnicmp), FN(_unlock), FN(_vscprintf), FN(_vsnprintf),
    FN(abort), FN(abs), FN(acos), FN(asin), FN(atan), FN(atan2), FN(atexit), FN(atof),
    FN(atoi), FN(atol), FN(bsearch), FN(calloc), FN(ceil), FN(cos), FN(cosh), FN(exp),
    FN(fabs), FN(fflush), FN(floor), FN(fmod), FN(fprintf), FN(fputc), FN(fputs), FN(free),
    FN(frexp), FN(fwrite), FN(isalnum), FN(isalpha), FN(isdigit), FN(islower), FN(isprint),
    FN(isspace), FN(isupper), FN(isxdigit), FN(labs), FN(ldexp), FN(localeconv), FN(log),
    FN(log10), FN(malloc), FN(memchr), FN(memcmp), FN(memcpy), FN(memmove), FN(memset),
    FN(modf), FN(pow), FN(printf), FN(putchar), FN(puts), FN(qsort), FN(rand), FN(realloc),
    FN(setlocale), FN(sin), FN(sinh), FN(snprintf), FN(sprintf), FN(sqrt), FN(srand),
    FN(strcat), FN(strchr), FN(strcmp), FN(strcpy), FN(strcspn), FN(strerror), FN(strlen),
    FN(strncat), FN(strncmp), FN(strncpy), FN(strpbrk), FN(strrchr), FN(strspn), FN(strstr),
    FN(strtod), FN(strtol), FN(strtoul), FN(tan), FN(tanh), FN(tolower), FN(toupper),
    FN(vfprintf), FN(vprintf), FN(vsnprintf), FN(vsprintf), FN(wcslen),
};
#undef FN

}  // namespace

// The count is taken from the table, so a new export needs no change here. A name absent from the
// table makes loading fail for a module that imports it.
const Library kMsvcrt = {"msvcrt.dll", kExports, sizeof kExports / sizeof kExports[0]};

}  // namespace host::pe
