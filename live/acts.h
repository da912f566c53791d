// The captain's hands: every change a person's input makes to the host, as it reaches it
// between two cycles (a press, a release, a dial step, a window, the brake, a spoken command's
// line). The live flight makes each one through here and keeps it with its tick; the host being
// deterministic, a flight's lines and its acts fly it again exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/aircraft.h"
#include "host/host.h"

namespace live {

struct Act {
  enum Op { Press, RightPress, Release, RightRelease, StopRepeat, Key, Brake, Note } op = Press;
  int64_t tick = 0;     // the cycle it came after
  std::string gauge;    // Press, RightPress, Release, RightRelease, StopRepeat
  int x = 0, y = 0;     // Press, RightPress, Release: the point in the gauge's pixels
  int64_t a = 0, b = 0; // Key: event and value; Brake: 1 set, 0 released; Note: the entry's a, b
  std::string name;     // Key: the actor; Note: the entry's name
  std::string text;     // Note: the entry's text
};

// The acts, made.
Act press_act(const std::string &gauge, int x, int y, bool right);
Act release_act(const std::string &gauge, int x, int y, bool right);
Act stop_repeat_act(const std::string &gauge);
Act key_act(uint32_t id, int32_t value, const std::string &actor);
Act brake_act(bool set);
Act note_act(const std::string &name, const std::string &text, int64_t a = 0, int64_t b = 0);

const char *op_name(Act::Op op);
bool op_from_name(const std::string &name, Act::Op *op);

// Makes the change on the host (or the aircraft, for the brake). For a release, whether a spot
// heard it.
bool apply(const Act &act, host::Host &h, host::Aircraft &aircraft);

}  // namespace live
