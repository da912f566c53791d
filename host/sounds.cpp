/*
 * Keeps a list of sounding voices and journals what happens to them; no audio is produced here.
 * Single sounds and groups both enter through start(), which sets the tick a voice ends at, and
 * advance() later removes voices whose tick has come and brings in the next of their group.
 * Durations are measured once for each path and then remembered. The busy status combines the list
 * with a flag that status_zero() sets and start() clears.
 */
#include "host/sounds.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "host/host.h"

namespace host {

int64_t Sounds::duration_ticks(const std::string &path) {
  auto it = durations_.find(path);
  if (it != durations_.end()) return it->second;
  double seconds = host_.options().default_sound_seconds;
  std::string file = host_.map_path(path);
  SF_INFO info{};
  SNDFILE *f = file.empty() ? nullptr : sf_open(file.c_str(), SFM_READ, &info);
  if (f && info.samplerate > 0) {
    seconds = static_cast<double>(info.frames) / info.samplerate;
  } else {
    host_.journal().add(
        {host_.tick(), Kind::Note, host_.actor(), "voice",
         "voice file missing or unreadable, playing it for the default time: " + path});
  }
  if (f) sf_close(f);
  // Rounded up, and at least one tick even for an empty file: at 10 ticks a second, 1.01 seconds
  // become 11 ticks.
  int64_t ticks = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds * kTicksPerSecond)));
  // The default is remembered as well, so a bad file is noted in the journal once, and one that
  // appears later is not picked up.
  durations_[path] = ticks;
  return ticks;
}

bool Sounds::is_playing(const std::string &alias) const {
  for (const auto &p : playing_)
    if (p.alias == alias) return true;
  return false;
}

void Sounds::start(Playing p) {
  p.end_tick = host_.tick() + duration_ticks(p.path);
  p.actor = host_.actor();
  zeroed_ = false;
  // Built before the voice is moved into the list, since its texts are gone from `p` afterwards.
  Entry e{host_.tick(), Kind::SoundStart, host_.actor(), p.alias, p.path, p.mode};
  playing_.push_back(std::move(p));
  host_.journal().add(std::move(e));
}

void Sounds::play(const std::string &path, const std::string &alias, int mode) {
  // A second start of a playing alias does not restart it.
  if (!alias.empty() && is_playing(alias)) return;
  Playing p;
  p.alias = alias;
  p.path = path;
  p.mode = mode;
  start(std::move(p));
}

// Ends all single voices under the alias, so an empty alias ends the plain one-shots. A group's
// voice is left alone even if its name matches, and nothing is journaled when nothing ended.
void Sounds::stop(const std::string &alias) {
  auto it = std::remove_if(playing_.begin(), playing_.end(),
                           [&](const Playing &p) { return !p.group && p.alias == alias; });
  if (it == playing_.end()) return;
  playing_.erase(it, playing_.end());
  host_.journal().add({host_.tick(), Kind::SoundStop, host_.actor(), alias, ""});
}

// Silences groups too, dropping their queues, but the group definitions stay and can be played
// again.
void Sounds::terminate() {
  playing_.clear();
  host_.journal().add({host_.tick(), Kind::Terminate, host_.actor(), "", ""});
}

void Sounds::add_to_group(const std::string &path, const std::string &group) {
  groups_[group].push_back(path);
  host_.journal().add({host_.tick(), Kind::GroupAdd, host_.actor(), group, path});
}

void Sounds::play_group(const std::string &group) {
  auto it = groups_.find(group);
  // Works on a copy: with files a, b, c, a starts and b, c wait in the voice's own queue, so
  // deleting the group does not cut it short.
  std::vector<std::string> files = it == groups_.end() ? std::vector<std::string>{} : it->second;
  std::string joined;
  for (const auto &f : files) joined += (joined.empty() ? "" : "|") + f;
  host_.journal().add({host_.tick(), Kind::GroupPlay, host_.actor(), group, joined,
                       static_cast<int64_t>(files.size())});
  if (files.empty()) return;
  Playing p;
  p.alias = group;
  p.path = files.front();
  p.group = true;
  p.queue.assign(files.begin() + 1, files.end());
  start(std::move(p));
}

void Sounds::delete_group(const std::string &group) {
  groups_.erase(group);
  host_.journal().add({host_.tick(), Kind::GroupDelete, host_.actor(), group, ""});
}

int Sounds::status() const { return !zeroed_ && !playing_.empty() ? 1 : 0; }

void Sounds::status_zero() {
  zeroed_ = true;
  host_.journal().add({host_.tick(), Kind::StatusZero, host_.actor(), "", ""});
}

void Sounds::advance(int64_t tick) {
  // Successors wait here until the loop is done, because adding to playing_ inside it could move
  // the voice `p` refers to.
  std::vector<Playing> next;
  for (size_t i = 0; i < playing_.size();) {
    Playing &p = playing_[i];
    // Looping voices have no end by time. Others end on their tick: end_tick 50 is finished at
    // advance(50).
    if (p.mode == 1 || p.end_tick > tick) {
      ++i;
      continue;
    }
    host_.journal().add({tick, Kind::SoundEnd, p.actor, p.alias, p.path});
    if (p.group && !p.queue.empty()) {
      Playing n;
      n.alias = p.alias;
      n.group = true;
      n.actor = p.actor;
      n.path = p.queue.front();
      n.queue.assign(p.queue.begin() + 1, p.queue.end());
      next.push_back(std::move(n));
    }
    // The next voice slides into position i, so i must not move on.
    playing_.erase(playing_.begin() + static_cast<long>(i));
  }
  // These bypass start(), so a status that was zeroed stays 0 when a group moves to its next
  // voice.
  for (auto &n : next) {
    // The group's next voice is played on behalf of whoever started the group.
    n.end_tick = tick + duration_ticks(n.path);
    host_.journal().add({tick, Kind::SoundStart, n.actor, n.alias, n.path, 0});
    playing_.push_back(std::move(n));
  }
}

}  // namespace host
