/*
 * Turns the state of the host and aircraft into text for a display: JSON for windows, menu,
 * instruments, click spots and voices, and plain strings for the clock and check results. The JSON
 * is put together by hand, with free text passed through host::json_quoted and instrument readings
 * through json_number. Values are read from the host at each call and nothing is kept between
 * calls.
 */
#include "live/cockpit_state.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "host/key_events.h"
#include "host/windows.h"
#include "live/spot_titles.h"
#include "live/window_labels.h"
#include "sim/spot_labels.h"

namespace live {

namespace {

constexpr uint32_t kOnGround = 60, kAirspeed = 61, kAltitude = 74, kHeading = 81, kVerticalSpeed = 556,
                   kTimeOfDay = 557, kN1 = 643;
// 3.28084 feet in a metre times 60 seconds.
constexpr double kFeetPerMinute = 196.850394;  // in a metre a second
// Indexed by flap detent, so there must be a name for each of the aircraft's kFlapDetents.
const char *const kFlapNames[] = {"UP", "1", "5", "10", "20", "25", "30"};

// Works on bytes, so a two-byte UTF-8 letter becomes two escapes, such as %C3%A9. The slash is
// kept so that folders in a path stay separate.
std::string url_escape(const std::string &s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

std::string json_number(double v) {
  // JSON has no way to write NaN or infinity.
  if (!std::isfinite(v)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// The whole seconds passed, as the panels read them (a clock that rounded would show 23 half a
// second before the panels' seconds reach it).
std::string time_of_day(double seconds) {
  if (!std::isfinite(seconds)) return "--:--:--";
  long s = static_cast<long>(std::floor(seconds));
  // The remainder of a negative number is negative in C++, so a day is added and the remainder
  // taken again: -1 becomes 86399, shown as 23:59:59, and 86400 becomes 00:00:00.
  s = ((s % 86400) + 86400) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

std::string clock_of(const host::Host &h) { return time_of_day(h.token(kTimeOfDay)); }

double dial_of(const host::Host &h) { return h.token(host::kDialToken); }

// Lists the open windows. The version callback supplies the "v" number for each gauge's module.
std::string windows_json(host::Host &h, const std::function<uint64_t(const std::string &)> &version) {
  std::string w = "[";
  int n = 0;
  for (const auto &win : h.windows().panels()) {
    if (!win.open) continue;
    w += (n++ ? "," : "");
    w += "{\"ident\":" + std::to_string(win.spec.ident) + ",\"title\":" + host::json_quoted(win.spec.title) +
         ",\"label\":" + host::json_quoted(window_label(win.spec.ident)) +
         ",\"x\":" + std::to_string(win.rect.left) + ",\"y\":" + std::to_string(win.rect.top) +
         ",\"w\":" + std::to_string(win.rect.width()) + ",\"h\":" + std::to_string(win.rect.height()) +
         ",\"opened\":" + std::to_string(win.opened_tick) + ",\"docked\":" + (win.docked ? "true" : "false") +
         ",\"gauges\":[";
    int m = 0;
    for (const auto &line : win.spec.gauges) {
      // Gauges the host has not loaded are left out; a window with none loaded is still listed,
      // with an empty array.
      if (!h.has_gauge(line.module)) continue;
      w += (m++ ? "," : "");
      w += "{\"name\":" + host::json_quoted(line.module) + ",\"x\":" + std::to_string(line.x) +
           ",\"y\":" + std::to_string(line.y) + ",\"w\":" + std::to_string(line.w) +
           ",\"h\":" + std::to_string(line.h) + ",\"v\":" + std::to_string(version(line.module)) + "}";
    }
    w += "]}";
  }
  return w + "]";
}

// Unlike windows_json, this includes closed windows but requires at least one loaded gauge.
std::string menu_json(host::Host &h) {
  std::string menu = "[";
  for (const auto &win : h.windows().panels()) {
    bool loaded = false;
    for (const auto &line : win.spec.gauges) loaded = loaded || h.has_gauge(line.module);
    if (!loaded) continue;
    // The opening bracket alone has size 1, so a longer string means an entry came before.
    menu += (menu.size() > 1 ? "," : "");
    menu += "{\"ident\":" + std::to_string(win.spec.ident) + ",\"title\":" + host::json_quoted(win.spec.title) + "}";
  }
  return menu + "]";
}

std::string aircraft_json(const host::Host &h, const host::Aircraft &a) {
  // Keeps the index inside the name table whatever detent the aircraft reports.
  int detent = std::clamp(a.flap_detent(), 0, host::Aircraft::kFlapDetents - 1);
  // Readings are rounded so that small changes give the same text: a climb of 2.5 metres a second
  // is 492.1 feet a minute and is sent as 490, and an n1 of 87.46 as 87.5.
  std::string out = "{\"airspeed\":" + json_number(std::round(h.token(kAirspeed))) +
                    ",\"altitude\":" + json_number(std::round(h.token(kAltitude))) +
                    ",\"heading\":" + json_number(std::round(h.token(kHeading))) +
                    ",\"vs\":" + json_number(std::round(h.token(kVerticalSpeed) * kFeetPerMinute / 10) * 10) +
                    ",\"flaps\":" + host::json_quoted(kFlapNames[detent]) +
                    ",\"gear\":" + host::json_quoted(a.gear_down() ? "down" : "up") +
                    ",\"ground\":" + (h.token(kOnGround) != 0 ? "true" : "false") +
                    ",\"brake\":" + (a.parking_brake() ? "true" : "false") +
                    ",\"n1\":" + json_number(std::round(h.token(kN1) * 10) / 10) + ",\"engines\":[";
  for (int e = 1; e <= 4; ++e) out += std::string(e > 1 ? "," : "") + (a.engine_running(e) ? "true" : "false");
  return out + "]}";
}

// Returns false and leaves *json untouched when the gauge is not loaded.
bool spots_json(host::Host &h, const std::string &gauge, std::string *json) {
  if (!h.has_gauge(gauge)) return false;
  const auto spots = h.gauge(gauge).spots();
  const auto &labels = sim::spot_labels(gauge);
  *json = "[";
  for (size_t i = 0; i < spots.size(); ++i) {
    const gauge::ClickSpot *s = spots[i];
    // Labels pair with spots by position, so their order must match; a spot beyond the labels is
    // named by its index, such as "#3".
    std::string label = i < labels.size() ? labels[i].label : "#" + std::to_string(i);
    *json += (i ? "," : "");
    *json += "{\"label\":" + host::json_quoted(label) + ",\"title\":" + host::json_quoted(spot_title(gauge, label)) +
             ",\"x\":" + std::to_string(s->x) + ",\"y\":" + std::to_string(s->y) + ",\"w\":" + std::to_string(s->w) +
             ",\"h\":" + std::to_string(s->h) + "}";
  }
  *json += "]";
  return true;
}

std::string voice_url(const host::Host &h, const std::string &root, const std::string &path) {
  if (root.empty()) return "";
  std::string file = h.map_path(path);
  std::error_code ec;
  // Passing the error code makes a failed file lookup return false instead of throwing, and the
  // voice then simply has no URL.
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return "";
  // The slash is part of the comparison, so root /v does not match /v2/a.wav. The root must come
  // without a closing slash; with it, /v/crew/a b.wav becomes /voice/crew/a%20b.wav.
  if (file.size() <= root.size() + 1 || file.compare(0, root.size() + 1, root + "/") != 0) return "";
  return "/voice/" + url_escape(file.substr(root.size() + 1));
}

// Returns the members without the surrounding braces, which the caller must add to get a JSON
// object.
std::string voice_event_json(size_t id, const sim::VoiceSpan &v, const std::string &url) {
  return "\"t\":\"voice\",\"id\":" + std::to_string(id) + ",\"tick\":" + std::to_string(v.start) +
         ",\"loop\":" + (v.loop ? "true" : "false") + ",\"path\":" + host::json_quoted(v.path) +
         ",\"url\":" + host::json_quoted(url);
}

std::string check_line(const sim::Outcome &o) {
  return (o.passed ? "passed: " : "FAILED: ") + o.what + "  (" + o.where + ")" + (o.why.empty() ? "" : ": " + o.why);
}

}  // namespace live
