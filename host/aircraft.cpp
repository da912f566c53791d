/*
 * Models the lever, tug, trim, brake and clock side of an aircraft on top of the host's token
 * table. The constructor hooks one shared State into the host twice: key events change levers and
 * flags at once, and the cycle hook turns those flags into movement, heading and time tokens. The
 * public methods read or change that same State. Flap, trim and brake positions live in the host's
 * tokens, while gear, tug and clock state live in State.
 */
#include "host/aircraft.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/cockpit.h"
#include "host/host.h"

namespace host {

namespace {
constexpr uint32_t kTokHour = 3, kTokSecond = 5, kTokOnGround = 60, kTokHeading = 81,
                   kTokParkingBrake = kParkingBrakeToken, kTokFlapHandle = 328, kTokTimeOfDay = kTimeOfDayToken,
                   kTokTrim = 783, kTokGroundSpeed = 832, kTokCallSwitch = 881;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kFlapsUp = 0x1003B, kFlapsDown = 0x100DE, kFlapsUpOne = 0x100DF,
                   kGearUp = 0x1021F, kGearDown = 0x10220, kPushback = 0x103B3,
                   kTailLeft = 0x10002, kTailRight = 0x10003, kTrimDown = 0x10047,
                   kTrimUp = 0x1004F, kCallAnswered = 0x103AE, kLandingLightsOff = 0x10026;
const char *const kFlapNames[Aircraft::kFlapDetents] = {"UP", "1", "5", "10", "20", "25", "30"};
}  // namespace

// Held by the Aircraft object and by both host hooks, so it outlives an Aircraft that goes first.
// The host pointer is not owning: methods that read or write tokens need the host to be alive.
struct Aircraft::State {
  AircraftSettings settings;
  Host *host = nullptr;
  bool gear_down = true;
  bool pushing = false;
  int turn = 0;
  Aircraft::Position position;
  double pushed = 0;
  bool clock = true;
  double clock_base = 0;   // seconds of the day at clock_tick
  int64_t clock_tick = 0;
  EngineRunning engine_running;

  void note(const std::string &text) {
    host->journal().add({host->tick(), Kind::Note, "aircraft", "aircraft", text});
  }
  // Rounds to the nearest detent, so a lever left between two still has one: 4000 * 6 / 16384 is
  // 1.46, detent 1. Values beyond the ends are clamped to 0 or 6.
  int detent() const {
    double v = host->token(kTokFlapHandle) * 6.0 / 16384.0;
    return std::clamp(static_cast<int>(std::lround(v)), 0, kFlapDetents - 1);
  }
  void set_flaps(int d) {
    d = std::clamp(d, 0, kFlapDetents - 1);
    // The exact token value is compared as well as the detent, so a lever lying between detents is
    // still moved onto one, while a repeated key at the end stop writes nothing.
    if (d == detent() && host->token(kTokFlapHandle) == flap_handle(d)) return;
    host->set_token(kTokFlapHandle, flap_handle(d));
    note(std::string("flap lever ") + kFlapNames[d]);
  }
  void key(uint32_t id) {
    switch (id) {
      case kFlapsDown: set_flaps(detent() + 1); break;
      case kFlapsUpOne: set_flaps(detent() - 1); break;
      case kFlapsUp: set_flaps(0); break;
      case kGearUp:
        if (gear_down) note("gear lever UP");
        gear_down = false;
        break;
      case kGearDown:
        if (!gear_down) note("gear lever DOWN");
        gear_down = true;
        break;
      case kPushback:
        pushing = !pushing;
        // Starting and stopping both straighten the tug, so a swing from an earlier push is not
        // carried into the next.
        turn = 0;
        if (pushing) {
          note("pushback: tug pushing");
        } else {
          host->model_token(kTokGroundSpeed, 0);
          note("pushback: tug stopped, " + std::to_string(std::lround(pushed)) + " m pushed");
        }
        break;
      case kTailLeft:
      case kTailRight:
        // A tail key without a push is dropped, not remembered for a later push.
        if (pushing) {
          turn = id == kTailLeft ? 1 : -1;
          note(turn > 0 ? "pushback: tail swinging left" : "pushback: tail swinging right");
        }
        break;
      case kTrimUp:
      case kTrimDown: {
        double step = id == kTrimUp ? settings.trim_step : -settings.trim_step;
        host->set_token(kTokTrim, std::clamp(host->token(kTokTrim) + step, -1.0, 1.0));
        break;
      }
      case kLandingLightsOff: note("landing lights OFF"); break;
      case kCallAnswered:
        // Clearing the switch only when it is set keeps an idle press from adding a token entry to
        // the journal.
        if (host->token(kTokCallSwitch) != 0) host->set_token(kTokCallSwitch, 0);
        break;
      default: break;
    }
  }
  void cycle() {
    // Backwards along the heading the aircraft has at the start of the cycle.
    if (pushing) {
      // Speed is per second and the cycle is a fraction of one. At heading 90 the cosine is about
      // 0 and the sine 1, so the whole step is taken off east_m.
      double step = settings.push_speed / kTicksPerSecond;
      double rad = host->token(kTokHeading) * kPi / 180.0;
      position.north_m -= step * std::cos(rad);
      position.east_m -= step * std::sin(rad);
      pushed += step;
      host->model_token(kTokGroundSpeed, settings.push_speed);
    }
    if (pushing && turn != 0) {
      double h = host->token(kTokHeading) + turn * settings.turn_rate;
      // fmod keeps the sign of its input, so a right swing from 0 gives -0.1 and needs the 360
      // added to become 359.9.
      h = std::fmod(h, 360.0);
      if (h < 0) h += 360.0;
      // The heading moves every cycle: written without a journal line of its own.
      host->model_token(kTokHeading, h);
    }
    if (clock) {
      // Computed from the base and the tick difference instead of adding a fraction each cycle, so
      // rounding errors do not build up. The remainder by 86400 wraps the time at midnight.
      double now = clock_base + static_cast<double>(host->tick() - clock_tick) / kTicksPerSecond;
      now = std::fmod(now, 86400.0);
      int whole = static_cast<int>(now);
      host->model_token(kTokTimeOfDay, now);
      // At 46865 seconds the hour is 46865 / 3600 = 13 and the second is 46865 % 60 = 5.
      host->model_token(kTokHour, whole / 3600);
      host->model_token(kTokSecond, whole % 60);
    }
  }
};

Aircraft::Aircraft(Host &host, AircraftSettings settings) : state_(std::make_shared<State>()) {
  state_->settings = settings;
  state_->host = &host;
  state_->clock_base = settings.clock_start;
  state_->clock_tick = host.tick();
  std::shared_ptr<State> s = state_;
  host.on_key_event([s](Host &, uint32_t id, int32_t) { s->key(id); });
  host.on_cycle([s](Host &) { s->cycle(); });
  // Attached after this model's own hooks, and the host runs hooks in the order added, so the
  // cockpit acts second on each key event and cycle.
  state_->engine_running = attach_cockpit(host);
  if (settings.parked) {
    host.set_token(kTokOnGround, 1);
    host.set_token(kTokParkingBrake, 1);
  }
}

double Aircraft::flap_handle(int detent) { return detent * 16384.0 / 6.0; }
int Aircraft::flap_detent() const { return state_->detent(); }
bool Aircraft::gear_down() const { return state_->gear_down; }
bool Aircraft::pushing() const { return state_->pushing; }
int Aircraft::push_turn() const { return state_->turn; }
Aircraft::Position Aircraft::position() const { return state_->position; }
double Aircraft::pushed_metres() const { return state_->pushed; }
bool Aircraft::engine_running(int engine) const { return state_->engine_running && state_->engine_running(engine); }
bool Aircraft::parking_brake() const { return state_->host->token(kTokParkingBrake) != 0; }

void Aircraft::set_parking_brake(bool set) {
  if (parking_brake() == set) return;
  state_->host->set_token(kTokParkingBrake, set ? 1 : 0);
  state_->note(set ? "parking brake SET" : "parking brake RELEASED");
}

void Aircraft::set_clock(double seconds_of_day) {
  state_->clock_base = seconds_of_day;
  state_->clock_tick = state_->host->tick();
  state_->clock = true;
}

void Aircraft::run_clock(bool on) {
  // Restarts from whatever the time token holds now, so a time written by a script while the clock
  // stood still is kept. A clock already running is not rebased.
  if (on && !state_->clock) set_clock(state_->host->token(kTokTimeOfDay));
  state_->clock = on;
}

bool Aircraft::clock_running() const { return state_->clock; }

}  // namespace host
