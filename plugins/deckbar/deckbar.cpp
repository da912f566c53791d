// The captain's control bar: a strip of labelled buttons from which the captain runs the
// flight. Its phase buttons set `checklist`, the command dial (token 615) gives the commands,
// and the flows of the first officer live in the callbacks of hidden string elements.
#include "elements.h"
#include "flow.h"
#include "frame/module.h"
#include "frame/sound.h"
#include "vars.h"

namespace deckbar {

State S;

namespace {

constexpr uint32_t kBlue = 0x00FF8000;

// In drawing order.
const frame::ElementSpec kChain[] = {
    frame::background(0x2400),
    frame::overlay(0x2700),
    frame::icon(0x3700, 158, 3, phase_lamp<kPF>),
    frame::logic(112, 35, 743, logic_element<preflight_rules>),
    frame::logic(10, 15, 845, command_dial),
    frame::icon(0x2200, 235, 3, phase_lamp<kBS>),
    frame::logic(196, 35, 659, logic_element<before_start_rules>),
    frame::icon(0x2800, 357, 3, phase_lamp<kBTX>),
    frame::logic(247, 33, 608, logic_element<before_taxi_rules>),
    frame::icon(0x3100, 395, 3, phase_lamp<kBTO>),
    frame::logic(298, 32, 557, logic_element<before_takeoff_rules>),
    frame::logic(72, 6, 783, logic_element<duties_rules>),
    frame::icon(0x1600, 439, 3, phase_lamp<kTAT>),
    frame::logic(307, 9, 548, logic_element<takeoff_rules>),
    frame::logic(20, 32, 835, logic_element<engine_start_rules>),
    frame::icon(0x1700, 315, 3, phase_lamp<kES>),
    frame::text(835, 21, 20, 20, wait_indicator, "Quartz", 400, frame::kRed),
    frame::icon(0x1800, 555, 3, phase_lamp<kDS>),
    frame::logic(516, 27, 339, logic_element<descent_rules>),
    frame::logic(573, 30, 282, logic_element<approach_rules>),
    frame::icon(0x3000, 597, 3, phase_lamp<kAPP>),
    frame::icon(0x2000, 637, 3, phase_lamp<kLDG>),
    frame::logic(628, 28, 227, logic_element<landing_rules>),
    frame::logic(687, 26, 168, logic_element<shutdown_rules>),
    frame::icon(0x3300, 678, 3, phase_lamp<kSH>),
    frame::text(2, 25, 853, 20, go_around_indicator, "Quartz", 400, kBlue),
    frame::logic(759, 7, 96, logic_element<missed_approach_rules>),
    frame::logic(8, 6, 847, trim_value, 783),
    frame::icon(0x3200, 2, 3, pin_lamp),
    frame::logic(226, 5, 629, logic_element<readback_rules>),
    frame::logic(145, 10, 710, logic_element<trim_setter_rules>),
    frame::icon(0x2500, 836, 2, lights_lamp),
};
static_assert(frame::count(kChain) == 32);

constexpr uint32_t kPress = gauge::kLeftPress;

// In list order.
const frame::SpotSpec kSpots[] = {
    {26, 6, 28, 28, kPress, flight_plan_button},        // FP
    {64, 6, 26, 27, kPress, window_button<25000>},      // O2
    {148, 6, 25, 26, kPress, phase_button<kPF>},        // PF
    {227, 6, 24, 25, kPress, phase_button<kBS>},        // BS
    {347, 7, 25, 23, kPress, phase_button<kBTX>},       // BTX
    {387, 5, 24, 25, kPress, phase_button<kBTO>},       // BTO
    {428, 9, 26, 22, kPress, phase_button<kTAT>},       // T/AT
    {265, 4, 26, 26, kPress, window_button<36000>},     // PB
    {306, 6, 27, 25, kPress, phase_button<kES>},        // ES
    {185, 6, 27, 23, kPress, window_button<38000>},     // DB
    {466, 7, 25, 23, kPress, window_button<40000>},     // CB
    {505, 6, 25, 25, kPress, window_button<41000>},     // AB
    {548, 8, 24, 21, kPress, phase_button<kDS>},        // DS
    {590, 7, 22, 22, kPress, phase_button<kAPP>},       // APP
    {628, 5, 27, 25, kPress, phase_button<kLDG>},       // LDG
    {719, 5, 27, 26, kPress, window_button<45000>},     // FO
    {806, 8, 23, 23, kPress, announcements_button},     // PA
    {670, 8, 22, 22, kPress, phase_button<kSH>},        // SH
    {760, 6, 27, 25, kPress, window_button<53000>},     // FA
    {1, 0, 16, 21, kPress, pin_switch},                 // left end
    {108, 8, 25, 21, kPress, pm_switch},                // PM
    {833, 5, 16, 19, kPress, lights_switch},            // right end
};
static_assert(frame::count(kSpots) == 22);

// The one-time reset at the first drawing: every cell of the bar, and the bar starts unlit
// with the oxygen test not done. `checklist` and `mode` are left as they are.
void reset() {
  S = State{};
  frame::sound::set_busy(0);
  tp = 0;
  oxygentested = 0;
  lightson = 0;
}

const frame::Plugin kPlugin = {
    "deckbar",          kChain,     frame::count(kChain), kSpots,   frame::count(kSpots),
    kCrewBindOrder,     kCrewCount, kTokenRefreshOrder,   kTokenCount, &lightson,
    nullptr,            dial_update, reset,
};

}  // namespace
}  // namespace deckbar

TARVOX_PLUGIN(deckbar::kPlugin)
