// The small deeds a flow's timed rows perform: open or close a panel window, click a switch in
// one, type a key combination, say a voice. Each is a function without arguments, so that a row
// names it as data (`open<kTarvoxOverhead>`, `click<kPack2Off>`).
#pragma once

#include <stdint.h>

#include "frame/remote.h"
#include "frame/services.h"
#include "frame/sound.h"

namespace deckbar::acts {

struct Window {
  int32_t ident;      // for opening and closing
  const char *title;  // for finding it when clicking
};

// The panel windows the crew works in.
constexpr Window kOverhead{24, "Overhead"};  // the aircraft's own
constexpr Window kTarvoxOverhead{23500, "Tarvox Overhead"};
constexpr Window kRadioPanel{31500, "Tarvox Radio Panel"};
constexpr Window kGearPanel{32000, "Tarvox Gear Panel"};
constexpr Window kThrottles{37000, "Tarvox Throttles"};

// A switch: where it is in its window and which button works it.
struct Switch {
  const Window *window;
  frame::RelPoint at;
  frame::Button button;
};

template <const Window &W>
void open() {
  frame::open_panel_window(W.ident);
}
template <const Window &W>
void close() {
  frame::close_panel_window(W.ident);
}
template <const Switch &S>
void click() {
  frame::remote_click(S.window->title, S.at, S.button);
}
template <char Letter>
void tab_ctrl() {
  frame::send_tab_ctrl(Letter);
}
template <const char *Voice>
void say() {
  frame::sound::play(Voice);
}

}  // namespace deckbar::acts
