/*
 * Keeps entries in arrival order, passes each to the subscribers as it comes in, and answers
 * queries by scanning the list and returning copies, so a result outlives later additions or a
 * clear. For output, write_json turns one entry into one line, taking its label from kind_name,
 * its escaping from json_quoted and its numeric fields from a switch on the kind; write_jsonl
 * repeats that for the stored list.
 */
#include "host/journal.h"

#include <cstdio>

namespace host {

const char *kind_name(Kind kind) {
  switch (kind) {
    case Kind::SoundStart: return "sound";
    case Kind::SoundStop: return "sound_stop";
    case Kind::SoundEnd: return "sound_end";
    case Kind::Terminate: return "terminate_sounds";
    case Kind::StatusZero: return "sound_status_zero";
    case Kind::GroupAdd: return "group_add";
    case Kind::GroupPlay: return "group_play";
    case Kind::GroupDelete: return "group_delete";
    case Kind::KeyEvent: return "key_event";
    case Kind::WindowOpen: return "window_open";
    case Kind::WindowClose: return "window_close";
    case Kind::Post: return "post";
    case Kind::Keystroke: return "keystroke";
    case Kind::CrewWrite: return "crew";
    case Kind::Click: return "click";
    case Kind::TokenSet: return "token";
    case Kind::Note: return "note";
  }
  // Reached only by a value outside the enum. With no default case above, a compiler that warns
  // about switches can point out a new Kind that has no label yet.
  return "?";
}

void Journal::add(Entry e) {
  entries_.push_back(std::move(e));
  // The reference points into entries_, so a subscriber must copy what it wants to keep, and must
  // not add to or clear the journal during the call.
  for (auto &fn : subscribers_) fn(entries_.back());
}

std::vector<Entry> Journal::of(Kind kind) const {
  return where([kind](const Entry &e) { return e.kind == kind; });
}

std::vector<Entry> Journal::where(const std::function<bool(const Entry &)> &pred) const {
  std::vector<Entry> out;
  for (const auto &e : entries_)
    if (pred(e)) out.push_back(e);
  return out;
}

// An empty actor matches all actors, here and in key_events.
std::vector<std::string> Journal::sounds(const std::string &actor) const {
  std::vector<std::string> out;
  for (const auto &e : entries_)
    if (e.kind == Kind::SoundStart && (actor.empty() || e.actor == actor)) out.push_back(e.text);
  return out;
}

std::vector<std::pair<uint32_t, int32_t>> Journal::key_events(const std::string &actor) const {
  std::vector<std::pair<uint32_t, int32_t>> out;
  // Entry holds its numbers as 64-bit values; the casts bring back the unsigned id and the signed
  // value.
  for (const auto &e : entries_)
    if (e.kind == Kind::KeyEvent && (actor.empty() || e.actor == actor))
      out.emplace_back(static_cast<uint32_t>(e.a), static_cast<int32_t>(e.b));
  return out;
}

std::optional<Entry> Journal::first(Kind kind, const std::string &name) const {
  for (const auto &e : entries_)
    if (e.kind == kind && (name.empty() || e.name == name)) return e;
  return std::nullopt;
}

// Scans from the newest entry back, so the first hit is the latest; an empty name matches any
// name.
std::optional<Entry> Journal::last(Kind kind, const std::string &name) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->kind == kind && (name.empty() || it->name == name)) return *it;
  return std::nullopt;
}

std::string json_quoted(const std::string &s) {
  std::string out = "\"";
  // Unsigned matters: as signed chars, bytes from 0x80 up would be negative and fall into the
  // control-character branch. They pass through unchanged, so UTF-8 text survives.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {
void json_string(std::ostream &out, const std::string &s) { out << json_quoted(s); }
}  // namespace

void Journal::write_json(std::ostream &out, const Entry &e) {
  // Time is in seconds at 18 ticks each, so tick 27 gives 1.5. Digits follow the stream's
  // precision setting.
  out << "{\"tick\":" << e.tick << ",\"time\":" << static_cast<double>(e.tick) / 18.0
      << ",\"kind\":\"" << kind_name(e.kind) << "\",\"actor\":";
  json_string(out, e.actor);
  if (!e.name.empty()) {
    out << ",\"name\":";
    json_string(out, e.name);
  }
  if (!e.text.empty()) {
    out << ",\"text\":";
    json_string(out, e.text);
  }
  switch (e.kind) {
    case Kind::SoundStart: out << ",\"mode\":" << e.a; break;
    case Kind::KeyEvent: out << ",\"id\":" << e.a << ",\"value\":" << e.b; break;
    case Kind::WindowOpen:
    case Kind::WindowClose: out << ",\"ident\":" << e.a; break;
    case Kind::Post:
      // The long parameter packs a point, x in the low 16 bits and signed y in the high 16:
      // 0x00140064 gives x 100, y 20.
      out << ",\"msg\":" << e.a << ",\"wparam\":" << e.b << ",\"lparam\":" << e.c
          << ",\"x\":" << (e.c & 0xFFFF) << ",\"y\":" << (static_cast<int32_t>(e.c) >> 16);
      break;
    case Kind::Keystroke:
      out << ",\"vk\":" << e.a << ",\"scan\":" << e.c << ",\"flags\":" << e.b;
      break;
    case Kind::CrewWrite: out << ",\"value\":" << e.a << ",\"old\":" << e.b; break;
    case Kind::Click: out << ",\"x\":" << e.a << ",\"y\":" << e.b << ",\"event\":" << e.c; break;
    case Kind::TokenSet: out << ",\"token\":" << e.a << ",\"value\":" << e.real; break;
    case Kind::GroupPlay: out << ",\"count\":" << e.a; break;
    default: break;
  }
  out << "}\n";
}

void Journal::write_jsonl(std::ostream &out) const {
  for (const auto &e : entries_) write_json(out, e);
}

}  // namespace host
