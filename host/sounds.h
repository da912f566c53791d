// The sound library stand-in "GaugeSound": one-shot and looping sounds by alias, groups played
// in order, and the busy status. Time is counted in ticks; a voice lasts as long as its file
// under the simulator folder (read with libsndfile), else a fixed default.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

class Host;

struct Playing {
  std::string actor;  // who started it
  std::string alias;  // alias, group name for a group's voice, "" for a plain one-shot
  std::string path;
  int mode = 0;       // 1 loops until stopped
  int64_t end_tick = 0;
  std::vector<std::string> queue;  // the rest of a group, played after this one
  bool group = false;
};

class Sounds {
 public:
  explicit Sounds(Host &host) : host_(host) {}

  void play(const std::string &path, const std::string &alias, int mode);
  void stop(const std::string &alias);
  void terminate();
  void add_to_group(const std::string &path, const std::string &group);
  void play_group(const std::string &group);
  void delete_group(const std::string &group);
  int status() const;
  void status_zero();

  // Called by the host at the start of each cycle: ends voices whose time is up and starts
  // the next voice of each group.
  void advance(int64_t tick);

  const std::vector<Playing> &playing() const { return playing_; }
  bool is_playing(const std::string &alias) const;
  // Duration of a voice file in ticks (cached); the default for a missing or unreadable file.
  int64_t duration_ticks(const std::string &path);

 private:
  void start(Playing p);
  Host &host_;
  std::vector<Playing> playing_;
  std::map<std::string, std::vector<std::string>> groups_;
  std::map<std::string, int64_t> durations_;
  bool zeroed_ = false;
};

}  // namespace host
