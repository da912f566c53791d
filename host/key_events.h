// The simulator's numbers for what the host itself acts on and its drivers send: the captain's
// command dial and the panel windows. Data only.
#pragma once

#include <cstdint>

namespace host {

constexpr uint32_t kDialToken = 615;                               // the command dial's value
constexpr uint32_t kDialUp = 0x10311, kDialDown = 0x10312;         // one step of 10 either way
constexpr uint32_t kOpenWindow = 0x103CB, kCloseWindow = 0x103CC;  // value: the window's ident

}  // namespace host
