// tarvox bench: the host's speed in update cycles a second over whole flights.
#include "app/commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "sim/timeline.h"

namespace app {

namespace fs = std::filesystem;

// Each run flies the same scenario in a fresh Runner with fresh options, so no host state carries
// over. The Runner is built before the clock starts, and only run() is timed.
int bench(const Args &a) {
  if (a.positional.size() > 1) throw UsageError("bench takes one scenario file");
  sim::Scenario scenario = load_scenario(a.positional.empty() ? "" : a.positional[0]);
  std::vector<double> rates;
  int64_t cycles = 0;
  size_t plugins = 0, entries = 0;
  for (int run = 0; run < a.runs; ++run) {
    sim::RunOptions ro = run_options(a);
    sim::Runner runner(scenario, ro);
    auto t0 = std::chrono::steady_clock::now();
    runner.run();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cycles = runner.cycles();
    plugins = runner.host().gauges().size();
    // The counts are overwritten on each pass, so the summary shows those of the last run.
    entries = runner.host().journal().size();
    rates.push_back(static_cast<double>(cycles) / s);
    std::printf("run %d: %lld cycles (%s simulated) in %.3f s: %.0f cycles/s\n", run + 1,
                static_cast<long long>(cycles), sim::format_time(cycles).c_str(), s, rates.back());
  }
  std::sort(rates.begin(), rates.end());
  // With an even number of runs this is the upper of the two middle rates: of 4 sorted rates it
  // takes index 2, the third lowest.
  double median = rates[rates.size() / 2];
  std::printf("%zu plug-ins loaded, %zu journal entries a run\n", plugins, entries);
  // 129600 is 2 x 3600 seconds at 18 cycles a second; at 64800 cycles/s the flight would take 2.00
  // s.
  std::printf("best %.0f cycles/s, median %.0f cycles/s; a two-hour flight (129600 cycles) in %.2f s\n",
              rates.back(), median, 129600.0 / median);
  return 0;
}

}  // namespace app
