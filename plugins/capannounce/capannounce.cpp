// The captain's public address page: one button per recorded announcement, and the cruise
// message, composed from a greeting by the hour, the schedule phrase, the destination city, the
// ride and the on-time status and played as one sequence.
#include <stdio.h>

#include "frame/announce.h"
#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 44000;
constexpr const char *kGroup = "crw";
constexpr int32_t kScheduleCity = 25;  // this city has a schedule phrase of its own
constexpr int32_t kBlankCity = 71;

#define CAPA "sound\\tarvox\\747\\capa\\"
#define CITY "sound\\tarvox\\747\\city\\"

struct State {
  int32_t sequence;  // takeoff sequence number, 1 to 5
  int32_t ride;      // 0 smooth, 1 bumpy
  int32_t time;      // 0 on time, 1 early, 2 late
  int32_t request;   // CRZ MSG pressed
  int32_t stage;     // cruise message stage, 0 to 6
};
State S;
// The hour the greeting is chosen by: taken from the clock at the end of every evaluation of
// the composer, so a message uses the hour of the tick before. The first-draw reset leaves it.
int32_t hour;

frame::CrewVar padest = frame::crew_var(crew::padest);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar *const kCrew[] = {&padest, &lightson};

frame::Token clock_hour = frame::token(3);
frame::Token *const kTokens[] = {&clock_hour};

constexpr int32_t kSequenceMin = 1, kSequenceMax = 5;
constexpr const char *kSequenceFiles[] = {CAPA "no1.wav", CAPA "no2.wav", CAPA "no3.wav",
                                          CAPA "no4.wav", CAPA "no5.wav"};
constexpr const char *kRideTexts[] = {"SMOOTH", "BUMPY"};
constexpr const char *kRideFiles[] = {CAPA "smooth.wav", CAPA "bumpy.wav"};
constexpr int32_t kTimeMax = 2;
constexpr const char *kTimeTexts[] = {"ON TIME", "EARLY", "LATE"};
constexpr const char *kTimeFiles[] = {CAPA "1a.wav", CAPA "2a.wav", CAPA "3a.wav"};

// A list entry, or nullptr when the index lies outside the list.
template <int N>
const char *entry(const char *const (&list)[N], int32_t index) {
  return index >= 0 && index < N ? list[index] : nullptr;
}

void reset() {
  S = State{};
  S.sequence = kSequenceMin;
}

// Cruise message stages.
const char *greeting() {
  if (hour > 17) return CAPA "1.wav";
  if (hour >= 12) return CAPA "2.wav";
  return CAPA "3.wav";
}
const char *schedule() {
  return padest == kScheduleCity ? CAPA "scheda.wav" : CAPA "sched.wav";
}
// Cities 0 to 70 have a file named by their number, 71 the blank one; any other number has
// none and holds the message here.
const char *city() {
  static char path[64];
  int32_t n = padest;
  if (n == kBlankCity) return CITY "blank.wav";
  if (n < 0 || n > kBlankCity) return nullptr;
  snprintf(path, sizeof path, CITY "%d.wav", n);
  return path;
}
const char *ride() { return entry(kRideFiles, S.ride); }
const char *on_time() { return entry(kTimeFiles, S.time); }

constexpr frame::sound::Pick kCruiseMessage[] = {greeting, schedule, city, ride, on_time};
constexpr auto kComposer = frame::sound::announcement(kGroup, kCruiseMessage);

double GAUGE_CALL composer(ElementHeader *e) {
  frame::hidden_value(e);
  if (S.request == 1) frame::sound::advance(S.stage, kComposer);
  hour = clock_hour.whole();
  return 0;
}

double GAUGE_CALL sequence_box(ElementHeader *e) {
  frame::write_text(e, "%.0f", static_cast<double>(S.sequence));
  frame::set_lit(e, true);
  return 0;
}

double GAUGE_CALL ride_box(ElementHeader *e) {
  const char *t = entry(kRideTexts, S.ride);
  frame::write_text(e, "%s", t ? t : "");
  frame::set_lit(e, true);
  return 0;
}

double GAUGE_CALL time_box(ElementHeader *e) {
  const char *t = entry(kTimeTexts, S.time);
  frame::write_text(e, "%s", t ? t : "");
  frame::set_lit(e, true);
  return 0;
}

// One handler per announcement button.
template <const char *const *File>
int32_t GAUGE_CALL announce(gauge::Point *, uint32_t) {
  frame::sound::play(*File);
  return 0;
}
constexpr const char *kWelcome = CAPA "welcome.wav";
constexpr const char *kDepartureDelay = CAPA "depdelay.wav";
constexpr const char *kRampHold = CAPA "depdelayatc.wav";
constexpr const char *kGateReturn = CAPA "gatereturn.wav";
constexpr const char *kRejected = CAPA "rejected.wav";
constexpr const char *kRejectedContinue = CAPA "rejectedcont.wav";
constexpr const char *kTopOfDescent = CAPA "tod.wav";
constexpr const char *kMap = CAPA "mapann.wav";
constexpr const char *kNoSmoking = CAPA "nosmoke.wav";
constexpr const char *kTurbulence = CAPA "turb.wav";
constexpr const char *kDivertWeather = CAPA "divertwx.wav";
constexpr const char *kDivertMechanical = CAPA "divertmech.wav";
constexpr const char *kDivertSick = CAPA "sickpax.wav";
constexpr const char *kDivertAirRage = CAPA "airrage.wav";

int32_t GAUGE_CALL takeoff_sequence(gauge::Point *, uint32_t) {
  if (const char *f = entry(kSequenceFiles, S.sequence - kSequenceMin)) frame::sound::play(f);
  return 0;
}

// Steppers: right press raises, left press lowers, within their bounds.
int32_t GAUGE_CALL sequence_step(gauge::Point *, uint32_t event) {
  if (event == gauge::kRightPress && S.sequence < kSequenceMax) ++S.sequence;
  if (event == gauge::kLeftPress && S.sequence > kSequenceMin) --S.sequence;
  return 0;
}

int32_t GAUGE_CALL time_step(gauge::Point *, uint32_t event) {
  if (event == gauge::kRightPress && S.time < kTimeMax) ++S.time;
  if (event == gauge::kLeftPress && S.time > 0) --S.time;
  return 0;
}

int32_t GAUGE_CALL ride_toggle(gauge::Point *, uint32_t) {
  S.ride = S.ride == 0 ? 1 : 0;
  return 0;
}

int32_t GAUGE_CALL cruise_message(gauge::Point *, uint32_t) {
  S.request = 1;
  return 0;
}

// The title clears the cruise message so that the next CRZ MSG composes a new one.
int32_t GAUGE_CALL title(gauge::Point *, uint32_t) {
  frame::sound::delete_group(kGroup);
  S.request = 0;
  S.stage = 0;
  return 0;
}


const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1200),
    frame::value_box(134, 112, 24, 14, sequence_box),
    frame::value_box(204, 170, 80, 14, ride_box),
    frame::value_box(204, 198, 80, 14, time_box),
    frame::logic(47, 214, 40, composer),
};

constexpr uint32_t kLeft = gauge::kLeftPress;
constexpr uint32_t kStepper = gauge::kLeftPress | gauge::kRightPress | gauge::kRepeat;
const frame::SpotSpec kSpots[] = {
    {36, 41, 35, 29, kLeft, announce<&kWelcome>},
    {117, 41, 31, 27, kLeft, announce<&kDepartureDelay>},
    {199, 41, 31, 27, kLeft, announce<&kRampHold>},
    {280, 41, 31, 28, kLeft, announce<&kGateReturn>},
    {36, 104, 36, 34, kLeft, takeoff_sequence},
    {126, 107, 39, 24, kStepper, sequence_step},
    {199, 102, 30, 29, kLeft, announce<&kRejected>},
    {280, 104, 30, 25, kLeft, announce<&kRejectedContinue>},
    {36, 175, 36, 33, kLeft, cruise_message},
    {196, 165, 93, 25, kLeft, ride_toggle},
    {197, 194, 92, 23, kStepper, time_step},
    {38, 244, 33, 28, kLeft, announce<&kTopOfDescent>},
    {119, 242, 29, 30, kLeft, announce<&kMap>},
    {199, 242, 30, 29, kLeft, announce<&kNoSmoking>},
    {279, 244, 31, 28, kLeft, announce<&kTurbulence>},
    {38, 301, 32, 27, kLeft, announce<&kDivertWeather>},
    {118, 300, 34, 29, kLeft, announce<&kDivertMechanical>},
    {198, 300, 34, 28, kLeft, announce<&kDivertSick>},
    {279, 300, 29, 28, kLeft, announce<&kDivertAirRage>},
    {72, 5, 203, 26, kLeft, title},
    {307, 6, 26, 23, kLeft, frame::close_window<kWindow>},
};

const frame::Plugin kPlugin = {
    "capannounce", kChain,  frame::count(kChain),   kSpots, frame::count(kSpots),
    kCrew,         frame::count(kCrew), kTokens, frame::count(kTokens), &lightson,
    nullptr,       nullptr, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
