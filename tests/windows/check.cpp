/*
 * Holds the failure count and the section label shared by the check macros, and reports the total.
 */
#include "tests/windows/check.h"

#include <stdarg.h>

namespace wintest {
namespace {
char g_section[256] = "start";
}

int &failures() {
  static int count = 0;
  return count;
}

void section(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(g_section, sizeof g_section, format, args);
  va_end(args);
}

const char *current_section() { return g_section; }

int finish(const char *program) {
  if (failures())
    fprintf(stderr, "%s: %d check(s) failed\n", program, failures());
  else
    printf("%s: all checks passed\n", program);
  // Kept to 255 because an exit status cut to eight bits would turn 256 failures into zero.
  return failures() > 255 ? 255 : failures();
}

}  // namespace wintest
