// The random driver: loads every plug-in of the panel and, from one seed, does what a simulator
// and a restless captain might do to them, tick by tick: clicks anywhere with either button,
// held or not; the dial far past its range; crew variables and tokens set to anything (NaN,
// infinities, huge and negative values); windows opened, closed, moved, undocked or missing;
// voice files missing, empty or damaged; a settings file missing or malformed; the screen's
// metrics changed; plug-ins unloaded and loaded again. A run is a function of its seed, so a
// fault it finds replays with the same seed and tick count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sim {

struct ChaosOptions {
  uint64_t seed = 1;
  int64_t ticks = 20000;
  std::string gauge_dir;  // empty: the build's
  std::string work_dir;   // a folder of its own for the seed's simulator folder
  // Called with each action before it is done (for --verbose), and with notes.
  std::function<void(int64_t tick, const std::string &what)> log;
};

struct ChaosResult {
  int64_t ticks = 0;
  int64_t actions = 0;
  int plugins = 0;
  // A digest of every journal entry of the run in order (FNV-1a over their fields), so that
  // two builds can be shown to do the same thing on the same seed.
  uint64_t journal_digest = 0;
};

// Runs one seed. What it is doing is kept where a crash, a sanitizer's report or a hang can
// print it (chaos_where()).
ChaosResult run_chaos(const ChaosOptions &options);

// "seed S, tick T, <action>" for the run under way.
std::string chaos_where();
// The command that replays the run under way up to the tick it is at.
std::string chaos_replay();

}  // namespace sim
