// The duty element: the first officer's own calls and settings, run in every phase of the bar
// in this order within the tick.
#include "flows/duties.h"

#include "flow.h"
#include "frame/crew_names.h"
#include "frame/sound.h"

namespace deckbar {
namespace {

DutiesState &D() { return S.duties; }
bool sound_idle() { return frame::sound::busy() == 0; }

void open_cabin() {
  intercom = 4;
  frame::open_panel_window(46000);
}
void cabin_secure() { frame::sound::play(DECKBAR_VOICE "fo\\cabinsecure.wav"); }
void close_cabin() {
  frame::close_panel_window(46000);
  intercom = 0;
}
constexpr frame::Step kTaxiCabin[] = {
    {0, 1900, open_cabin, 1},
    {1, 1920, cabin_secure, 2},
    {2, 1940, close_cabin, frame::kEnd},
};

// A speed above the row's limit is called; turning, the limit is lower, and in the heat it is
// lower still. The rows are tried in order.
struct TaxiLimit {
  int turning;      // 1: turning, 0: straight on
  int hot;          // 1: the outside temperature above 30, 0: below 31, -1: any
  int32_t knots;
};
constexpr TaxiLimit kTaxiLimits[] = {
    {0, 1, 20},
    {0, 0, 25},
    {1, -1, 15},
};

}  // namespace

void duties_rules() {
  taxi_out_cabin_duty();
  climb_duties();
  descent_duties();
  sound_watchdog();
  taxi_speed_warning();
  efis_duty();
  cabin_call_duty();
  arrival_announcement();
}

// Once the before-taxi checklist stands at its last item on the ground in the climb stage, the
// first officer calls the cabin after some 105 s of taxiing; the clock stops while the
// aircraft stands.
void taxi_out_cabin_duty() {
  DutiesState &d = D();
  if (d.taxi_cabin_started == 0 && S.step[kBTX] == 5 && tok60.value() == 1 &&
      mode == crew::stage::kClimb) {
    d.taxi_cabin_started = 1;
    d.taxi_cabin.start();
  }
  if (tok832.value() > 0.5) frame::tick(d.taxi_cabin, kTaxiCabin);
}

// A sound status that stays busy for more than 200 ticks in a row is forced back to idle, so
// the calls that wait for silence go on.
void sound_watchdog() {
  DutiesState &d = D();
  if (frame::sound::busy() != 0) {
    d.watchdog_flag = 1;
    ++d.watchdog_counter;
    if (d.watchdog_counter > 200) {
      frame::sound::set_status_zero();
      d.watchdog_flag = d.watchdog_counter = 0;
    }
  } else {
    d.watchdog_flag = d.watchdog_counter = 0;
  }
}

// Taxiing too fast, out or in; a continuing excess is called again about every 600 ticks.
void taxi_speed_warning() {
  DutiesState &d = D();
  if (S.taxi_out == 1 && d.taxi_warned == 0 && sound_idle()) {
    const int32_t knots = static_cast<int32_t>(tok832.value() * 1.94);
    const double turn = tok69.value(), oat = tok341.value();
    const int turning = turn < -119 || turn > 119 ? 1 : 0;
    for (const TaxiLimit &row : kTaxiLimits) {
      if (row.turning != turning) continue;
      if (row.hot == 1 && !(oat > 30)) continue;
      if (row.hot == 0 && !(oat < 31)) continue;
      if (knots > row.knots) {
        frame::sound::play(DECKBAR_VOICE "misc\\taxispeed.wav");
        d.taxi_warned = 1;
        break;
      }
    }
  }
  if (d.taxi_warned == 1) {
    ++d.taxi_warn_counter;
    if (d.taxi_warn_counter > 600) d.taxi_warned = d.taxi_warn_counter = 0;
  }
}

}  // namespace deckbar
