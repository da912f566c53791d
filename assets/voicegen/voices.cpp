#include "assets/voicegen/voices.h"

#include <cctype>
#include <cstring>

namespace voicegen {

namespace {

using C = Channel;
using E = Engine;

constexpr const char *kSlt = "cmu_us_slt_arctic_hts";  // festvox-us-slt-hts: US English, female
constexpr const char *kKal = "kal_diphone";            // festvox-kallpc16k: US English, male
constexpr const char *kRms = "rms";                    // flite: US English, male
constexpr const char *kAwb = "awb";                    // flite: Scottish English, male

// Each speaker in a voice of their own, chosen by how well a recogniser follows it through its
// channel (scripts/voice_bench.sh). Flite's rms keeps its words through every channel; it
// speaks at its own pitch only, so dispatch is the same voice made smaller. The ground crew
// speaks English in the accent of its folder: festival's own words with the sounds a Spanish,
// French, German or British speaker puts in their place (accents.cpp).
constexpr Speaker kFirstOfficer{"first officer", E::Festival, kSlt, 1.0, 0, 0.85};
constexpr Speaker kCaptain{"captain", E::Flite, kRms, 1.0, 0, 1.0};
constexpr Speaker kCabin{"cabin", E::Festival, kSlt, 1.0, 0, 1.0};
constexpr Speaker kAtc{"ATC", E::Festival, kSlt, 1.1, 0, 0.8};
constexpr Speaker kDispatch{"dispatch", E::Flite, kRms, 1.05, 0, 1.1};
constexpr Speaker kRamp{"ramp", E::Festival, kKal, 1.05, 0, 0.95};
constexpr Speaker kMaintenance{"maintenance", E::Flite, kAwb, 1.0, 0, 1.0};
constexpr Speaker kGroundUs{"ground crew (us)", E::Festival, kSlt, 0.95, 0, 0.88};
constexpr Speaker kGroundEs{"ground crew (es)", E::Festival, kSlt, 1.0, 0, 0.85, "es"};
constexpr Speaker kGroundUk{"ground crew (uk)", E::Festival, kSlt, 1.05, 0, 0.92, "uk"};
constexpr Speaker kGroundFr{"ground crew (fr)", E::Festival, kSlt, 1.05, 0, 0.95, "fr"};
constexpr Speaker kGroundDe{"ground crew (de)", E::Festival, kSlt, 0.95, 0, 0.9, "de"};

// The longest matching prefix wins.
constexpr Voice kVoices[] = {
    {"", &kFirstOfficer, C::Direct},
    {"misc\\start.", &kDispatch, C::Radio},
    {"misc\\pdc.", &kDispatch, C::Direct},
    {"misc\\fuellog.", &kDispatch, C::Direct},
    {"acars\\", &kDispatch, C::Direct},
    {"fa\\", &kCabin, C::Interphone},
    {"facabin\\", &kCabin, C::Cabin},
    {"fabrief\\", &kCaptain, C::Direct},
    {"crbrief\\", &kCaptain, C::Direct},
    {"capa\\", &kCaptain, C::Cabin},
    {"city\\", &kCaptain, C::Cabin},
    {"ops\\", &kCaptain, C::Radio},
    {"catc\\", &kCaptain, C::Radio},
    // The captain's own calls in the takeoff flows.
    {"to\\flap10ca.", &kCaptain, C::Direct},
    {"to\\flap5ca.", &kCaptain, C::Direct},
    {"to\\flap1ca.", &kCaptain, C::Direct},
    {"to\\flapupca.", &kCaptain, C::Direct},
    {"to\\hdgselca.", &kCaptain, C::Direct},
    {"to\\atoca.", &kCaptain, C::Direct},
    {"map\\flap5map.", &kCaptain, C::Direct},
    {"foto\\pass.", &kCaptain, C::Direct},
    {"foto\\powerset.", &kCaptain, C::Direct},
    {"foto\\80.", &kCaptain, C::Direct},
    {"foto\\v1.", &kCaptain, C::Direct},
    {"foto\\vr.", &kCaptain, C::Direct},
    {"foto\\posrate.", &kCaptain, C::Direct},
    {"foto\\clean.", &kCaptain, C::Direct},
    {"foto\\complete.", &kCaptain, C::Direct},
    {"startcrew\\", &kGroundUs, C::Interphone},
    {"startcrew\\us\\", &kGroundUs, C::Interphone},
    {"startcrew\\es\\", &kGroundEs, C::Interphone},
    {"startcrew\\uk\\", &kGroundUk, C::Interphone},
    {"startcrew\\fr\\", &kGroundFr, C::Interphone},
    {"startcrew\\de\\", &kGroundDe, C::Interphone},
    {"ramp\\", &kRamp, C::Radio},
    {"maint\\", &kMaintenance, C::Radio},
    {"atc\\", &kAtc, C::Radio},
    {"selcal\\", &kAtc, C::Radio},
};

std::string key_of(const std::string &path) {
  std::string k;
  for (char c : path) k += c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

}  // namespace

const char *channel_name(Channel c) {
  switch (c) {
    case Channel::Direct: return "flight deck";
    case Channel::Interphone: return "interphone";
    case Channel::Radio: return "radio";
    case Channel::Cabin: return "cabin PA";
  }
  return "?";
}

const Voice &voice_for(const std::string &path) {
  const std::string k = key_of(path);
  const Voice *best = &kVoices[0];
  for (const auto &v : kVoices) {
    size_t n = std::strlen(v.prefix);
    if (n > std::strlen(best->prefix) && k.compare(0, n, v.prefix) == 0) best = &v;
  }
  return *best;
}

}  // namespace voicegen
