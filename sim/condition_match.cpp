/*
 * Decides whether one journal entry satisfies one scenario condition, keeping no state between
 * calls. The condition's kind picks which entry kind and fields are tested, and sounds, keys and
 * clicks must also pass the actor filter, which window events skip. Voice paths are compared in
 * lower case after both are shortened.
 */
#include "sim/condition_match.h"

#include "host/text_util.h"
#include "sim/names.h"

namespace sim {

bool voice_matches(const std::string &pattern, const std::string &path) {
  std::string p = host::lower(short_voice_path(full_voice_path(pattern)));
  std::string v = host::lower(short_voice_path(path));
  for (auto &c : p)
    if (c == '/') c = '\\';
  if (p == v) return true;
  // A shorter pattern matches as the tail of the path, but just after a backslash: gear.wav fits
  // x\gear.wav and not x\nogear.wav. The size test also keeps the index below from wrapping.
  return v.size() > p.size() && v.compare(v.size() - p.size(), p.size(), p) == 0 &&
         v[v.size() - p.size() - 1] == '\\';
}

bool by_matches(const std::string &by, const host::Entry &e) {
  if (by.empty()) return true;
  std::string k = fold(by);
  std::string role = fold(e.kind == host::Kind::SoundStart ? speaker(e.text, e.actor) : actor_role(e.actor));
  return k == fold(e.actor) || role.rfind(k, 0) == 0 || (k == "fo" && role == "firstofficer");
}

bool event_matches(const Condition &c, const host::Entry &e, const std::string &title) {
  switch (c.kind) {
    case Condition::Sound:
      return e.kind == host::Kind::SoundStart && voice_matches(c.text, e.text) && by_matches(c.by, e);
    case Condition::Key:
      return e.kind == host::Kind::KeyEvent && static_cast<uint32_t>(e.a) == c.id &&
             (!c.has_value || static_cast<double>(e.b) == c.value) && by_matches(c.by, e);
    case Condition::Click:
      return e.kind == host::Kind::Post && (e.a == 0x0201 || e.a == 0x0204) && e.name == title && by_matches(c.by, e);
    case Condition::WindowEvent:
      return e.kind == (c.open ? host::Kind::WindowOpen : host::Kind::WindowClose) &&
             (c.text.empty() ? static_cast<uint32_t>(e.a) == c.id : e.name == c.text);
    default:
      return false;
  }
}

}  // namespace sim
