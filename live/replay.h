// A flight kept, flown again and held moment by moment: the host is deterministic, so the
// flight's lines with the person's acts at their ticks fly it exactly as it was. Flying it once
// keeps what the cockpit's page shows (the aircraft, the open windows, the guide, the dial and
// clock, the timeline, the voices playing) as it changes, and each panel's look whenever it
// changes; any moment is then read from those, without flying again.
#pragma once

#include <cstdint>
#include <istream>
#include <list>
#include <memory>
#include <ostream>
#include <map>
#include <atomic>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "live/flight_record.h"
#include "sim/phrases.h"
#include "sim/runner.h"
#include "sim/scenario.h"
#include "sim/snapshot.h"

namespace live {

struct ReplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Replay {
 public:
  // Flies `record` again on `lines` (the scenario it was flown on, read again). Throws
  // ReplayError with the reason when it cannot be replayed: a flight kept before replays were,
  // one flown by another build of the plug-ins, or one whose journal flown again is not the one
  // kept (its scenario file has changed since, say).
  // With `journal_lines` (a journal file as `tarvox fly --journal` writes it, which names no
  // build), the journal flown again is compared with its lines instead of the record's.
  Replay(const FlightRecord &record, const sim::Scenario &lines, const sim::Phrases &phrases, sim::RunOptions run,
         std::string asset_dir, std::string voice_root, const std::vector<std::string> *journal_lines = nullptr);

  // The moments kept, written and read again: a replay is flown in a process of its own (the
  // host's seam answers one host a process, and the live flight's is flying) and handed over
  // this way. load() throws ReplayError for what is not one.
  void save(std::ostream &out) const;
  static std::shared_ptr<Replay> load(std::istream &in);

  int64_t end_tick() const { return end_; }
  const std::string &title() const { return title_; }

  // The moment `tick` (held within the flight) as JSON: {"tick", "end", "time", "state" (as
  // the live flight's, for the same page), "lines" (the timeline's last lines up to it),
  // "playing" (the voices playing then)}.
  std::string at_json(int64_t tick) const;
  // The panel's picture of look `version` (the "v" a moment's windows give), as a PNG.
  bool panel_png(const std::string &gauge, uint64_t version, std::string *png, std::string *error);
  bool panel_spots(const std::string &gauge, std::string *json) const;

  // Draws every look of every panel on a thread of its own, so a move to any moment finds its
  // pictures drawn (a day has a few hundred looks at most). Stops when the replay goes.
  void draw_ahead();
  ~Replay();
  Replay(const Replay &) = delete;
  Replay &operator=(const Replay &) = delete;

 private:
  // A value as it changed: what it was from each tick on.
  struct Track {
    std::vector<int64_t> ticks;
    std::vector<std::string> values;
    void put(int64_t tick, std::string value);
    const std::string &at(int64_t tick) const;
  };
  struct Panel {
    std::string last;                                 // the latest look, compared
    std::vector<std::pair<int64_t, sim::PanelLook>> looks;  // from each tick on
    uint64_t version_at(int64_t tick) const;          // 1 for the first look, 0 for none yet
  };
  struct Voice {
    int64_t start = 0, stop = -1;
    std::string json;  // its event for the page, as the live flight sends it
  };

  Replay() = default;
  void capture(sim::Runner &runner, class Trainer *trainer, const std::string &status);

  std::string title_, kind_, asset_dir_, voice_root_;
  int64_t end_ = 0;
  int screen_w_ = 0, screen_h_ = 0;
  Track aircraft_, windows_, guide_, dial_, clock_, status_, menu_;
  std::map<std::string, Panel> panels_;
  std::map<std::string, std::string> spots_;
  std::vector<std::pair<int64_t, std::string>> lines_;
  std::vector<Voice> voices_;

  // Pictures drawn, kept; one drawn at a time, from bitmaps and fonts read once.
  std::mutex draw_mu_;
  sim::DrawCache draw_cache_;
  std::mutex png_mu_;
  std::map<std::string, std::string> pngs_;  // gauge#version: PNG
  std::atomic<bool> stop_{false};
  std::thread ahead_;
};

}  // namespace live
