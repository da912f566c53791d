// Working the aircraft's switches as a user would: clicks posted into panel windows at a
// relative point, and keystrokes for switches bound to keyboard commands.
#pragma once

#include <stdint.h>

namespace frame {

enum class Button : int32_t { Left = 0, Right = 1 };

// The click lands at a/b of the window's width and c/d of its height; b and d are the target
// panel's design size, a and c the switch's position on it.
struct RelPoint {
  float a, b, c, d;
};

// Posts one press and one release into the window titled `title`, docked in the main window
// or undocked in a floating window of its own. Nothing is posted when there is no such window.
void remote_click(const char *title, RelPoint at, Button button = Button::Left);

// The long parameter of a click message for a window of the given size: y in the high word,
// x cut to its low 16 bits, computed with the screen's pixels per millimetre as the click does.
int32_t click_lparam(int32_t width, int32_t height, RelPoint at, float px, float py);

// Key combinations: all keys down in order, then up in reverse order, within one tick.
void send_keys(const uint8_t *keys, int count);
void send_tab_ctrl(char letter);    // Tab+Ctrl+letter
void send_shift_ctrl(char letter);  // Shift+Ctrl+letter
void send_shift(char letter);       // Shift+letter

}  // namespace frame
