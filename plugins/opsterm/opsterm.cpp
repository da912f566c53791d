// The dispatch terminal: the captain plans the flight on a panel of fields, presses START and
// lives through the countdown to blocks off while the crew, the cabin, dispatch, the ramp agent
// and ATC play the pre-departure events.
#include "countdown.h"
#include "events.h"
#include "planning.h"
#include "state.h"
#include "vars.h"
#include "watches.h"

namespace opsterm {
namespace {

constexpr int32_t kBackground = 0x1100;
constexpr int32_t kLitPanel = 0x1200;
constexpr int32_t kButtonImages = 0x1300;  // 12 images: blank, WAIT, START, CONTINUE, spare,
                                           // PAUSE, then the same lit
constexpr const char *kFieldFont = "Quartz";
constexpr int32_t kFieldWeight = 400;
constexpr uint32_t kFieldColour = 0x80FFFF;
constexpr uint32_t kButtonStateColour = 0xFF0000;

constexpr frame::ElementSpec field_text(int32_t x, int32_t y, int32_t w, int32_t h,
                                        gauge::ValueCallback cb) {
  return frame::text(x, y, w, h, cb, kFieldFont, kFieldWeight, kFieldColour);
}

constexpr uint32_t kTokenFrequency = 870;

const frame::ElementSpec kChain[] = {
    frame::background(kBackground),
    frame::overlay(kLitPanel),
    field_text(81, 48, 270, 20, time_to_blocks_off),
    frame::text(269, 86, 82, 20, button_state, kFieldFont, 100, kButtonStateColour),
    frame::logic(170, 76, 181, countdown_clock),
    frame::logic(171, 90, 180, pre_departure_events),
    field_text(253, 360, 98, 20, power_first_part),
    field_text(253, 390, 98, 20, field<kV1Field>),
    field_text(253, 418, 98, 20, field<kVrField>),
    field_text(86, 219, 265, 20, field<kTaField>),
    field_text(86, 164, 265, 20, field<kFlightLevelField>),
    field_text(86, 363, 265, 20, field<kReducedThrustField>),
    field_text(86, 248, 265, 20, field<kTlField>),
    field_text(86, 135, 265, 20, field<kFlightTimeField>),
    field_text(253, 48, 98, 20, skip_events_field),
    field_text(253, 135, 98, 20, field<kAutostartField>),
    field_text(253, 191, 98, 20, field<kArrivalElevationField>),
    field_text(253, 446, 98, 20, field<kV2Field>),
    field_text(86, 303, 265, 20, field<kHeadingSelectField>),
    field_text(253, 303, 98, 20, field<kApuField>),
    field_text(253, 246, 98, 20, field<kPushCallField>),
    frame::logic(287, 376, 64, company_frequency_watch, kTokenFrequency),
    field_text(86, 391, 265, 20, field<kAssumedTempField>),
    field_text(253, 219, 98, 20, field<kAnnouncementsField>),
    field_text(86, 192, 265, 20, field<kCallsignField>),
    frame::logic(176, 59, 175, selcal_check),
    field_text(253, 162, 98, 20, field<kFreighterField>),
    field_text(281, 360, 70, 20, power_second_part),
    field_text(253, 274, 98, 20, field<kRunwayField>),
    field_text(276, 274, 75, 20, field<kRunwaySideField>),
    field_text(86, 275, 265, 20, field<kDestinationField>),
    frame::icon(kButtonImages, 111, 77, button_image, 12),
    field_text(253, 344, 98, 15, field<kPowerLabelField>),
};

constexpr uint32_t kPress = gauge::kLeftPress;
constexpr uint32_t kPressRepeat = gauge::kLeftPress | gauge::kRepeat;
constexpr uint32_t kStepper = gauge::kLeftPress | gauge::kRightPress | gauge::kRepeat;

const frame::SpotSpec kSpots[] = {
    {310, 6, 28, 26, kPress, frame::close_window<window::kOwn>},                 // 1 close
    {109, 76, 59, 22, kPress, start_button},               // 2 start button
    {78, 44, 88, 24, kPressRepeat, minute_down},           // 3 TIME TO BLOCKS OFF
    {243, 357, 40, 24, kStepper, stepper<4>},              // 4 T/O POWER, first part
    {247, 386, 86, 23, kStepper, stepper<5>},              // 5 V1
    {244, 411, 89, 26, kStepper, stepper<6>},              // 6 VR
    {77, 214, 90, 25, kStepper, stepper<7>},               // 7 TA
    {76, 160, 89, 23, kStepper, stepper<8>},               // 8 FLT LEVEL
    {78, 357, 87, 24, kPress, toggle<tothrust>},           // 9 R. THR
    {78, 243, 88, 22, kStepper, stepper<10>},              // 10 TL
    {243, 44, 90, 25, kPress, toggle<startstate>},         // 11 SKIP PRE DEP EVTS
    {78, 130, 88, 23, kStepper, stepper<12>},              // 12 FLT TIME
    {243, 130, 89, 22, kPress, toggle<autostart>},         // 13 AUTOSTART
    {244, 188, 89, 20, kStepper, stepper<14>},             // 14 ARR AP ELEV
    {243, 442, 89, 20, kStepper, stepper<15>},             // 15 V2
    {77, 299, 88, 23, kPress, toggle<fohdgsel>},           // 16 FO T/O HDG SEL
    {243, 243, 89, 21, kPress, toggle<pushbackcall>},      // 17 FO CALLS FOR PUSH
    {78, 386, 87, 20, kStepper, stepper<18>},              // 18 A. TEMP
    {175, 189, 64, 19, kStepper, stepper<19>},             // 19 ARR AP ELEV label
    {244, 215, 88, 22, kPress, toggle<fapa>},              // 20 MON FA ANN
    {78, 186, 88, 25, kStepper, stepper<21>},              // 21 ATC CALLSIGN
    {282, 359, 49, 20, kStepper, stepper<22>},             // 22 T/O POWER, second part
    {244, 271, 29, 21, kStepper, stepper<23>},             // 23 T/O RWY number
    {280, 272, 50, 20, kStepper, stepper<24>},             // 24 T/O RWY side
    {77, 272, 87, 21, kStepper, stepper<25>},              // 25 DEST FOR PAs
    {247, 301, 83, 20, kPress, toggle<apustart>},          // 26 APU FOR START
    {3, 1, 55, 39, kPress, open_company_radio},            // 27 top left corner
};

const frame::Plugin kPlugin = {
    "opsterm", kChain,   frame::count(kChain), kSpots, frame::count(kSpots),
    kCrew,     kCrewCount, kTokens,            kTokenCount, &lightson,
    nullptr,   blank_late_button, reset,
};

}  // namespace
}  // namespace opsterm

TARVOX_PLUGIN(opsterm::kPlugin)
