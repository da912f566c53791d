// The company radio: eight request buttons for cabin supplies and repairs. The first request
// makes one radio call to operations (their call sign, ours, the request) as one sound group;
// the call is made once per load of the plug-in.
#include <stdio.h>

#include "frame/announce.h"
#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 51000;
constexpr const char *kGroup = "op";
constexpr const char *kOperations = "sound\\tarvox\\747\\ops\\ops.wav";
constexpr int32_t kCallsigns = 26;  // one voice file per airline call sign, 0 to 25
constexpr int32_t kItems = 8;       // one voice file per request button, 0 to 7

struct State {
  int32_t item;       // requested item, 0 to 7
  int32_t requested;  // a request button has been pressed
  int32_t stage;      // 0 to 2 add the files, 3 plays, 4 is final until the one-time reset
};
State S;

frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar callsign = frame::crew_var(crew::callsign);
frame::CrewVar *const kCrew[] = {&lightson, &callsign};

char g_path[64];

const char *operations() { return kOperations; }

// An unknown call sign holds the call before its own file, so nothing is played until it
// becomes one of ours.
const char *our_callsign() {
  int32_t n = callsign;
  if (n < 0 || n >= kCallsigns) return nullptr;
  snprintf(g_path, sizeof g_path, "sound\\tarvox\\747\\catc\\%da.wav", static_cast<int>(n));
  return g_path;
}

const char *request_item() {
  if (S.item < 0 || S.item >= kItems) return nullptr;
  snprintf(g_path, sizeof g_path, "sound\\tarvox\\747\\ops\\%d.wav", static_cast<int>(S.item));
  return g_path;
}

constexpr frame::sound::Pick kCall[] = {operations, our_callsign, request_item};
constexpr frame::sound::Announcement kRadioCall = frame::sound::announcement(kGroup, kCall);

void reset() { S = State{}; }

// The radio call is built and played in the tick after the first request; it does not wait
// for other voices to end.
double GAUGE_CALL radio_call(ElementHeader *e) {
  frame::hide(e);
  if (S.requested == 1) frame::sound::advance(S.stage, kRadioCall);
  return 0;
}

template <int32_t Item>
int32_t GAUGE_CALL request(gauge::Point *, uint32_t) {
  S.item = Item;
  S.requested = 1;
  return 0;
}


const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1200),
    frame::logic(101, 84, 121, radio_call),
};

constexpr uint32_t kPress = gauge::kLeftPress;
const frame::SpotSpec kSpots[] = {
    {182, 4, 21, 14, kPress, frame::close_window<kWindow>},
    {17, 25, 22, 22, kPress, request<0>},   // CRW MLS
    {49, 23, 30, 24, kPress, request<1>},   // CUPS
    {90, 25, 27, 23, kPress, request<2>},   // PILL
    {13, 55, 30, 21, kPress, request<3>},   // MLS
    {52, 56, 28, 21, kPress, request<4>},   // BLKTS
    {142, 23, 22, 25, kPress, request<5>},  // SEAT BTM
    {180, 24, 22, 24, kPress, request<6>},  // SEAT BACK
    {143, 56, 22, 21, kPress, request<7>},  // IFE
};

const frame::Plugin kPlugin = {
    "companyradio", kChain, frame::count(kChain), kSpots, frame::count(kSpots),
    kCrew,          frame::count(kCrew), nullptr, 0, &lightson,
    nullptr,        nullptr, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
