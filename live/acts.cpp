/*
 * Builds input acts, names them and carries them out. Each builder fills just the fields its op
 * uses and leaves tick at 0 for the caller to set; apply then picks the host or aircraft call by
 * op.
 */
#include "live/acts.h"

#include <iterator>

namespace live {

namespace {
constexpr const char *kOpNames[] = {"press", "right press", "release", "right release",
                                    "stop repeat", "key", "brake", "note"};
// The names are indexed by Op, so they must keep the enum's order; this catches a wrong count but
// not two names swapped.
static_assert(std::size(kOpNames) == Act::Note + 1);
}  // namespace

Act press_act(const std::string &gauge, int x, int y, bool right) {
  Act k;
  k.op = right ? Act::RightPress : Act::Press;
  k.gauge = gauge;
  k.x = x;
  k.y = y;
  return k;
}

// Borrows press_act for the gauge and point, then replaces the op it set.
Act release_act(const std::string &gauge, int x, int y, bool right) {
  Act k = press_act(gauge, x, y, false);
  k.op = right ? Act::RightRelease : Act::Release;
  return k;
}

Act stop_repeat_act(const std::string &gauge) {
  Act k;
  k.op = Act::StopRepeat;
  k.gauge = gauge;
  return k;
}

Act key_act(uint32_t id, int32_t value, const std::string &actor) {
  Act k;
  k.op = Act::Key;
  k.a = id;
  k.b = value;
  k.name = actor;
  return k;
}

Act brake_act(bool set) {
  Act k;
  k.op = Act::Brake;
  k.a = set ? 1 : 0;
  return k;
}

Act note_act(const std::string &name, const std::string &text, int64_t a, int64_t b) {
  Act k;
  k.op = Act::Note;
  k.name = name;
  k.text = text;
  k.a = a;
  k.b = b;
  return k;
}

const char *op_name(Act::Op op) { return kOpNames[op]; }

// The match is exact, and an unknown name leaves *op as it was.
bool op_from_name(const std::string &name, Act::Op *op) {
  for (size_t i = 0; i < std::size(kOpNames); ++i)
    if (name == kOpNames[i]) {
      *op = static_cast<Act::Op>(i);
      return true;
    }
  return false;
}

// The left release alone returns the host's answer; the other ops end in false.
bool apply(const Act &act, host::Host &h, host::Aircraft &aircraft) {
  switch (act.op) {
    case Act::Press: h.press(act.gauge, act.x, act.y); break;
    case Act::RightPress: h.right_press(act.gauge, act.x, act.y); break;
    case Act::Release: return h.release(act.gauge, act.x, act.y);
    case Act::RightRelease: h.right_release(act.gauge); break;
    case Act::StopRepeat: h.stop_repeat(act.gauge); break;
    case Act::Key:
      h.key_event(static_cast<uint32_t>(act.a), static_cast<int32_t>(act.b), act.name);
      break;
    case Act::Brake: aircraft.set_parking_brake(act.a != 0); break;
    case Act::Note:
      // The entry gets the host's current tick, not act.tick, so a replay must apply the act at
      // the right cycle.
      h.journal().add({h.tick(), host::Kind::Note, "captain", act.name, act.text, act.a, act.b});
      break;
  }
  return false;
}

}  // namespace live
