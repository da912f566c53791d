/*
 * Translates ids, key codes, actors and voice paths into words, and typed names back into ids. The
 * lookups search small constant tables from the top, so the first matching row wins. Typed names
 * go through the same tables and fall back to being read as a number. To find a speaker, the path
 * is shortened first and its first folder looked up, with the actor's role as the fallback.
 * Nothing here keeps mutable state, so the functions can be called in any order.
 */
#include "sim/names.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

// A row is read in both directions, by id and by name, so both have to be unique within a table; a
// second row with the same id or name would not be reached by that lookup.
struct Named {
  uint32_t id;
  const char *name;
};

// The key events the crew sends and the captain can send from a scenario.
constexpr Named kKeyEvents[] = {
    {0x10002, "TAIL_LEFT"},     {0x10003, "TAIL_RIGHT"},     {0x1003B, "FLAPS_UP"},
    {0x10047, "TRIM_DOWN"},     {0x1004F, "TRIM_UP"},        {0x100DE, "FLAPS_DOWN"},
    {0x100DF, "FLAPS_RETRACT"}, {0x1021F, "GEAR_UP"},        {0x10220, "GEAR_DOWN"},
    {0x10311, "DIAL_UP"},       {0x10312, "DIAL_DOWN"},      {0x103AE, "CALL_ANSWERED"},
    {0x103B3, "PUSHBACK"},      {0x103CB, "OPEN_WINDOW"},    {0x103CC, "CLOSE_WINDOW"},
    {0x10026, "LANDING_LIGHTS_OFF"},
    {0x10040, "THROTTLE_UP"},   {0x1009E, "ELEVATOR_AXIS"},  {0x100D7, "LIGHTS_ON"},
    {0x100E2, "ELEVATOR"},
};

// Token variables by the role the crew's logic gives them.
constexpr Named kTokens[] = {
    {3, "hour"},           {5, "second"},          {40, "course_dev"},    {41, "glidepath_dev"},
    {60, "on_ground"},     {61, "airspeed"},       {69, "turn"},          {74, "altitude"},
    {75, "qnh_hpa"},       {76, "qnh_inhg"},       {78, "pitch"},         {81, "heading"},
    {323, "parking_brake"}, {326, "speedbrake"},   {328, "flap_handle"},  {341, "oat"},
    {343, "wind_speed"},   {344, "wind_dir"},      {556, "vertical_speed"}, {557, "time_of_day"},
    {614, "height_m"},     {615, "dial"},          {630, "epr"},          {643, "n1"},
    {783, "trim"},         {832, "ground_speed_ms"}, {870, "com_freq"},   {881, "call_switch"},
    {128, "thrust_lever"},
};

// Serves kFolders as well, where actor holds a folder name.
struct Role {
  const char *actor;
  const char *role;
};

// Compared with exact case, unlike the folders below. An actor without a row is shown under its
// own name.
constexpr Role kRoles[] = {
    {"deckbar", "first officer"},   {"fopanel", "first officer"},
    {"opsterm", "dispatch"},        {"oxytest", "oxygen test"},
    {"companyradio", "company radio"}, {"takeoffcard", "takeoff card"},
    {"groundops", "ground crew"},   {"gatecall", "start crew"},
    {"capannounce", "captain's PA"}, {"cabinbrief", "cabin brief"},
    {"cruisecabin", "cabin"},       {"rampagent", "ramp"},
    {"captain", "captain"},         {"host", "sim"},
    {"aircraft", "aircraft"},
};

// Speakers by the first folder of a voice path.
constexpr Role kFolders[] = {
    {"fo", "first officer"},  {"pf", "first officer"},   {"bs", "first officer"},
    {"bt", "first officer"},  {"bto", "first officer"},  {"ds", "first officer"},
    {"app", "first officer"}, {"ldg", "first officer"},  {"aldg", "first officer"},
    {"to", "first officer"},  {"eng", "first officer"},  {"trim", "first officer"},
    {"shutdown", "first officer"}, {"foto", "first officer"}, {"map", "first officer"},
    {"focom", "first officer"}, {"emerg", "first officer"},
    {"fa", "cabin"},          {"facabin", "cabin"},
    {"fabrief", "captain"},   {"crbrief", "captain"},     {"capa", "captain's PA"},
    {"city", "captain's PA"},
    {"startcrew", "ground crew"}, {"ramp", "ramp"},      {"maint", "maintenance"},
    {"acars", "dispatch"},    {"atc", "ATC"},             {"selcal", "ATC"},
    {"ops", "company radio"}, {"catc", "company radio"},
};

// Has to stay an array: its length is taken with sizeof, which on a pointer would give the
// pointer's size.
constexpr const char kVoicePrefix[] = "sound\\tarvox\\747\\";

// The casts to unsigned char matter because tolower is undefined for negative char values.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Base 0 lets the text choose its notation: 0x100DE and 65758 give the same id, and a leading zero
// means octal, so 010 gives 8.
std::optional<uint32_t> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // strtoul needs a terminated string, which a string_view does not promise.
  std::string s(text);
  char *end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 0);
  // Without digits, end stays at the start, so "abc" is refused by the same test as trailing
  // characters. strtoul would accept a leading minus and wrap the value, hence the extra test.
  if (!end || *end != '\0' || s[0] == '-') return std::nullopt;
  return static_cast<uint32_t>(v);
}

}  // namespace

// "FLAPS_DOWN" and "flaps down" both become "flapsdown". Text without a letter or digit becomes
// empty.
std::string fold(std::string_view text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string key_event_name(uint32_t id) {
  for (const auto &k : kKeyEvents)
    if (k.id == id) return k.name;
  return {};
}

// The table match ignores case but needs the underscore: "flaps_down" is found, "flaps down" is
// not. A number is accepted even when the table has no row for it.
std::optional<uint32_t> key_event_id(std::string_view text) {
  for (const auto &k : kKeyEvents)
    if (iequal(text, k.name)) return k.id;
  return number(text);
}

std::string token_name(uint32_t id) {
  for (const auto &t : kTokens)
    if (t.id == id) return t.name;
  return {};
}

std::optional<uint32_t> token_id(std::string_view text) {
  for (const auto &t : kTokens)
    if (iequal(text, t.name)) return t.id;
  return number(text);
}

std::string vk_name(int64_t vk) {
  switch (vk) {
    case 0x09: return "Tab";
    case 0x10: return "Shift";
    case 0x11: return "Ctrl";
    case 0x12: return "Alt";
    case 0x0D: return "Enter";
    default: break;
  }
  // Virtual key codes of letters and digits equal their ASCII codes, so 0x41 gives "A". Other keys
  // fall through to a hexadecimal name, such as VK_70 for 0x70.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  char buf[16];
  std::snprintf(buf, sizeof buf, "VK_%02llX", static_cast<unsigned long long>(vk));
  return buf;
}

std::string actor_role(const std::string &actor) {
  for (const auto &r : kRoles)
    if (actor == r.actor) return r.role;
  return actor;
}

std::string short_voice_path(const std::string &path) {
  constexpr size_t n = sizeof(kVoicePrefix) - 1;
  // Something has to follow the prefix; a path that is just the prefix comes back unchanged.
  if (path.size() > n && iequal(std::string_view(path).substr(0, n), kVoicePrefix))
    return path.substr(n);
  return path;
}

std::string full_voice_path(const std::string &path) {
  // The short form differs only when the prefix was there, so this path is already full.
  if (short_voice_path(path) != path) return path;
  // A bare file name without a folder is left alone.
  if (path.find('\\') == std::string::npos && path.find('/') == std::string::npos) return path;
  std::string p = path;
  for (auto &c : p)
    if (c == '/') c = '\\';
  // A path that already starts at the sound folder must not get a second root in front.
  if (p.rfind("sound\\", 0) == 0) return p;
  return kVoicePrefix + p;
}

std::string speaker(const std::string &path, const std::string &actor) {
  std::string rest = short_voice_path(path);
  size_t slash = rest.find('\\');
  if (rest != path && slash != std::string::npos) {
    std::string_view folder(rest.data(), slash);
    for (const auto &f : kFolders)
      if (iequal(folder, f.actor)) return f.role;
  }
  return actor_role(actor);
}

}  // namespace sim
