/*
 * Plays sounds through a library bound at run time. One of the bind functions finds the library
 * and fills the shared pointers in `g`; the playing functions then call through them. Before
 * binding, or when the library or a routine is not found, the pointer is null and its call does
 * nothing.
 */
#include "frame/sound.h"

#include "platform/platform.h"

namespace frame::sound {
namespace {

typedef int(SOUND_CALL *PlayFn)(const char *, const char *, int);
typedef int(SOUND_CALL *AliasFn)(const char *);
typedef int(SOUND_CALL *VoidFn)(void);
typedef int(SOUND_CALL *GroupAddFn)(const char *, const char *);

constexpr const char *kLibrary = "GaugeSound";

struct Binding {
  HMODULE handle;
  PlayFn play;
  AliasFn stop;
  VoidFn terminate;
  AliasFn play_group;
  AliasFn delete_group;
  GroupAddFn add_to_group;
  VoidFn status;
  VoidFn status_zero;
};

Binding g;

template <typename Fn>
Fn lookup(const char *name) {
  if (!g.handle) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(g.handle, name)));
}

// The lookup order is the library's documented one.
void lookup_first_three() {
  g.play = lookup<PlayFn>("GaugePlaySound");
  g.stop = lookup<AliasFn>("GaugeStopSound");
  g.terminate = lookup<VoidFn>("TerminateSounds");
}

void lookup_all() {
  lookup_first_three();
  g.play_group = lookup<AliasFn>("PlaySoundGroup");
  g.delete_group = lookup<AliasFn>("DeleteSoundGroup");
  g.add_to_group = lookup<GroupAddFn>("AddSoundToGroup");
  g.status = lookup<VoidFn>("Playing_Sound_Status");
  g.status_zero = lookup<VoidFn>("Set_sound_status_zero");
}

void find_or_load() {
  // A copy already loaded in the process is used first; GetModuleHandleA() does not raise its
  // reference count, LoadLibraryA() does.
  g.handle = GetModuleHandleA(kLibrary);
  if (!g.handle) g.handle = LoadLibraryA(kLibrary);
}

}  // namespace

void bind_initialize() {
  if (!g.handle) g.handle = LoadLibraryA(kLibrary);
  lookup_all();
}

void bind_update() {
  find_or_load();
  lookup_all();
}

// Leaves the group and status pointers as an earlier bind set them; playing, stopping and
// terminating are looked up afresh.
void bind_kill() {
  find_or_load();
  lookup_first_three();
}

void release() {
  if (g.handle) FreeLibrary(g.handle);
}

void play(const char *path, const char *alias, int32_t mode) {
  if (g.play) g.play(path, alias, mode);
}
void play_loop(const char *path, const char *alias) { play(path, alias, 1); }
void stop(const char *alias) {
  if (g.stop) g.stop(alias);
}
void terminate() {
  if (g.terminate) g.terminate();
}
void add_to_group(const char *path, const char *group) {
  if (g.add_to_group) g.add_to_group(path, group);
}
void play_group(const char *group) {
  if (g.play_group) g.play_group(group);
}
void delete_group(const char *group) {
  if (g.delete_group) g.delete_group(group);
}
// Without the library's routine the answer is 0, which a caller cannot tell from a 0 the library
// returned.
int32_t playing_status() { return g.status ? g.status() : 0; }
void set_status_zero() {
  if (g.status_zero) g.status_zero();
}

int32_t detail::g_busy;
void set_busy(int32_t value) { detail::g_busy = value; }

// The group is played only after its last path is added, in array order; a count of 0 still plays
// the group.
void compose(const char *group, const char *const *paths, int count) {
  for (int i = 0; i < count; ++i) add_to_group(paths[i], group);
  play_group(group);
}

}  // namespace frame::sound
