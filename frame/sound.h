// The binding to the sound library "GaugeSound", looked up by name at run time. A function the
// library does not have is never called: the plug-in then stays silent.
#pragma once

#include <stdint.h>

#include "frame/internal.h"

namespace frame::sound {

// Binding moments of the service cycle.
void bind_initialize();  // load if no handle yet, look up all eight functions
void bind_update();      // find or load by name, look up all eight again
void bind_kill();        // find or load, look up the first three
void release();          // release the stored handle once; the handle itself is kept

// Calls into the library. Paths are relative voice file paths; one-shot voices pass alias "".
void play(const char *path, const char *alias = "", int32_t mode = 0);
void play_loop(const char *path, const char *alias);
void stop(const char *alias);
void terminate();
void add_to_group(const char *path, const char *group);
void play_group(const char *group);
void delete_group(const char *group);
int32_t playing_status();
void set_status_zero();

// The plug-in's sound-busy value for this tick (the status read at pre-update). Read by many
// rules on every tick: inline.
namespace detail {
extern FRAME_INTERNAL int32_t g_busy;
}
inline int32_t busy() { return detail::g_busy; }
void set_busy(int32_t value);

// A composed announcement: the files added to a named group in order, then played at once.
void compose(const char *group, const char *const *paths, int count);

}  // namespace frame::sound
