/*
 * Turns journal entries into readable lines and hands each to the output callback. Entries come in
 * through add, which filters them with shown, folds keystrokes and mouse clicks together, and
 * passes the rest to describe for their text; an empty text means no line. The folding depends on
 * what earlier calls left in typing_ and last_press_, so entries must be fed in the order they
 * happened. say goes straight to print, past filters and folding.
 */
#include "sim/timeline.h"

#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "host/key_events.h"
#include "sim/names.h"
#include "sim/spot_labels.h"

namespace sim {

namespace {

using host::kCloseWindow, host::kOpenWindow;

// Goes through unsigned, so a negative value prints as its 64-bit pattern: -1 gives sixteen F
// digits, which still fit the buffer.
std::string hex(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

// Six significant digits without trailing zeros: 250.0 prints as 250, 1234567 as 1.23457e+06.
std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A filter word must equal the whole actor name but may be just the beginning of the role: "cap"
// is enough for "captain".
bool matches_filter(const std::vector<std::string> &only, const std::string &who, const std::string &actor) {
  if (only.empty()) return true;
  std::string w = fold(who), a = fold(actor);
  for (const auto &f : only) {
    std::string k = fold(f);
    // An empty word would count as the beginning of every role and let everything through.
    if (k.empty()) continue;
    if (k == a || w.rfind(k, 0) == 0) return true;
    // "fo" isn't a beginning of "firstofficer", so the short form needs its own test.
    if (k == "fo" && w == "firstofficer") return true;
  }
  return false;
}

}  // namespace

std::string format_time(int64_t tick) {
  if (tick < 0) tick = 0;
  // Multiplies before dividing to keep the tenths, then cuts off the remainder. At 18 ticks a
  // second, tick 3464 gives 1924 tenths, printed as 03:12.4.
  int64_t tenths = tick * 10 / host::kTicksPerSecond;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return buf;
}

// phrases is kept by reference and must outlive the timeline; the options and the callback are
// stored in it.
Timeline::Timeline(const Phrases &phrases, TimelineOptions options, std::function<void(const std::string &)> out)
    : phrases_(phrases), options_(std::move(options)), out_(std::move(out)) {}

// Only the start of a sound is credited to its speaker. Its stop or end goes to the actor's role,
// so a filter on a speaker may show the start alone.
std::string Timeline::who(const host::Entry &e) const {
  if (e.kind == host::Kind::SoundStart) return speaker(e.text, e.actor);
  return actor_role(e.actor);
}

bool Timeline::shown(const host::Entry &e) const {
  if (e.tick < options_.from) return false;
  if (options_.to >= 0 && e.tick > options_.to) return false;
  return matches_filter(options_.only, who(e), e.actor);
}

std::string Timeline::describe(const host::Entry &e) const {
  using host::Kind;
  const bool all = options_.detail == Detail::All;
  const bool quiet = options_.detail == Detail::Quiet;
  switch (e.kind) {
    case Kind::SoundStart: {
      std::string s = (e.a == 1 ? "plays " : "says ") + short_voice_path(e.text);
      const std::string &w = phrases_.words(e.text);
      if (!w.empty()) s += "  \"" + w + "\"";
      if (e.a == 1) s += "  (repeating)";
      return s;
    }
    case Kind::SoundStop:
      return quiet ? "" : "stops " + e.name;
    case Kind::GroupPlay:
      if (quiet) return "";
      return "plays group " + e.name + " (" + std::to_string(e.a) + (e.a == 1 ? " voice)" : " voices)");
    case Kind::SoundEnd:
      return all ? "voice ends: " + short_voice_path(e.text) : "";
    case Kind::GroupAdd:
      return all ? "adds " + short_voice_path(e.text) + " to group " + e.name : "";
    case Kind::GroupDelete:
      return all ? "deletes group " + e.name : "";
    case Kind::Terminate:
      return all ? "stops every sound" : "";
    case Kind::StatusZero:
      return all ? "zeroes the sound status" : "";
    case Kind::KeyEvent: {
      auto id = static_cast<uint32_t>(e.a);
      // These two events print only at full detail; WindowOpen and WindowClose entries have lines
      // of their own below.
      if ((id == kOpenWindow || id == kCloseWindow) && !all) return "";
      if (quiet && e.actor != "captain") return "";
      std::string name = key_event_name(id);
      std::string s = "key " + (name.empty() ? hex(e.a) : name + " (" + hex(e.a) + ")");
      if (e.b != 0) s += " value " + std::to_string(e.b);
      return s;
    }
    case Kind::WindowOpen:
    case Kind::WindowClose: {
      if (quiet) return "";
      std::string title = e.name.empty() ? "panel window" : "\"" + e.name + "\"";
      return std::string(e.kind == Kind::WindowOpen ? "opens " : "closes ") + title + " (" +
             std::to_string(e.a) + ")";
    }
    case Kind::Post: {
      if (quiet) return "";
      // The position is packed with x in the low 16 bits and y in the high 16: 0x03A00532 gives
      // 1330,928. The cast to 32 bits before the shift lets y be negative.
      int64_t x = e.c & 0xFFFF, y = static_cast<int32_t>(e.c) >> 16;
      std::string where = "\"" + e.name + "\" at " + std::to_string(x) + "," + std::to_string(y);
      switch (e.a) {
        case 0x0201: return "clicks " + where;
        case 0x0204: return "right-clicks " + where;
        case 0x0202: return "releases the left button in " + where;
        case 0x0205: return "releases the right button in " + where;
        default: return "posts message " + hex(e.a) + " to " + where;
      }
    }
    case Kind::Keystroke:
      return quiet ? "" : vk_name(e.a) + (e.b & 2 ? " up" : " down");
    case Kind::CrewWrite:
      if (quiet) return "";
      return "sets " + e.name + " = " + std::to_string(e.a) + " (was " + std::to_string(e.b) + ")";
    case Kind::Click: {
      int spot = -1;
      // Reads the number after "spot ", so "spot 7" gives 7. Other text leaves -1, for which
      // spot_label has no entry and returns "spot -1".
      if (e.text.rfind("spot ", 0) == 0) spot = std::atoi(e.text.c_str() + 5);
      std::string label = spot_label(e.name, spot);
      auto ev = static_cast<uint32_t>(e.c);
      const char *verb = ev == gauge::kLeftRelease ? "releases" : ev == gauge::kRightPress ? "right-presses" : "presses";
      return std::string(verb) + " " + e.name + " " + label;
    }
    case Kind::TokenSet: {
      if (quiet) return "";
      std::string name = token_name(static_cast<uint32_t>(e.a));
      return "token " + (name.empty() ? std::to_string(e.a) : name + " (" + std::to_string(e.a) + ")") +
             " = " + number(e.real);
    }
    case Kind::Note:
      // Hidden below full detail, though add still counts these entries as missing voices.
      if (e.name == "voice") return all ? e.text : "";
      if (e.name == "note") return "-- " + e.text + " --";
      return quiet && e.actor != "captain" ? "" : e.text;
  }
  return "";
}

void Timeline::print(int64_t tick, const std::string &who, const std::string &text) {
  char buf[64];
  // Only the time and name columns go through the fixed buffer; the text is appended afterwards,
  // so its length has no limit here.
  std::snprintf(buf, sizeof buf, "%9s  %-15s ", format_time(tick).c_str(), who.c_str());
  out_(buf + text);
}

void Timeline::say(int64_t tick, const std::string &who, const std::string &text) { print(tick, who, text); }

void Timeline::add(const host::Entry &e) {
  using host::Kind;
  // Counted before the filter, so the total includes entries that are never shown.
  if (e.kind == Kind::Note && e.name == "voice") ++missing_voices_;
  if (!shown(e)) return;
  // Keystrokes are gathered into one combination per actor, printed when every key is up.
  if (e.kind == Kind::Keystroke && options_.detail != Detail::All) {
    // Each actor has a separate entry, so keys typed by two actors at once don't mix. Tab, Ctrl
    // and E pressed in turn and then released print one line, stamped with the tick of the first
    // press.
    Typing &t = typing_[e.actor];
    if (t.keys.empty()) t.tick = e.tick;
    if (e.b & 2) {
      // Releases are counted, not matched to their keys, so the order in which keys come up
      // doesn't matter.
      ++t.ups;
    } else {
      t.keys.push_back(vk_name(e.a));
    }
    // Also true for a release without any press before it; the combination is then empty and
    // nothing prints.
    if (t.ups >= static_cast<int>(t.keys.size())) {
      std::string combo;
      for (const auto &k : t.keys) combo += (combo.empty() ? "" : "+") + k;
      if (options_.detail != Detail::Quiet && !combo.empty()) print(t.tick, who(e), "types " + combo);
      // Must come last, as t refers to the entry being erased. It also runs when nothing was
      // printed, so the next combination starts afresh.
      typing_.erase(e.actor);
    }
    return;
  }
  // A click's release right after its press is part of the click.
  if (e.kind == Kind::Post) {
    bool release = e.a == 0x0202 || e.a == 0x0205;
    // Each release message is one above its press (0x0201 and 0x0202, 0x0204 and 0x0205), so msg +
    // 1 pairs the same button. A release in a later tick, or from another actor or window, gets
    // its own line.
    if (release && options_.detail != Detail::All && last_press_.tick == e.tick &&
        last_press_.actor == e.actor && last_press_.window == e.name && last_press_.msg + 1 == e.a) {
      // Clears the remembered press, so it can absorb one release only.
      last_press_.tick = -1;
      return;
    }
    // Any other posted message that passes the filter lands here too and replaces the remembered
    // press, so the release after it prints separately.
    if (!release) last_press_ = {e.tick, e.actor, e.name, e.a, e.c};
  }
  std::string text = describe(e);
  if (!text.empty()) print(e.tick, who(e), text);
}

}  // namespace sim
