// The journal: every effect of every plug-in with its tick. Tests assert on it; the timeline,
// the JSON Lines file and the audio renderer read it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace host {

enum class Kind {
  SoundStart,   // a voice began to play: name = alias or group, text = file path, a = mode
  SoundStop,    // a playing sound was stopped (GaugeStopSound): name = alias
  SoundEnd,     // a voice finished by itself: name = alias or group, text = path
  Terminate,    // TerminateSounds
  StatusZero,   // Set_sound_status_zero
  GroupAdd,     // name = group, text = path
  GroupPlay,    // name = group, text = the files joined with '|', a = count
  GroupDelete,  // name = group
  KeyEvent,     // a = event id, b = value (signed)
  WindowOpen,   // a = ident, name = title (empty for a window the configuration lacks)
  WindowClose,  // a = ident, name = title
  Post,         // name = window title, a = message, b = word parameter, c = long parameter
  Keystroke,    // a = virtual key, b = flags (0 down, 2 up), c = scan code
  CrewWrite,    // name = variable, a = new value, b = old value
  Click,        // name = gauge, a = x, b = y, c = event bits (input delivered to a spot)
  TokenSet,     // a = token id, value in `real`
  Note,         // text
};

const char *kind_name(Kind kind);

// A text as a JSON string, quotes included (the journal's lines and the live page's events).
std::string json_quoted(const std::string &s);

struct Entry {
  int64_t tick = 0;
  Kind kind = Kind::Note;
  std::string actor;  // gauge name, "host", or "captain" for input
  std::string name;
  std::string text;
  int64_t a = 0, b = 0, c = 0;
  double real = 0;
};

class Journal {
 public:
  void add(Entry e);
  const std::vector<Entry> &entries() const { return entries_; }
  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }

  // Queries.
  std::vector<Entry> of(Kind kind) const;
  std::vector<Entry> where(const std::function<bool(const Entry &)> &pred) const;
  // Started voice files (SoundStart texts) in order, optionally only from one actor.
  std::vector<std::string> sounds(const std::string &actor = "") const;
  // Key events as (id, value) pairs in order.
  std::vector<std::pair<uint32_t, int32_t>> key_events(const std::string &actor = "") const;
  std::optional<Entry> first(Kind kind, const std::string &name = "") const;
  std::optional<Entry> last(Kind kind, const std::string &name = "") const;

  // Subscribers see each entry as it is added (the timeline prints live with this).
  void subscribe(std::function<void(const Entry &)> fn) { subscribers_.push_back(std::move(fn)); }

  static void write_json(std::ostream &out, const Entry &e);
  void write_jsonl(std::ostream &out) const;

 private:
  std::vector<Entry> entries_;
  std::vector<std::function<void(const Entry &)>> subscribers_;
};

}  // namespace host
