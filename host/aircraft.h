// A small aircraft and environment model for flights flown without the simulator. It answers the
// key events the crew sends to the aircraft and keeps a clock running; everything else (speeds,
// altitudes, engines) stays with whoever drives the host.
//
//   flap lever   token 328, seven detents (UP, 1, 5, 10, 20, 25, 30) at k * 16384 / 6:
//                0x100DE one detent down, 0x100DF one detent up, 0x1003B fully up
//   gear lever   0x1021F up, 0x10220 down (journalled as a note; no token shows it)
//   pushback     0x103B3 starts or stops the tug; while it pushes, 0x10002 swings the tail left
//                (the heading, token 81, rises) and 0x10003 swings it right (the heading falls),
//                by turn_rate degrees a cycle, until the push is stopped. While the tug pushes,
//                the aircraft rolls backwards at push_speed (token 832, ground speed in metres
//                a second) and its position moves opposite to its heading; the tug stopping
//                puts the ground speed back to 0
//   park brake   token 323: 1 set, 0 released; set_parking_brake()
//   lights       0x10026 landing lights off (climbing through 10000 ft, after landing; a note)
//   trim         0x1004F trim up, 0x10047 trim down: token 783 by trim_step a press
//   call switch  0x103AE (the crew has answered the call) puts token 881 back to 0
//   clock        token 557 seconds of the day, token 3 the hour, token 5 the seconds of the
//                minute, advanced every cycle from the time of day set with set_clock()
//
// The switches, engines, thrust and pitch are the cockpit's (host/cockpit.h), attached with it.
//
// The aircraft starts parked at the gate: on the ground (token 60 = 1), parking brake set.
#pragma once

#include <cstdint>
#include <memory>

namespace host {

// Tokens for those who read them without the model: the parking brake (1 set, 0 released).
constexpr uint32_t kParkingBrakeToken = 323;
// The time of day in seconds (token 557); token 5 holds its seconds of the minute.
constexpr uint32_t kTimeOfDayToken = 557;

class Host;

struct AircraftSettings {
  double turn_rate = 0.1;     // degrees of heading a cycle while the tug turns (1.8 per second)
  double push_speed = 1.0;    // metres a second while the tug pushes (about 2 knots)
  double trim_step = 0.007;   // token 783 units a trim key event
  double clock_start = 13 * 3600.0;  // seconds of the day at tick 0
  bool parked = true;         // start on the ground with the parking brake set
};

class Aircraft {
 public:
  // Attaches the model to the host (on_key_event and on_cycle); the model lives as long as the
  // host holds its hooks, so this object may go first.
  explicit Aircraft(Host &host, AircraftSettings settings = {});

  static constexpr int kFlapDetents = 7;
  static double flap_handle(int detent);  // token 328 value of a detent
  int flap_detent() const;                // the detent nearest to token 328
  bool gear_down() const;
  bool pushing() const;
  int push_turn() const;                  // +1 tail left, -1 tail right, 0 straight
  // Where the tug has pushed the aircraft: metres north and east of where it stood at the gate.
  struct Position {
    double north_m = 0, east_m = 0;
  };
  Position position() const;
  double pushed_metres() const;           // the length of the path pushed, turns included
  bool parking_brake() const;
  // Whether engine 1 to 4 runs (the cockpit's engines, host/cockpit.h).
  bool engine_running(int engine) const;
  void set_parking_brake(bool set);
  // Sets the time of day (seconds since midnight) as of now and keeps the clock running.
  void set_clock(double seconds_of_day);
  // A stopped clock leaves tokens 3, 5 and 557 to the script.
  void run_clock(bool on);
  bool clock_running() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace host
