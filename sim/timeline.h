// The timeline: journal entries as lines a pilot can read, as they happen.
//
//   03:12.4  first officer   says bs\1.wav "Before start checklist."
//   03:14.0  first officer   clicks "Tarvox Overhead" at 1330,928
//   03:15.1  first officer   types Tab+Ctrl+E
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/journal.h"
#include "sim/phrases.h"

namespace sim {

enum class Detail { Quiet, Normal, All };

struct TimelineOptions {
  Detail detail = Detail::Normal;
  int64_t from = 0;          // first tick shown
  int64_t to = -1;           // last tick shown, -1 for no end
  std::vector<std::string> only;  // actors or roles shown (empty: all)
};

// "mm:ss.t" of a tick (minutes go past 59 on long flights).
std::string format_time(int64_t tick);

class Timeline {
 public:
  Timeline(const Phrases &phrases, TimelineOptions options, std::function<void(const std::string &)> out);

  // Feeds one journal entry; prints the lines it makes (keystrokes wait for their release).
  void add(const host::Entry &e);
  // A line of the runner's own (expectation results), printed whatever the filters.
  void say(int64_t tick, const std::string &who, const std::string &text);
  // The text a single entry stands for, or "" when it prints nothing at this detail.
  std::string describe(const host::Entry &e) const;
  // Who a line is about: the speaker of a voice, else the role of the actor.
  std::string who(const host::Entry &e) const;
  bool shown(const host::Entry &e) const;
  int missing_voices() const { return missing_voices_; }

 private:
  void print(int64_t tick, const std::string &who, const std::string &text);
  const Phrases &phrases_;
  TimelineOptions options_;
  std::function<void(const std::string &)> out_;
  struct Typing {
    int64_t tick = 0;
    std::vector<std::string> keys;
    int ups = 0;
  };
  std::map<std::string, Typing> typing_;
  struct LastPress {
    int64_t tick = -1;
    std::string actor, window;
    int64_t msg = 0, lparam = 0;
  } last_press_;
  int missing_voices_ = 0;
};

}  // namespace sim
