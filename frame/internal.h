// Frame cells that inline helpers in the frame's headers read directly, every tick. They lie in
// the plug-in's own file: marked so, they are read without a lookup through its symbol table.
#pragma once

#if defined(_WIN32)
#define FRAME_INTERNAL
#else
#define FRAME_INTERNAL __attribute__((visibility("hidden")))
#endif
