// tarvox chaos: the random driver, seed after seed, saying where it was when anything goes wrong.
#include "app/commands.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "sim/chaos.h"

// Set by AddressSanitizer's runtime where the program runs with it.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace app {

namespace fs = std::filesystem;

namespace {

// What a crash, a sanitizer's report or a hang leaves on stderr: where the random driver was.
extern "C" void chaos_report_death() {
  std::string where = sim::chaos_where(), replay = sim::chaos_replay();
  std::fprintf(stderr, "tarvox chaos: FAILED at %s (replay: %s)\n", where.c_str(), replay.c_str());
}

void chaos_on_signal(int sig) {
  chaos_report_death();
  if (sig == SIGALRM) {
    std::fprintf(stderr, "tarvox chaos: the seed ran past its time limit (a hang)\n");
    std::_Exit(1);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

int chaos(const Args &a) {
  if (!a.positional.empty()) throw UsageError("chaos takes no scenario");
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM}) std::signal(sig, chaos_on_signal);
  if (&__sanitizer_set_death_callback) __sanitizer_set_death_callback(chaos_report_death);
  fs::path work = fs::temp_directory_path() / ("tarvox-chaos-" + std::to_string(getpid()));
  int64_t ticks = 0, actions = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < a.seeds; ++i) {
    sim::ChaosOptions o;
    o.seed = a.seed + static_cast<uint64_t>(i);
    o.ticks = a.ticks;
    o.gauge_dir = a.gauges;
    o.work_dir = work.string();
    if (a.verbose)
      o.log = [](int64_t tick, const std::string &what) {
        std::printf("%10lld  %s\n", static_cast<long long>(tick), what.c_str());
      };
    // A seed that runs far slower than the host's worst pace is a hang.
    alarm(static_cast<unsigned>(120 + a.ticks / 500));
    sim::ChaosResult r = sim::run_chaos(o);
    alarm(0);
    ticks += r.ticks;
    actions += r.actions;
    std::printf("seed %llu: %lld update cycles clean, %lld actions, %d plug-ins, journal %016llx\n",
                static_cast<unsigned long long>(o.seed), static_cast<long long>(r.ticks),
                static_cast<long long>(r.actions), r.plugins,
                static_cast<unsigned long long>(r.journal_digest));
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("chaos: %lld seeds from %llu, %lld update cycles and %lld actions run clean in %.1f s\n",
              static_cast<long long>(a.seeds), static_cast<unsigned long long>(a.seed),
              static_cast<long long>(ticks), static_cast<long long>(actions), s);
  return 0;
}

}  // namespace app
