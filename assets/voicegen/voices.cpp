#include "assets/voicegen/voices.h"

#include <cctype>
#include <cstring>

namespace voicegen {

namespace {

using C = Channel;

// The longest matching prefix wins. The ground crew speaks English in the accent of its folder.
constexpr Voice kVoices[] = {
    {"", "first officer", "en-us+m3", 165, 45, C::Direct},
    {"misc\\start.", "dispatch", "en-gb+f2", 165, 55, C::Radio},
    {"misc\\pdc.", "dispatch", "en-gb+f2", 165, 55, C::Direct},
    {"misc\\fuellog.", "dispatch", "en-gb+f2", 165, 55, C::Direct},
    {"acars\\", "dispatch", "en-gb+f2", 165, 55, C::Direct},
    {"fa\\", "cabin", "en-us+f3", 160, 62, C::Interphone},
    {"facabin\\", "cabin", "en-us+f3", 155, 62, C::Cabin},
    {"fabrief\\", "captain", "en-gb+m1", 155, 35, C::Direct},
    {"crbrief\\", "captain", "en-gb+m1", 155, 35, C::Direct},
    {"capa\\", "captain's PA", "en-gb+m1", 150, 35, C::Cabin},
    {"city\\", "captain's PA", "en-gb+m1", 150, 35, C::Cabin},
    {"ops\\", "captain on company radio", "en-gb+m1", 165, 35, C::Radio},
    {"catc\\", "captain on company radio", "en-gb+m1", 165, 35, C::Radio},
    // The captain's own calls in the takeoff flows.
    {"to\\flap10ca.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"to\\flap5ca.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"to\\flap1ca.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"to\\flapupca.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"to\\hdgselca.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"to\\atoca.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"map\\flap5map.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"foto\\pass.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"foto\\powerset.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"foto\\80.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"foto\\v1.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"foto\\vr.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"foto\\posrate.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"foto\\clean.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"foto\\complete.", "captain", "en-gb+m1", 165, 35, C::Direct},
    {"startcrew\\", "ground crew", "en-us+m7", 165, 40, C::Interphone},
    {"startcrew\\us\\", "ground crew", "en-us+m7", 165, 40, C::Interphone},
    {"startcrew\\es\\", "ground crew", "es+m7", 160, 45, C::Interphone},
    {"startcrew\\uk\\", "ground crew", "en-gb+m7", 165, 40, C::Interphone},
    {"startcrew\\fr\\", "ground crew", "fr+m7", 160, 45, C::Interphone},
    {"startcrew\\de\\", "ground crew", "de+m7", 160, 40, C::Interphone},
    {"ramp\\", "ramp", "en-us+m2", 170, 50, C::Radio},
    {"maint\\", "maintenance", "en-us+m6", 165, 40, C::Radio},
    {"atc\\", "ATC", "en-us+m4", 185, 40, C::Radio},
    {"selcal\\", "ATC", "en-us+m4", 185, 40, C::Radio},
};

std::string key_of(const std::string &path) {
  std::string k;
  for (char c : path) k += c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

}  // namespace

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
