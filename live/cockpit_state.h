// What the cockpit's page is shown of a flight at a moment, as JSON parts: the open windows with
// their panels, the windows menu, the aircraft's main values, a panel's click spots, and the
// voice pack's address of a sound. The live flight publishes them as it flies; a replay keeps
// them for every moment of a flight flown again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/aircraft.h"
#include "host/host.h"
#include "sim/audio.h"
#include "sim/runner.h"

namespace live {

// "12.5", or "null" for what is no number.
std::string json_number(double v);
// The time of day as a clock shows it ("14:03:59").
std::string time_of_day(double seconds);
// The time of day the host's token shows.
std::string clock_of(const host::Host &h);
// The dial's position.
double dial_of(const host::Host &h);

// The open windows: ident, title, label, place, size, when opened, docked, and their gauges
// with the version of each panel's picture (`version` names it, 0 for none yet).
std::string windows_json(host::Host &h, const std::function<uint64_t(const std::string &gauge)> &version);
// The windows that hold a loaded gauge, for the page's menu.
std::string menu_json(host::Host &h);
// Speed, altitude, heading, vertical speed, flaps, gear, on the ground, brake, N1, engines.
std::string aircraft_json(const host::Host &h, const host::Aircraft &a);
// A loaded gauge's click spots ([{"label","title","x","y","w","h"}]); false when not loaded.
bool spots_json(host::Host &h, const std::string &gauge, std::string *json);
// "/voice/<path>" for a sound file under the voice pack's folder `root`, "" for one not there.
std::string voice_url(const host::Host &h, const std::string &root, const std::string &path);

// A voice's start for the page: {"t":"voice","id","tick","loop","path","url"} without its braces.
std::string voice_event_json(size_t id, const sim::VoiceSpan &v, const std::string &url);
// An expectation's outcome as the timeline says it: "passed: ...  (file:line)" or "FAILED: ...".
std::string check_line(const sim::Outcome &o);

}  // namespace live
