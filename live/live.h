// A flight flown live: the host in real time on a thread of its own, taking a person's input
// between its cycles and publishing what a viewer needs (the timeline, the voices as they start
// and stop, the open windows and how their panels look, the aircraft's main values) for any
// number of viewers, who never hold the host up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/flight_record.h"
#include "sim/phrases.h"
#include "sim/runner.h"
#include "sim/scenario.h"

namespace speech {
struct SpokenCommand;
}
namespace live {
class Recorder;
struct Act;
}

namespace sim {
class Timeline;
class VoiceTracker;
}  // namespace sim

namespace live {

// A flight the page may choose: how it is flown, and its lines (read when it is flown, so a
// file's changes are seen and its errors said in the timeline).
struct FlightChoice {
  enum Kind { Gate, Captain, Lines } kind = Lines;  // by hand; a person as captain; its lines run
  std::string title;
  std::function<sim::Scenario()> load;
};

struct LiveOptions {
  sim::RunOptions run;  // the host's options (realtime is the live flight's own)
  std::vector<FlightChoice> flights;  // the page's choice (none: the scenario given, by its lines)
  size_t first = 0;                   // the one flown first
  double speed = 1.0;        // simulator seconds to a second
  bool paused = false;       // start paused
  std::string asset_dir;     // the panel bitmaps
  size_t keep_events = 4000; // events kept for viewers that fall behind or join late
  // When a flight's lines are all flown (or stopped), on the host's thread: the flight as the
  // debrief and the logbook keep it (not a flight by hand, whose lines only set it up). Returns
  // what to say in the timeline ("" for nothing).
  std::function<std::string(const live::FlightRecord &)> flown;
};

// What a person does, as it reaches the host.
struct Input {
  enum Kind { Press, Release, Dial, Pause, Resume, Step, Restart, Speed, Window, Fly, Speech, Brake } kind = Press;
  std::string gauge;       // Press, Release
  int x = 0, y = 0;        // Press, Release: the point in the gauge's own pixels
  bool right = false;      // Press, Release: the right button
  int count = 1;           // Dial: steps (negative: down); Step: cycles; Window: ident; Fly: the
                           // flight chosen (an index into LiveOptions::flights)
  bool open = true;        // Window; Brake: set (false: released)
  double value = 0;        // Speed
  const speech::SpokenCommand *said = nullptr;  // Speech: the command heard; null: not understood
  bool narrowband = false;  // Speech: the microphone's sound had nothing above 4 kHz
};

class LiveFlight {
 public:
  LiveFlight(const sim::Scenario &scenario, const sim::Phrases &phrases, LiveOptions options);
  ~LiveFlight();

  // Flies on the calling thread until stop(). A scenario's lines run first; when they end (or
  // a line cannot be carried out) the flight goes on without them.
  void run();
  void stop();

  // From any thread. The panel's input (a press, a release, the dial, a window) waits in order
  // for the host to take it before its next cycle, and is refused (with the reason) when too
  // much is waiting. Pause, go on, step, speed and restart are the flight's controls, not the
  // panel's: they take effect at once, paused or not, whatever is waiting, and are never refused
  // while the flight runs.
  std::string submit(const Input &input);

  // Whether what an input names (a Press's or Release's gauge, a Window's ident) is in the
  // flight; false with the reason when not.
  bool names_loaded(const Input &input, std::string *why);

  // Waits up to `wait` for anything newer than what the viewer has (`gen`, `seq`, `state`),
  // then answers as JSON: the state, the events after `seq` (all that are kept, with the voices
  // still playing, when the viewer is new, behind, or in another generation).
  std::string poll(uint64_t gen, uint64_t seq, uint64_t state, std::chrono::milliseconds wait);

  // The panel of a loaded gauge as a PNG, drawn as it looks now (cached until it changes).
  // Returns false with the reason in *error.
  bool panel_png(const std::string &gauge, std::string *png, std::string *error);

  // A loaded gauge's click spots as JSON ([{"label","x","y","w","h"}], in the gauge's pixels),
  // so a page can name them; false when the gauge is not loaded.
  bool panel_spots(const std::string &gauge, std::string *json);

  // The debrief of the flight so far, as a page that stands alone; "" when the flight has no
  // lines. Throws std::runtime_error when the build has no chart library.
  std::string debrief_html();

  const sim::Phrases &phrases() const { return phrases_; }

  // The voice pack's folder, "" when there is none.
  std::string voice_root() const;
  // The latest cycle completed, and how far the host is behind its pace (seconds).
  int64_t tick() const;

 private:
  struct Restart {};
  struct Stopped {};
  struct PanelState {
    std::string look;
    uint64_t version = 0;
    uint64_t drawn = 0;  // version the cached picture shows
    std::string png;
    // Takes how the panel looks now; a new look is a new version.
    void see(const host::Gauge &g);
  };

  void fly_once();
  void after_cycle();
  void take_inputs();
  void publish_state();
  void publish(const std::string &json);
  void on_entry(const host::Entry &e);
  void note_release(host::Host &h, const Input &in);
  // Makes a change of the person's on the host and keeps it; for a release, whether it was heard.
  bool act(Act a);
  std::string voice_url(const std::string &path) const;
  std::string voice_json(size_t span, bool started) const;

  const sim::Phrases &phrases_;
  LiveOptions options_;
  size_t flying_ = 0;       // the flight chosen, of options_.flights
  sim::Scenario lines_;          // ... its lines, as read when it started
  std::unique_ptr<class Trainer> trainer_;

  // Held by the host's thread whenever the host runs; viewers take it only to draw a panel.
  std::mutex host_mu_;
  std::unique_ptr<sim::Runner> runner_;
  std::unique_ptr<live::Recorder> recorder_;  // the flight kept as it flies, for its debrief
  std::unique_ptr<sim::Timeline> timeline_;
  std::unique_ptr<sim::VoiceTracker> voices_;
  std::map<std::string, PanelState> panels_;
  std::chrono::steady_clock::time_point wall0_;
  int64_t tick0_ = 0;
  std::string scenario_status_;
  std::vector<Input> next_cycle_;  // input held back until the next cycle
  bool acted_ = false;             // the person has given input in this flight
  // Buttons held down on spots that repeat: a click steps once; held on, it repeats.
  struct Held {
    std::string gauge;
    int x = 0, y = 0;
    bool right = false;
    int64_t since = 0;
    std::chrono::steady_clock::time_point since_wall;
    bool repeating = false;
  };
  std::vector<Held> held_;

  // What viewers read.
  mutable std::mutex pub_mu_;
  std::condition_variable changed_;
  std::deque<std::pair<uint64_t, std::string>> events_;  // (seq, JSON)
  uint64_t gen_ = 0, seq_ = 0, state_version_ = 0;
  std::string state_json_, state_key_;
  int64_t tick_ = 0;
  double lag_ = 0;
  bool paused_ = false;
  double speed_ = 1.0;
  int step_budget_ = 0;       // cycles still to make before pausing again
  bool restart_ = false;      // a restart asked for
  size_t choice_ = 0;         // the flight to fly at the next start
  bool repace_ = false;       // the speed changed: the pace starts afresh
  bool controls_changed_ = false;  // paused, stepping or speed changed since last published
  bool stopping_ = false;
  std::vector<Input> inputs_;  // the panel's input not yet taken
  size_t held_back_ = 0;       // ... and how much of it the host holds for its next cycle
  std::map<size_t, std::string> playing_;  // voices playing now, as their start events
};

}  // namespace live
