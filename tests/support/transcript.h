// One plug-in's part of the journal as short lines, each with its tick counted from a start:
// "+401 open 23500", "+431 click left Tarvox Overhead 420,993", "+496 keys Tab+Ctrl+A",
// "+521 say fo\doorsauto.wav", "+581 group push". A press and its release at the same point in
// the same tick make one click; keys pressed in order and let go in reverse within one tick make
// one combination. Anything that does not pair up is written as it came, so a test sees it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/journal.h"

namespace testing_support {

inline std::string key_name(int64_t vk) {
  switch (vk) {
    case 0x09: return "Tab";
    case 0x10: return "Shift";
    case 0x11: return "Ctrl";
    default: return std::string(1, static_cast<char>(vk));
  }
}

inline std::string voice_name(const std::string &path) {
  const std::string prefix = "sound\\tarvox\\747\\";
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// The entries of `actor` from tick `start` on; crew-variable writes only when asked for.
inline std::vector<std::string> transcript(const host::Journal &journal, const std::string &actor,
                                           int64_t start, bool crew_writes = false) {
  using host::Kind;
  std::vector<std::string> out;
  std::vector<host::Entry> mine = journal.where(
      [&](const host::Entry &e) { return e.actor == actor && e.tick >= start; });
  char buf[256];
  for (size_t i = 0; i < mine.size(); ++i) {
    const host::Entry &e = mine[i];
    std::string at = "+" + std::to_string(e.tick - start) + " ";
    switch (e.kind) {
      case Kind::KeyEvent:
        if (e.a == 0x103CB)
          out.push_back(at + "open " + std::to_string(e.b));
        else if (e.a == 0x103CC)
          out.push_back(at + "close " + std::to_string(e.b));
        else {
          snprintf(buf, sizeof buf, "key 0x%llX=%lld", static_cast<unsigned long long>(e.a),
                   static_cast<long long>(e.b));
          out.push_back(at + buf);
        }
        break;
      case Kind::Post: {
        bool press = e.a == 0x0201 || e.a == 0x0204;
        uint32_t lp = static_cast<uint32_t>(e.c);
        snprintf(buf, sizeof buf, "%s %s %u,%u", e.a <= 0x0202 ? "left" : "right", e.name.c_str(),
                 lp & 0xFFFF, lp >> 16);
        if (press && i + 1 < mine.size() && mine[i + 1].kind == Kind::Post &&
            mine[i + 1].a == e.a + 1 && mine[i + 1].c == e.c && mine[i + 1].name == e.name &&
            mine[i + 1].tick == e.tick && e.b == 1 && mine[i + 1].b == 1) {
          out.push_back(at + "click " + buf);
          ++i;
        } else {
          out.push_back(at + (press ? "press " : "release ") + buf + " w=" + std::to_string(e.b));
        }
        break;
      }
      case Kind::Keystroke: {
        // Downs in order, then the same keys up in reverse, all in one tick.
        size_t j = i;
        std::vector<int64_t> downs;
        while (j < mine.size() && mine[j].kind == Kind::Keystroke && mine[j].b == 0 &&
               mine[j].tick == e.tick)
          downs.push_back(mine[j++].a);
        bool paired = !downs.empty();
        for (size_t k = 0; paired && k < downs.size(); ++k) {
          const host::Entry *up = j + k < mine.size() ? &mine[j + k] : nullptr;
          paired = up && up->kind == Kind::Keystroke && up->b == 2 && up->tick == e.tick &&
                   up->a == downs[downs.size() - 1 - k];
        }
        if (paired) {
          std::string combo;
          for (int64_t vk : downs) combo += (combo.empty() ? "" : "+") + key_name(vk);
          out.push_back(at + "keys " + combo);
          i = j + downs.size() - 1;
        } else {
          out.push_back(at + (e.b == 0 ? "down " : "up ") + key_name(e.a));
        }
        break;
      }
      case Kind::SoundStart:
        out.push_back(at + "say " + voice_name(e.text) + (e.name.empty() ? "" : " as " + e.name) +
                      (e.a != 0 ? " mode " + std::to_string(e.a) : ""));
        break;
      case Kind::GroupAdd: out.push_back(at + "add " + e.name + " " + voice_name(e.text)); break;
      case Kind::GroupPlay: out.push_back(at + "group " + e.name); break;
      case Kind::GroupDelete: out.push_back(at + "delete " + e.name); break;
      case Kind::CrewWrite:
        if (crew_writes) out.push_back(at + "set " + e.name + "=" + std::to_string(e.a));
        break;
      default: break;
    }
  }
  return out;
}

}  // namespace testing_support
