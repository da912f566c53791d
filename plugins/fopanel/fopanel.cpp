// The captain's orders to the first officer in flight. A click plays the first officer's reply
// at once; the order itself is carried out over the next ticks by the sequences of orders.h:
// switches clicked in the aircraft's panel windows, a key event or a key combination. The
// anti-ice sequences follow `naiflight` and `waiflight` whoever changes them, so this panel also
// carries out anti-ice orders given elsewhere.
#include <stdio.h>

#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/sound.h"
#include "orders.h"

namespace {

using frame::ElementHeader;
using fopanel::Action;
using fopanel::Row;
using fopanel::Seq;

constexpr int32_t kWindow = 45000;
// Windows the sequences open and close by number; the clicks in between find the same windows by
// title.
constexpr int32_t kOverhead = 24, kTarvoxOverhead = 23500, kRadioPanel = 31500, kEfis = 47000;

struct State {
  int32_t ignition, control, turbulence;  // orders in force
  fopanel::Sequences seq;
  int32_t engine_cycle, wing_cycle, control_cycle, turb_cycle;  // 0 idle, 1 on, 2 off
  // The first two are set by a click on the engine anti-ice spot; first_off_done goes from 0 to 2
  // and only a reset brings it back.
  int32_t eai_used, eai_click_pending, first_off_done;
  // Set once `nai` has been copied to `naiflight`, so that a later switch-off is not overwritten
  // on the next tick.
  int32_t nai_adopted;
};
State S;

frame::CrewVar naiflight = frame::crew_var(crew::naiflight);
frame::CrewVar waiflight = frame::crew_var(crew::waiflight);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar sick = frame::crew_var(crew::sick);
frame::CrewVar nai = frame::crew_var(crew::nai);
// A variable defined above has to be listed here too, since the plugin record receives only this
// table.
frame::CrewVar *const kCrew[] = {&naiflight, &waiflight, &lightson, &sick, &nai};

frame::Token chance = frame::token(5);
frame::Token on_ground = frame::token(60);
frame::Token token_368 = frame::token(368);
frame::Token *const kTokens[] = {&chance, &on_ground, &token_368};

// These helpers fill Action by position, so their order of values must follow its fields; slots
// that a kind of action does not use stay zero or null.
constexpr Action open(int32_t ident) { return {Action::kOpen, ident, nullptr, {}, {}, 0, 0, 0}; }
constexpr Action close(int32_t ident) { return {Action::kClose, ident, nullptr, {}, {}, 0, 0, 0}; }
constexpr Action click(const char *title, frame::RelPoint at,
                       frame::Button button = frame::Button::Left, int32_t times = 1) {
  return {Action::kClick, 0, title, at, button, times, 0, 0};
}
constexpr Action key(uint32_t event) { return {Action::kKey, 0, nullptr, {}, {}, 0, event, 0}; }
constexpr Action keys(char letter) { return {Action::kKeys, 0, nullptr, {}, {}, 0, 0, letter}; }
// Does nothing to the aircraft, but gives a row that only waits and then runs its callback.
constexpr Action nothing() { return {Action::kNothing, 0, nullptr, {}, {}, 0, 0, 0}; }

// Each title has to go with the window number used in the same sequence, such as kOverheadTitle
// with kOverhead.
constexpr const char *kOverheadTitle = "Overhead";
constexpr const char *kTarvoxOverheadTitle = "Tarvox Overhead";
constexpr const char *kRadioTitle = "Tarvox Radio Panel";
constexpr const char *kEfisTitle = "Tarvox FO EFIS";

// The four engine anti-ice switches and the wing anti-ice switch on the Tarvox overhead.
constexpr Action kEngine1 = click(kTarvoxOverheadTitle, {556, 1600, 1031, 1200});
constexpr Action kEngine2 = click(kTarvoxOverheadTitle, {611, 1600, 1011, 1200});
constexpr Action kEngine3 = click(kTarvoxOverheadTitle, {666, 1600, 1011, 1200});
constexpr Action kEngine4 = click(kTarvoxOverheadTitle, {722, 1600, 1031, 1200});
constexpr Action kWing = click(kTarvoxOverheadTitle, {642, 1600, 1055, 1200});
// Shared by both turbulence sequences: two right clicks carry out the order, one left click takes
// it back.
constexpr frame::RelPoint kTurbSwitch = {216, 782, 529, 760};

// Runs from the last row of the engine off-sequence. Back at cycle 0, the next `naiflight` of 1
// can start the on-sequence again.
void engine_off_done() { S.engine_cycle = S.eai_click_pending = 0; }
void wing_off_done() { S.wing_cycle = 0; }
// Cycle 0 lets control be passed again.
void take_done() { S.control_cycle = 0; }
void turb_off_done() { S.turb_cycle = 0; }

using fopanel::kEngineOff;
using fopanel::kEngineOn;
using fopanel::kWingOff;
using fopanel::kWingOn;

// Each order has a list of its sequences and a table of their rows, and run() takes the two
// together; a new sequence must appear in both.
constexpr Seq kGearCount[] = {fopanel::kGearDown};
constexpr Row kGear[] = {
    {fopanel::kGearDown, 70, 0, key(0x10220), true, nullptr},
};

constexpr Seq kIgnitionCount[] = {fopanel::kIgnition};
// The same click serves both directions, so the sequence does not depend on S.ignition, which only
// picks the reply and the light.
constexpr Row kIgnition[] = {
    {fopanel::kIgnition, 40, 0, open(kOverhead), false, nullptr},
    {fopanel::kIgnition, 60, 1, click(kOverheadTitle, {629, 1600, 688, 1200}), false, nullptr},
    {fopanel::kIgnition, 80, 2, close(kOverhead), true, nullptr},
};

constexpr Seq kAntiIceOnCount[] = {kEngineOn, kWingOn};
// Rows of two sequences share the table, each with its own steps from 0. Ticks rise within a
// sequence but not down the table: the wing's row at 60 stands below the engine's at 85. No
// callback is given, so the cycle stays at 1 until the order is withdrawn.
constexpr Row kAntiIceOn[] = {
    {kEngineOn, 30, 0, open(kTarvoxOverhead), false, nullptr},
    {kWingOn, 30, 0, open(kTarvoxOverhead), false, nullptr},
    {kEngineOn, 40, 1, kEngine1, false, nullptr},
    {kWingOn, 50, 1, kWing, false, nullptr},
    {kEngineOn, 55, 2, kEngine2, false, nullptr},
    {kEngineOn, 70, 3, kEngine3, false, nullptr},
    {kEngineOn, 85, 4, kEngine4, false, nullptr},
    {kWingOn, 60, 2, close(kTarvoxOverhead), true, nullptr},
    {kEngineOn, 100, 5, close(kTarvoxOverhead), true, nullptr},
};

constexpr Seq kAntiIceOffCount[] = {kEngineOff, kWingOff};
// Unlike the on-sequences, the closing rows carry callbacks that return the cycle to 0; without
// them anti-ice could be switched on only once.
constexpr Row kAntiIceOff[] = {
    {kEngineOff, 30, 0, open(kTarvoxOverhead), false, nullptr},
    {kWingOff, 30, 0, open(kTarvoxOverhead), false, nullptr},
    {kEngineOff, 40, 1, kEngine1, false, nullptr},
    {kWingOff, 40, 1, kWing, false, nullptr},
    {kEngineOff, 55, 2, kEngine2, false, nullptr},
    {kEngineOff, 70, 3, kEngine3, false, nullptr},
    {kEngineOff, 85, 4, kEngine4, false, nullptr},
    {kEngineOff, 100, 5, close(kTarvoxOverhead), true, engine_off_done},
    {kWingOff, 60, 2, close(kTarvoxOverhead), true, wing_off_done},
};

// Passing control: the pass sequence's end leaves the cycle at 1 until control is taken back.
constexpr Seq kPassCount[] = {fopanel::kPass};
constexpr Row kPass[] = {
    {fopanel::kPass, 60, 0, keys('D'), false, nullptr},
    {fopanel::kPass, 90, 1, keys('M'), true, nullptr},
};
constexpr Seq kTakeCount[] = {fopanel::kTake};
// Taking control back sends no keys. The sequence only holds the cycle at 2 for its 60 ticks, so a
// new pass cannot start before then.
constexpr Row kTake[] = {
    {fopanel::kTake, 60, 0, nothing(), true, take_done},
};

constexpr Seq kTurbOnCount[] = {fopanel::kTurbOn};
constexpr Row kTurbOn[] = {
    {fopanel::kTurbOn, 40, 0, open(kRadioPanel), false, nullptr},
    {fopanel::kTurbOn, 60, 1, click(kRadioTitle, kTurbSwitch, frame::Button::Right, 2), false,
     nullptr},
    {fopanel::kTurbOn, 80, 2, close(kRadioPanel), true, nullptr},
};
constexpr Seq kTurbOffCount[] = {fopanel::kTurbOff};
// Same window and timing as the on-sequence; the last row frees the cycle for the next order.
constexpr Row kTurbOff[] = {
    {fopanel::kTurbOff, 40, 0, open(kRadioPanel), false, nullptr},
    {fopanel::kTurbOff, 60, 1, click(kRadioTitle, kTurbSwitch), false, nullptr},
    {fopanel::kTurbOff, 80, 2, close(kRadioPanel), true, turb_off_done},
};

constexpr Seq kRawDataCount[] = {fopanel::kRawData};
// Keeps no cycle and no order in force: each click on the spot starts the sequence anew.
constexpr Row kRawData[] = {
    {fopanel::kRawData, 50, 0, open(kEfis), false, nullptr},
    {fopanel::kRawData, 70, 1, click(kEfisTitle, {101, 320, 123, 236}), false, nullptr},
    {fopanel::kRawData, 90, 2, close(kEfis), true, nullptr},
};

// The window damage checklist gives the crew a good while before the first officer acts.
constexpr Seq kWindowDamageCount[] = {fopanel::kWindowDamage};
// The first step waits for 1040 ticks against 40 for the ignition order; after that the steps
// follow at the usual 20.
constexpr Row kWindowDamage[] = {
    {fopanel::kWindowDamage, 1040, 0, open(kTarvoxOverhead), false, nullptr},
    {fopanel::kWindowDamage, 1060, 1, click(kTarvoxOverheadTitle, {871, 1600, 1007, 1200}), false,
     nullptr},
    {fopanel::kWindowDamage, 1080, 2, close(kTarvoxOverhead), true, nullptr},
};

void start(Seq s) { fopanel::start(S.seq, s); }

// Compares the two crew variables with the cycles and starts a sequence only on a change. For the
// wing: `waiflight` 1 at cycle 0 starts the on-sequence and sets 1; `waiflight` 0 then starts the
// off-sequence and sets 2; its end sets 0. An order given again during cycle 2 waits for that end.
void anti_ice() {
  // The engine sequence also needs one earlier click on this panel. A `naiflight` of 1 adopted
  // from `nai` therefore lights the icon without touching the switches.
  if (naiflight == 1 && S.engine_cycle == 0 && S.eai_used == 1) {
    start(kEngineOn);
    S.engine_cycle = 1;
  }
  if (waiflight == 1 && S.wing_cycle == 0) {
    start(kWingOn);
    S.wing_cycle = 1;
  }
  fopanel::run(S.seq, kAntiIceOnCount, kAntiIceOn);
  // Example: `nai` was adopted, so `naiflight` is 1 and the cycle 0. The first click sets
  // `naiflight` to 0; the cycle test fails, but the pending click starts the off-sequence.
  if (naiflight == 0) {
    if (S.engine_cycle == 1) {
      start(kEngineOff);
      S.engine_cycle = 2;
    }
    // The first EAI click may switch off an anti-ice that no on-sequence switched on (`nai`
    // adopted at load): the off-sequence runs all the same, once.
    if (naiflight == 0 && S.eai_click_pending == 1 && S.first_off_done == 0) {
      start(kEngineOff);
      S.first_off_done = 2;
    }
  }
  // The wing has no such first-click case: with the cycle at 0, a `waiflight` of 0 starts nothing.
  if (waiflight == 0 && S.wing_cycle == 1) {
    start(kWingOff);
    S.wing_cycle = 2;
  }
  fopanel::run(S.seq, kAntiIceOffCount, kAntiIceOff);
}

// Same cycle as the wing's, driven by S.control. Two clicks between two ticks cancel out, since
// only the value found here counts.
void control() {
  if (S.control == 1 && S.control_cycle == 0) {
    start(fopanel::kPass);
    S.control_cycle = 1;
  }
  fopanel::run(S.seq, kPassCount, kPass);
  // Tested after the pass sequence has run, and only at cycle 1, so taking back always follows a
  // pass that was started.
  if (S.control == 0 && S.control_cycle == 1) {
    start(fopanel::kTake);
    S.control_cycle = 2;
  }
  fopanel::run(S.seq, kTakeCount, kTake);
}

// Works as control() does, but both directions click a switch in the radio panel.
void turbulence() {
  if (S.turbulence == 1 && S.turb_cycle == 0) {
    start(fopanel::kTurbOn);
    S.turb_cycle = 1;
  }
  fopanel::run(S.seq, kTurbOnCount, kTurbOn);
  if (S.turbulence == 0 && S.turb_cycle == 1) {
    start(fopanel::kTurbOff);
    S.turb_cycle = 2;
  }
  fopanel::run(S.seq, kTurbOffCount, kTurbOff);
}

// Runs each tick. Clicks only set orders or start sequences; the rows are worked off here.
void update() {
  fopanel::run(S.seq, kGearCount, kGear);
  fopanel::run(S.seq, kIgnitionCount, kIgnition);
  anti_ice();
  control();
  turbulence();
  fopanel::run(S.seq, kRawDataCount, kRawData);
  fopanel::run(S.seq, kWindowDamageCount, kWindowDamage);
  // Comes after anti_ice(), so the adopted value is first seen there on the next tick. It waits
  // for `nai` to become 1, whenever that happens.
  if (nai == 1 && S.nai_adopted == 0) {
    naiflight = 1;
    S.nai_adopted = 1;
  }
}

// Also clears nai_adopted and eai_used, so `nai` can be adopted again afterwards; the crew
// variables keep their values.
void reset() { S = State{}; }

// The first officer's replies lie in the focom folder.
void say(const char *file) {
  // The folder takes 23 characters, which leaves 40 for the file name and one for the terminator;
  // snprintf would cut a longer name short.
  char path[64];
  snprintf(path, sizeof path, "sound\\tarvox\\747\\focom\\%s", file);
  frame::sound::play(path);
}

int32_t GAUGE_CALL gear_down(gauge::Point *, uint32_t) {
  say("geardown.wav");
  start(fopanel::kGearDown);
  return 0;
}

int32_t GAUGE_CALL ignition(gauge::Point *, uint32_t) {
  // Flipped before the reply is chosen, so the test below reads the new order; pass_control and
  // turbulence_order choose the reply first and test the old one.
  S.ignition = S.ignition == 0 ? 1 : 0;
  say(S.ignition == 1 ? "cont.wav" : "contnormal.wav");
  start(fopanel::kIgnition);
  return 0;
}

int32_t GAUGE_CALL engine_anti_ice(gauge::Point *, uint32_t) {
  S.eai_used = 1;
  S.eai_click_pending = 1;
  // Any value other than 0 counts as on here and is set to 0, while the light needs exactly 1.
  bool off = naiflight == 0;
  say(off ? "eaion.wav" : "eaioff.wav");
  naiflight = off ? 1 : 0;
  return 0;
}

int32_t GAUGE_CALL wing_anti_ice(gauge::Point *, uint32_t) {
  bool off = waiflight == 0;
  say(off ? "waion.wav" : "waioff.wav");
  // Setting the variable is the whole order; anti_ice() notices the change on the next tick.
  waiflight = off ? 1 : 0;
  return 0;
}

// Only answers; no sequence is started and no state changes.
int32_t GAUGE_CALL weather_radar(gauge::Point *, uint32_t) {
  say("wxcb.wav");
  return 0;
}

int32_t GAUGE_CALL pass_control(gauge::Point *, uint32_t) {
  say(S.control == 0 ? "passcontrol.wav" : "takecontrol.wav");
  S.control = S.control == 0 ? 1 : 0;
  return 0;
}

int32_t GAUGE_CALL turbulence_order(gauge::Point *, uint32_t) {
  say(S.turbulence == 0 ? "turbon.wav" : "turboff.wav");
  S.turbulence = S.turbulence == 0 ? 1 : 0;
  return 0;
}

int32_t GAUGE_CALL raw_data(gauge::Point *, uint32_t) {
  say("rawdata.wav");
  start(fopanel::kRawData);
  return 0;
}

// The first officer's answer about a sick passenger, one of two by chance when the cabin has
// reported one.
int32_t GAUGE_CALL sick_passenger(gauge::Point *, uint32_t) {
  // Read once so that both tests see the same number: 29 plays spd0, 30 plays spd1. If `sick` is
  // neither 0 nor 1, nothing plays.
  int32_t v = chance.whole();
  if (v < 30 && sick == 1) frame::sound::play("sound\\tarvox\\747\\sit\\spd0.wav");
  if (v > 29 && sick == 1) frame::sound::play("sound\\tarvox\\747\\sit\\spd1.wav");
  if (sick == 0) frame::sound::play("sound\\tarvox\\747\\sit\\nosick.wav");
  return 0;
}

int32_t GAUGE_CALL window_damaged(gauge::Point *, uint32_t) {
  frame::sound::play("sound\\tarvox\\747\\emerg\\bstrike.wav");
  start(fopanel::kWindowDamage);
  return 0;
}

// Shows the order, not the switches: it changes with the click, while the first switch is clicked
// only at tick 40 of the sequence.
double GAUGE_CALL eai_light(ElementHeader *e) {
  frame::set_lit(e, true);
  return naiflight == 1 ? 1 : 0;
}
double GAUGE_CALL wai_light(ElementHeader *e) {
  frame::set_lit(e, true);
  return waiflight == 1 ? 1 : 0;
}
double GAUGE_CALL control_light(ElementHeader *e) {
  frame::set_lit(e, true);
  return S.control == 1 ? 1 : 0;
}
double GAUGE_CALL turb_light(ElementHeader *e) {
  frame::set_lit(e, true);
  return S.turbulence == 1 ? 1 : 0;
}
// The CONT light alone is dimmed with the cockpit's light.
double GAUGE_CALL cont_light(ElementHeader *) { return S.ignition == 1 ? 1 : 0; }

// Each icon lies inside the spot of its order, such as 148, 51 within the engine anti-ice spot
// that starts at 135, 37; move the two together.
const frame::ElementSpec kChain[] = {
    frame::background(5632),
    frame::overlay(5888),
    frame::icon(6400, 148, 51, eai_light),
    frame::icon(6144, 204, 51, wai_light),
    frame::icon(8448, 95, 113, control_light),
    frame::icon(8192, 149, 113, turb_light),
    frame::icon(8704, 39, 51, cont_light),
};

const frame::SpotSpec kSpots[] = {
    {269, 8, 29, 21, gauge::kLeftPress, frame::close_window<kWindow>},
    {79, 37, 36, 34, gauge::kLeftPress, gear_down},
    {25, 37, 34, 33, gauge::kLeftPress, ignition},
    {135, 37, 34, 32, gauge::kLeftPress, engine_anti_ice},
    {191, 37, 34, 34, gauge::kLeftPress, wing_anti_ice},
    {25, 100, 36, 31, gauge::kLeftPress, weather_radar},
    {81, 101, 33, 30, gauge::kLeftPress, pass_control},
    {134, 98, 35, 33, gauge::kLeftPress, turbulence_order},
    {244, 97, 37, 35, gauge::kLeftPress, raw_data},
    {189, 97, 38, 34, gauge::kLeftPress, sick_passenger},
    {35, 182, 35, 32, gauge::kLeftPress, window_damaged},
};

// Filled by position, each table followed by its count. `lightson` is handed over by address,
// besides its entry in kCrew.
const frame::Plugin kPlugin = {
    "fopanel", kChain, frame::count(kChain), kSpots,   frame::count(kSpots),
    kCrew,     frame::count(kCrew), kTokens, frame::count(kTokens), &lightson,
    nullptr,   update, reset,
};

}  // namespace

// Stands outside the unnamed namespace, whose contents are local to this file, and passes the
// plugin record on.
TARVOX_PLUGIN(kPlugin)
