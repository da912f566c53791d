// The restore program on Linux: the registry comes from the file named by TARVOX_REGISTRY (in
// the regedit export format; none means an empty registry) and the message box is printed on
// the standard error.
#include <stdio.h>
#include <stdlib.h>

#include "tools/layoutrevert/standin.h"

int main() {
  layoutrevert::StandInSystem system;
  const char *registry = getenv("TARVOX_REGISTRY");
  if (registry && *registry && !system.load_registry(registry)) {
    fprintf(stderr, "layoutrevert: cannot read the registry file %s\n", registry);
    return 2;
  }
  int code = layoutrevert::run(system);
  for (const auto &m : system.shown) fprintf(stderr, "[%s]\n%s\n", m.caption.c_str(), m.text.c_str());
  return code;
}
