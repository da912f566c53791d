// tarvox: fly a flight in the emulated host and see and hear what the crew did. The top of the
// house: it reads the command line and hands it to the subcommand named, nothing more.
#include <cstdio>
#include <string>

#include "app/commands.h"

// In a sanitizer build every report ends the program through abort(), which the random driver
// catches to say where it was; leaks are reported too.
extern "C" __attribute__((used)) const char *__asan_default_options() {
  return "abort_on_error=1:detect_leaks=1";
}
extern "C" __attribute__((used)) const char *__ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}

namespace {

struct Subcommand {
  const char *name;
  int (*run)(const app::Args &);
};

constexpr Subcommand kSubcommands[] = {
    {"help", app::help},   {"fly", app::fly},       {"snapshot", app::snapshot}, {"bench", app::bench},
    {"labels", app::labels}, {"chaos", app::chaos}, {"serve", app::serve},
    {"logbook", app::logbook}, {"replay-fly", app::replay_fly},
};

}  // namespace

int main(int argc, char **argv) {
  using namespace app;
  try {
    Args a = parse_args(argc, argv);
    for (const auto &s : kSubcommands)
      if (a.command == s.name) return s.run(a);
    throw UsageError("unknown command \"" + a.command + "\" (see tarvox --help)");
  } catch (const UsageError &e) {
    std::fprintf(stderr, "tarvox: %s\n", e.what());
    return kExitUsage;
  } catch (const sim::ScenarioError &e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tarvox: %s\n", e.what());
    return kExitUsage;
  } catch (const std::exception &e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tarvox: %s\n", e.what());
    return kExitError;
  }
}
