// The captain-flown takeoff and climb-out: the preparation on command 10, the clearance on 20,
// the roll callouts on the speed tokens, positive climb and the gear, the flaps on commands 30
// to 60, the clean-up, autopilot and heading select on the call switch, the packs after
// takeoff, after takeoff complete on 70; the flap-speed warning and the EPR target in every
// phase. The first officer's own takeoff runs in the middle of the same tick.
#include "flows/takeoff.h"

#include "flow.h"
#include "flows/acts.h"
#include "flows/counter_rows.h"
#include "flows/timed_flow.h"
#include "frame/remote.h"

namespace deckbar {
namespace {

using namespace acts;
using frame::Button;

constexpr int32_t kPhase = 5000;
constexpr int32_t kFoPhase = 60000;
constexpr uint32_t kGearUp = 0x1021F;
constexpr uint32_t kLightsOn = 0x100D7;
constexpr uint32_t kFlapsRetract = 0x100DF;  // the flap lever one position up
TakeoffState &T = S.takeoff;

// The phase's timed actions, by their places in its table (at the end, below their rows); the
// four flap follow-ups in the order of the flap commands.
enum Action {
  kPrepAction, kClearanceAction, kGearUpAction, kFlapFollowupAction,
  kCleanupAction = kFlapFollowupAction + int{kFlapCommandCount}, kAutopilotAction,
  kHeadingSelectAction, kPacksAction, kActionCount
};
const TimedFlow<kActionCount> &timed();
constexpr int flap_followup(int f) { return kFlapFollowupAction + f; }

constexpr char kPacksComplete[] = DECKBAR_VOICE "to\\packscomplete.wav";
constexpr char kAllSet[] = DECKBAR_VOICE "to\\allset.wav";
constexpr char kPass[] = DECKBAR_VOICE "foto\\pass.wav";
constexpr char kPowerSet[] = DECKBAR_VOICE "to\\powersetfo.wav";
constexpr char kEighty[] = DECKBAR_VOICE "to\\80fo.wav";
constexpr char kV1[] = DECKBAR_VOICE "to\\v1fo.wav";
constexpr char kRotate[] = DECKBAR_VOICE "to\\vrfo.wav";
constexpr char kPositiveClimb[] = DECKBAR_VOICE "to\\posclimbfo.wav";
constexpr char kClean[] = DECKBAR_VOICE "to\\cleanfo.wav";
constexpr char kAutopilot[] = DECKBAR_VOICE "to\\autopiloton.wav";
constexpr char kHeadingSelect[] = DECKBAR_VOICE "to\\hdgselca.wav";
constexpr char kPacksClimb[] = DECKBAR_VOICE "to\\packsclimb.wav";
constexpr char kAfterTakeoff[] = DECKBAR_VOICE "to\\atoca.wav";
constexpr char kFlapSpeed[] = DECKBAR_VOICE "misc\\flapspeed.wav";
constexpr char kMissAt[] = DECKBAR_VOICE "fo\\missat.wav";

// The flap commands of the climb-out: the captain's call on the dial.
struct FlapRow {
  int32_t command;
  bool needs_flaps20;  // only after a flaps 20 takeoff
  const char *voice;
};
constexpr FlapRow kFlapRows[kFlapCommandCount] = {
    {30, true, DECKBAR_VOICE "to\\flap10ca.wav"},
    {40, false, DECKBAR_VOICE "to\\flap5ca.wav"},
    {50, false, DECKBAR_VOICE "to\\flap1ca.wav"},
    {60, false, DECKBAR_VOICE "to\\flapupca.wav"},
};

constexpr Switch kTakeoffSwitch{&kTarvoxOverhead, {1269, 1600, 1136, 1200}, Button::Left};
constexpr Switch kTransponder{&kRadioPanel, {568, 782, 327, 760}, Button::Right};
constexpr Switch kPack1Off{&kTarvoxOverhead, {1177, 1600, 934, 1200}, Button::Left};
constexpr Switch kPack2Off{&kTarvoxOverhead, {1333, 1600, 934, 1200}, Button::Left};
constexpr Switch kPack3Off{&kTarvoxOverhead, {1490, 1600, 934, 1200}, Button::Left};
constexpr Switch kPack1On{&kTarvoxOverhead, {1177, 1600, 934, 1200}, Button::Right};
constexpr Switch kPack2On{&kTarvoxOverhead, {1333, 1600, 934, 1200}, Button::Right};
constexpr Switch kPack3On{&kTarvoxOverhead, {1490, 1600, 934, 1200}, Button::Right};
constexpr Switch kGearLever{&kGearPanel, {14, 57, 65, 115}, Button::Left};

bool in_phase() { return checklist == kPhase; }
bool commanded(int32_t command) { return in_phase() && S.command == command && mode != 0; }
bool quiet() { return frame::sound::busy() == 0; }
bool on_ground() { return tok60.value() == 1; }
bool packs_on() { return topacks == 0; }
bool packs_off() { return topacks == 1; }
bool flaps20() { return toflap == 0; }
bool flaps10() { return toflap == 1; }

// ---------------------------------------------------------------------------------------
// 1. Takeoff preparation (command 10).

void latch_reference() {
  frame::close_panel_window(kTarvoxOverhead.ident);
  T.ref_alt = tok74.whole();
}
void set_transponder() {
  for (int i = 0; i < 3; ++i) click<kTransponder>();
}
// With the packs on for takeoff the sequence stops short, its state left where it is.
void stop_prep() { T.prep.trigger = T.prep.counter = 0; }
void packs_done() {
  frame::close_panel_window(kTarvoxOverhead.ident);
  frame::send_tab_ctrl('H');
  stop_prep();
}

constexpr int32_t *kPrepState = &S.step[kTAT];
constexpr CounterRow kPrepRows[] = {
    {40, kPrepState, 1, nullptr, open<kTarvoxOverhead>, 2},
    {70, kPrepState, 2, nullptr, click<kTakeoffSwitch>, 3},
    {90, kPrepState, 3, nullptr, latch_reference, 4},
    {110, kPrepState, 4, nullptr, open<kRadioPanel>, 5},
    {130, kPrepState, 5, nullptr, set_transponder, 6},
    {160, kPrepState, 6, nullptr, close<kRadioPanel>, 7},
    {180, kPrepState, 7, packs_on, stop_prep, 8},
    {180, kPrepState, 7, packs_off, open<kTarvoxOverhead>, 8},
    {200, kPrepState, 8, nullptr, click<kPack1Off>, 9},
    {220, kPrepState, 9, nullptr, click<kPack2Off>, 10},
    {240, kPrepState, 10, nullptr, click<kPack3Off>, 11},
    {260, kPrepState, 11, nullptr, say<kPacksComplete>, 12},
    {280, kPrepState, 12, nullptr, packs_done, 13},
};

void preparation() {
  if (commanded(10) && S.step[kTAT] == 0 && (packs_on() || packs_off())) {
    T.readback_start = 1;
    S.step[kTAT] = 1;
    T.prep.start();
  }
  timed().tick(kPrepAction);
}

// ---------------------------------------------------------------------------------------
// 2. Takeoff clearance (command 20): the captain flies, or hands the takeoff over.

// After flaps 10 the dial goes one step on, so the captain's next step skips flaps 10.
void lights_then_end() {
  frame::key_event(kLightsOn);
  T.clearance_followup.end();
  S.step[kTAT] = 0;
}
void lights_skip_then_end() {
  frame::key_event(kLightsOn);
  frame::key_event(frame::event::kDialUp);
  T.clearance_followup.end();
  S.step[kTAT] = 0;
}
constexpr CounterRow kClearanceRows[] = {
    {30, nullptr, 0, flaps20, lights_then_end, 0},
    {30, nullptr, 0, flaps10, lights_skip_then_end, 0},
};

void clearance() {
  if (commanded(20) && T.clearance_done == 0) {
    if (fotakeoff == 0) {
      frame::sound::play(kAllSet);
      T.clearance_done = 1;
      T.clearance_followup.start();
    } else if (fotakeoff == 1) {
      frame::sound::play(kPass);
      T.clearance_done = 1;
      checklist = kFoPhase;
      T.fo.ref_alt = tok74.whole();
      T.fo.thrust.start();
    }
  }
  timed().tick(kClearanceAction);
}

// ---------------------------------------------------------------------------------------
// 3. The roll callouts, each once.

void roll_callouts() {
  if (!in_phase() || !on_ground()) return;
  const double speed = tok61.value();
  if (T.power_set_done == 0 && quiet()) {
    const bool by_n1 = epr == 0 && tok643.value() > takeoffpower - 1;
    const bool by_epr =
        epr == 1 && tok630.value() > static_cast<double>(T.epr_target) - 0.2;
    if (by_n1 || by_epr) {
      frame::sound::play(kPowerSet);
      T.power_set_done = 1;
    }
  }
  if (T.eighty_done == 0 && speed > 80 && quiet()) {
    frame::sound::play(kEighty);
    T.eighty_done = 1;
  }
  // The speeds are taken unsigned: a V1 below 5 knots or a negative VR is never reached.
  const uint32_t v1_call = static_cast<uint32_t>(v1 - 5);
  const uint32_t vr_call = static_cast<uint32_t>(vr.get());
  if (T.v1_done == 0 && speed > v1_call) {
    frame::sound::play(kV1);
    T.v1_done = 1;
  }
  if (T.rotate_done == 0 && speed > vr_call) {
    frame::sound::play(kRotate);
    T.rotate_done = 1;
  }
}

// ---------------------------------------------------------------------------------------
// 4. Positive climb, gear up.

void gear_up() {
  frame::key_event(kGearUp);
  T.gear_up.end();
}
constexpr CounterRow kGearUpRows[] = {{50, nullptr, 0, nullptr, gear_up, 0}};

void positive_climb() {
  if (in_phase() && T.posclimb_done == 0 && tok60.value() == 0 && tok614.value() > 20) {
    frame::sound::play(kPositiveClimb);
    T.posclimb_done = 1;
    T.gear_up.start();
  }
  timed().tick(kGearUpAction);
}

// ---------------------------------------------------------------------------------------
// 5. Flap retraction on the captain's commands; the lever follows 45 ticks later, whatever
// the phase by then.

template <int F>
void retract_one() {
  frame::key_event(kFlapsRetract);
  T.flap_followup[F].end();
}
template <int F>
constexpr CounterRow kRetractRows[1] = {{45, nullptr, 0, nullptr, retract_one<F>, 0}};
constexpr CounterRows kRetract[kFlapCommandCount] = {
    kRetractRows<kFlaps10>, kRetractRows<kFlaps5>, kRetractRows<kFlaps1>, kRetractRows<kFlapsUp>};

void flap_commands() {
  for (int f = 0; f < kFlapCommandCount; ++f) {
    const FlapRow &r = kFlapRows[f];
    if (commanded(r.command) && T.flap_done[f] == 0 && (!r.needs_flaps20 || flaps20()))
      command_flaps(static_cast<FlapCommand>(f), r.voice);
  }
  for (int f = 0; f < kFlapCommandCount; ++f) {
    timed().tick(flap_followup(f));
  }
}

// ---------------------------------------------------------------------------------------
// 6. Clean-up: the clean call, then the gear lever to off on the gear panel.

void say_clean() {
  frame::sound::play(kClean);
  T.clean_done = 1;
}
bool clean_not_said() { return T.clean_done == 0; }
void gear_lever_off_done() {
  frame::close_panel_window(kGearPanel.ident);
  T.cleanup.end();
}

constexpr int32_t *kGearLeverState = &S.takeoff.gear_lever;
constexpr CounterRow kCleanupRows[] = {
    {290, nullptr, 0, clean_not_said, say_clean, 0},
    {320, kGearLeverState, 0, nullptr, open<kGearPanel>, 1},
    {340, kGearLeverState, 1, nullptr, click<kGearLever>, 2},
    {360, kGearLeverState, 2, nullptr, gear_lever_off_done, 0},
};

void cleanup() {
  if (in_phase() && T.cleanup_started == 0 && tok328.value() == 0 && tok60.value() == 0) {
    T.cleanup_started = 1;
    T.cleanup.start();
  }
  timed().tick(kCleanupAction);
}

// ---------------------------------------------------------------------------------------
// 7. Autopilot above 900 feet and heading select below 800, on the captain's call switch.

bool call_switch() { return tok881.value() == 1; }

void engage_autopilot() {
  frame::send_tab_ctrl('D');
  T.autopilot.end();
  frame::key_event(frame::event::kCallAnswered);
}
void engage_heading_select() {
  frame::send_tab_ctrl('G');
  T.hdgsel.end();
  frame::key_event(frame::event::kCallAnswered);
}
constexpr CounterRow kAutopilotRows[] = {{40, nullptr, 0, nullptr, engage_autopilot, 0}};
constexpr CounterRow kHeadingSelectRows[] = {{30, nullptr, 0, nullptr, engage_heading_select, 0}};

void autopilot() {
  if (in_phase() && mode != 0 && call_switch() && T.autopilot_done == 0 &&
      tok74.value() > T.ref_alt + 900) {
    frame::sound::play(kAutopilot);
    T.autopilot_done = 1;
    T.autopilot.start();
  }
  timed().tick(kAutopilotAction);
}

void heading_select() {
  if (in_phase() && mode != 0 && call_switch() && T.hdgsel_done == 0 &&
      tok74.value() < T.ref_alt + 800) {
    frame::sound::play(kHeadingSelect);
    T.hdgsel_done = 1;
    T.hdgsel.start();
  }
  timed().tick(kHeadingSelectAction);
}

// ---------------------------------------------------------------------------------------
// 8. Packs back on after a packs-off takeoff, 1500 feet up.

void packs_on_done() {
  frame::close_panel_window(kTarvoxOverhead.ident);
  T.packs.end();
}
constexpr int32_t *kPacksState = &S.takeoff.packs.state;
constexpr CounterRow kPacksRows[] = {
    {20, kPacksState, 0, nullptr, open<kTarvoxOverhead>, 1},
    {40, kPacksState, 1, nullptr, click<kPack1On>, 2},
    {200, kPacksState, 2, nullptr, click<kPack2On>, 3},
    {220, kPacksState, 3, nullptr, click<kPack3On>, 4},
    {250, kPacksState, 4, nullptr, say<kPacksClimb>, 5},
    {270, kPacksState, 5, nullptr, packs_on_done, 0},
};

void packs_after_takeoff() {
  if (in_phase() && mode != 0 && packs_off() && T.packs_started == 0 &&
      tok74.value() > T.ref_alt + 1500) {
    T.packs_started = 1;
    T.packs.start();
  }
  timed().tick(kPacksAction);
}

// ---------------------------------------------------------------------------------------
// 9. After takeoff complete (command 70). The one-time calls keep their flags: a second
// takeoff this load has the roll callouts and the gear lever again, not the rest.

void after_takeoff() {
  if (!commanded(70)) return;
  frame::sound::play(kAfterTakeoff);
  S.command = 0;
  S.step[kTAT] = 0;
  T.eighty_done = T.v1_done = T.rotate_done = T.posclimb_done = 0;
  T.cleanup_started = 0;
  S.active[kTAT] = 0;
  checklist = 0;
  S.dial_reset = 1;
}

// ---------------------------------------------------------------------------------------
// 10. Flap-speed warning, in every phase: called again every 141 ticks while it lasts.

struct FlapLimit {
  int32_t detent;  // token 328 truncated
  int32_t knots;   // the warning above this airspeed
};
constexpr FlapLimit kFlapLimits[] = {
    {2730, 280}, {5461, 260}, {8192, 240}, {10922, 230}, {13653, 205}, {16384, 180},
};
static_assert([] {
  for (int i = 1; i < frame::count(kFlapLimits); ++i)
    if (kFlapLimits[i].detent <= kFlapLimits[i - 1].detent) return false;
  return true;
}(), "flap limits in order of their detents");

void flap_speed_warning() {
  T.flap_detent = tok328.whole();
  if (T.flapspeed_warning == 0) {
    for (const FlapLimit &l : kFlapLimits) {
      if (T.flap_detent < l.detent) break;  // nor any row after it: they are in order of detent
      if (T.flap_detent == l.detent && tok61.value() > l.knots) {
        frame::sound::play(kFlapSpeed);
        T.flapspeed_warning = 1;
        break;
      }
    }
  }
  if (T.flapspeed_warning == 1 && ++T.flapspeed_counter > 140) {
    T.flapspeed_warning = 0;
    T.flapspeed_counter = 0;
  }
}

// ---------------------------------------------------------------------------------------
// 11. Ten thousand feet above the field, on command 60.

void high_altitude_call() {
  if (tok74.value() > T.ref_alt + 11000 && T.missat_done == 0 && in_phase() &&
      S.command == 60) {
    frame::sound::play(kMissAt);
    T.missat_done = 1;
  }
}

// ---------------------------------------------------------------------------------------
// 12. The EPR target for the next tick's power-set call.

void epr_target() {
  if (epr == 1) T.epr_base = static_cast<float>(takeoffpower.get()) / 100.0f;
  T.epr_target = T.epr_base + 1.0f;
}

}  // namespace

void command_flaps(FlapCommand f, const char *voice) {
  frame::sound::play(voice);
  T.flap_done[f] = 1;
  T.flap_followup[f].start();
}

namespace {
// Rules 1 to 10 do nothing on a tick that starts with the phase not running and every timed
// action at rest: each of them tests the phase first or finds its action at rest, and as none
// of them acts, nothing can start the phase before the last of them has run.
constexpr TimedFlow<kActionCount> kTimed{
    in_phase,
    {
        {kPrepAction, S.takeoff.prep, kPrepRows},
        {kClearanceAction, S.takeoff.clearance_followup, kClearanceRows},
        {kGearUpAction, S.takeoff.gear_up, kGearUpRows},
        {flap_followup(kFlaps10), S.takeoff.flap_followup[kFlaps10], kRetract[kFlaps10]},
        {flap_followup(kFlaps5), S.takeoff.flap_followup[kFlaps5], kRetract[kFlaps5]},
        {flap_followup(kFlaps1), S.takeoff.flap_followup[kFlaps1], kRetract[kFlaps1]},
        {flap_followup(kFlapsUp), S.takeoff.flap_followup[kFlapsUp], kRetract[kFlapsUp]},
        {kCleanupAction, S.takeoff.cleanup, kCleanupRows},
        {kAutopilotAction, S.takeoff.autopilot, kAutopilotRows},
        {kHeadingSelectAction, S.takeoff.hdgsel, kHeadingSelectRows},
        {kPacksAction, S.takeoff.packs, kPacksRows},
    }};
static_assert(kFlapCommandCount == 4);
const TimedFlow<kActionCount> &timed() { return kTimed; }

// Out of line, so that a tick at rest costs only the test.
__attribute__((noinline)) void phase_rules() {
  preparation();
  clearance();
  roll_callouts();
  positive_climb();
  flap_commands();
  cleanup();
  autopilot();
  after_takeoff();
  heading_select();
  packs_after_takeoff();
}
}  // namespace

void takeoff_rules() {
  if (!kTimed.at_rest()) phase_rules();
  fo_takeoff_rules();
  flap_speed_warning();
  high_altitude_call();
  epr_target();
}

}  // namespace deckbar
