// The cruise cabin panel: the captain's cruise brief, and from it the cabin timeline on the
// simulator clock: meals and entertainment announcements, a cabin call every 30 minutes and,
// picked when the brief was given, one cabin event. Also the FIX GLASS warning.
#include <stdio.h>

#include "frame/announce.h"
#include "frame/crew_names.h"
#include "frame/module.h"
#include "frame/schedule.h"
#include "frame/sound.h"

namespace {

using frame::ElementHeader;

constexpr int32_t kWindow = 40000;
constexpr int32_t kCabinWindow = 46000;
constexpr const char *kGroup = "cr";
constexpr int32_t kSecondsPerDay = 86400;

#define CRBRIEF "sound\\tarvox\\747\\crbrief\\"
constexpr const char *kChime = "sound\\tarvox\\747\\misc\\fachime.wav";
constexpr const char *kReset = "sound\\tarvox\\747\\misc\\reset.wav";

// Cabin events: the cruise minute and selector that start each, and the interphone call.
struct CabinEvent {
  // Compared with cruise_minute, which wraps at 60, so a value outside 0 to 59 would never match.
  int32_t minute;
  // play_brief picks this event when chance reads ten times this number, so selector 2 needs
  // exactly 20.
  int32_t selector;
  int32_t intercom;
  bool sick;  // a sick passenger: raised when the event starts
};
// A row's position ties it to the same index in S.events, S.event_done and kEventCalls, so
// reordering here means reordering kEventCalls too.
constexpr CabinEvent kEvents[] = {
    {10, 1, 7, false},
    {20, 2, 10, true},
    {26, 3, 12, false},
};
constexpr int kEventCount = frame::count(kEvents);

// Written by hand because State sizes its latches with it before kAnnouncements is defined; a
// static_assert below the table keeps the two equal.
constexpr int kAnnouncementCount = 2;  // meals, entertainment

struct Timer {
  // kStarting lasts until the next cabin_timeline tick, where run_timer reads the clock and moves
  // on to kRunning.
  enum : int32_t { kStopped = 0, kStarting = 1, kRunning = 2 };
};

struct State {
  // Cruise brief.
  int32_t level;    // optimum engine-out flight level, 260 to 360
  int32_t weather;  // 0 good, 1 fair, 2 poor
  int32_t request;
  int32_t stage;
  // Cabin timeline.
  int32_t timer;
  int32_t cruise_start, periodic_start;      // seconds of the day
  int32_t cruise_elapsed, periodic_elapsed;  // seconds
  int32_t cruise_minute, periodic_minute;    // whole minutes, modulo 60
  int32_t selector;                          // cabin event 1 to 3, 0 for none
  frame::Timed periodic;
  frame::Timed events[kEventCount];
  // These latches are cleared by reset() alone. A repeated brief restarts the clock but does not
  // repeat an event or announcement already made.
  int32_t event_done[kEventCount];
  int32_t announced[kAnnouncementCount];
  int32_t first_start_done;
  int32_t cruise_end_done;
};
State S;

frame::CrewVar mode = frame::crew_var(crew::mode);
frame::CrewVar intercom = frame::crew_var(crew::intercom);
frame::CrewVar sglass = frame::crew_var(crew::sglass);
frame::CrewVar lightson = frame::crew_var(crew::lightson);
frame::CrewVar fapa = frame::crew_var(crew::fapa);
frame::CrewVar sick = frame::crew_var(crew::sick);
frame::CrewVar flttime = frame::crew_var(crew::flttime);
frame::CrewVar *const kCrew[] = {&mode, &intercom, &sglass, &lightson, &fapa, &sick, &flttime};

frame::Token time_of_day = frame::token(557);
frame::Token chance = frame::token(5);
frame::Token *const kTokens[] = {&time_of_day, &chance};

constexpr int32_t kLevelLowest = 260, kLevelHighest = 360, kLevelStep = 10;
constexpr int32_t kWeatherWorst = 2;
constexpr const char *kWeatherTexts[] = {"Good", "Fair", "Poor"};
constexpr const char *kWeatherFiles[] = {CRBRIEF "good.wav", CRBRIEF "fine.wav",
                                         CRBRIEF "bad.wav"};

template <int N>
const char *entry(const char *const (&list)[N], int32_t index) {
  // An index outside the list gives nullptr, which weather_box turns into empty text.
  return index >= 0 && index < N ? list[index] : nullptr;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void reset() {
  S = State{};
  // State{} leaves the level at 0, which is outside the selectable range and would make level()
  // name 0.wav.
  S.level = kLevelLowest;
  flttime = 0;
}

// Cruise brief stages.
const char *opening() { return CRBRIEF "start.wav"; }
const char *level() {
  // Static because the returned pointer is used after the call ends. Level 260 gives a path ending
  // in 260.wav, which takes 33 of the 48 bytes with its terminator.
  static char path[48];
  snprintf(path, sizeof path, CRBRIEF "%d.wav", S.level);
  return path;
}
const char *weather() { return entry(kWeatherFiles, S.weather); }

constexpr frame::sound::Pick kBrief[] = {opening, level, weather};
constexpr auto kComposer = frame::sound::announcement(kGroup, kBrief);

double GAUGE_CALL brief_composer(ElementHeader *e) {
  frame::hidden_value(e);
  if (S.request == 1) frame::sound::advance(S.stage, kComposer);
  return 0;
}

// The cabin timeline.
int32_t now() { return time_of_day.whole(); }

// Seconds since `start`, across midnight.
int32_t elapsed_since(int32_t start) {
  // A start at 86390 read at 20 gives -86370, and adding a day makes that 30 seconds. Only one
  // midnight can be crossed this way.
  int32_t s = static_cast<int32_t>(time_of_day.value() - start);
  return s < 0 ? s + kSecondsPerDay : s;
}
// Drops the odd seconds, then wraps each hour: 3725 becomes 3720, which is 62 minutes and so 2.
int32_t minute_of(int32_t elapsed) { return (elapsed - elapsed % 60) / 60 % 60; }

void chime() { frame::sound::play(kChime); }

// The periodic cabin call: chime, open the cabin window on interphone call 5, and close it
// again 260 ticks later; the next call is 30 minutes from its end.
void periodic_open() {
  frame::open_panel_window(kCabinWindow);
  intercom = 5;
}
// Moving periodic_start takes the minute off 30 before periodic_call looks again, so the finished
// call does not start anew at once. cruise_start stays put, which keeps events and announcements
// on the cruise clock.
void periodic_close() {
  frame::close_panel_window(kCabinWindow);
  intercom = 0;
  S.periodic_start = now();
  S.periodic_minute = 0;
}
// The second column counts ticks from the start of the sequence: chime at 20, open at 40, close at
// 300.
constexpr frame::Step kPeriodicCall[] = {
    {0, 20, chime, 1},
    {1, 40, periodic_open, 2},
    {2, 300, periodic_close, frame::kEnd},
};
constexpr int32_t kPeriodicMinute = 30;

// A cabin event chimes, opens the cabin window on its interphone call and leaves it open.
template <int I>
void event_open() {
  frame::open_panel_window(kCabinWindow);
  // Nothing in the event's own sequence clears this. A periodic call that follows sets intercom to
  // 5, then to 0, and closes the same window.
  intercom = kEvents[I].intercom;
}
template <int I>
constexpr frame::Step kEventCall[] = {
    {0, 20, chime, 1},
    {1, 40, event_open<I>, frame::kEnd},
};
// Step actions take no arguments, so each event gets its own event_open through the template
// index. A new row in kEvents needs an entry here as well, or the assertion below stops the build.
constexpr frame::Steps kEventCalls[] = {kEventCall<0>, kEventCall<1>, kEventCall<2>};
static_assert(frame::count(kEventCalls) == kEventCount);

// Once-per-load cabin announcements, made while the flight attendants announce.
bool always() { return true; }
// The unsigned comparison counts a negative flttime as long: -1 becomes 4294967295. After reset()
// flttime is 0, so the flight counts as short until it is set.
bool long_flight() { return static_cast<uint32_t>(flttime.get()) >= 240u; }
struct CabinAnnouncement {
  int32_t minute;
  const char *file;
  bool (*allowed)();
};
constexpr CabinAnnouncement kAnnouncements[] = {
    {5, "sound\\tarvox\\747\\facabin\\meals.wav", always},
    {35, "sound\\tarvox\\747\\facabin\\ife.wav", long_flight},
};
static_assert(frame::count(kAnnouncements) == kAnnouncementCount);

void periodic_call() {
  // Minute 30 lasts for many ticks, and running() keeps the sequence from being started again on
  // each of them.
  if (S.periodic_minute == kPeriodicMinute && S.timer == Timer::kRunning &&
      !S.periodic.running())
    S.periodic.start();
  // Ticked whatever the timer says, so a call under way when the descent stops the timer still
  // gets to close its window.
  frame::tick(S.periodic, kPeriodicCall);
}

void run_timer() {
  if (S.timer == Timer::kStarting) {
    // Both clocks start from one reading, and control goes on into the running branch, so the
    // minutes are already fresh in this tick.
    S.cruise_start = S.periodic_start = now();
    S.timer = Timer::kRunning;
  }
  if (S.timer == Timer::kRunning) {
    S.cruise_elapsed = elapsed_since(S.cruise_start);
    S.periodic_elapsed = elapsed_since(S.periodic_start);
    S.cruise_minute = minute_of(S.cruise_elapsed);
    S.periodic_minute = minute_of(S.periodic_elapsed);
  } else {
    S.cruise_elapsed = S.periodic_elapsed = 0;
  }
}

void end_of_cruise() {
  // This has to follow run_timer: the minutes just computed are zeroed before announcements() and
  // cabin_events() compare them. The latch allows one such stop until reset().
  if (mode == crew::stage::kDescent && S.timer == Timer::kRunning && !S.cruise_end_done) {
    S.cruise_end_done = 1;
    S.timer = Timer::kStopped;
    S.cruise_minute = S.periodic_minute = 0;
  }
}

void first_start() {
  if (S.timer == Timer::kRunning && !S.first_start_done) {
    S.first_start_done = 1;
    S.cruise_minute = S.periodic_minute = 0;
  }
}

void announcements() {
  for (int i = 0; i < frame::count(kAnnouncements); ++i) {
    const CabinAnnouncement &a = kAnnouncements[i];
    // Tested throughout the minute, so setting fapa during minute 5 still plays the meals file. If
    // that minute passes without it, the wrapped count offers it again at minute 65 while the
    // timer runs.
    if (S.cruise_minute == a.minute && fapa == 1 && a.allowed() && !S.announced[i]) {
      S.announced[i] = 1;
      frame::sound::play(a.file);
    }
  }
}

void cabin_events() {
  for (int i = 0; i < kEventCount; ++i) {
    const CabinEvent &ev = kEvents[i];
    // The latch keeps the sequence from starting again on the later ticks of the same minute.
    if (S.cruise_minute == ev.minute && S.selector == ev.selector && !S.event_done[i]) {
      S.event_done[i] = 1;
      S.events[i].start();
      if (ev.sick) sick = 1;
    }
    // Stays outside the condition, which is false again once the latch is set; otherwise the
    // sequence would never reach its chime.
    frame::tick(S.events[i], kEventCalls[i]);
  }
}

// periodic_call comes first and so acts on the minute left by the previous tick. The functions
// after run_timer work on the minutes of this tick.
double GAUGE_CALL cabin_timeline(ElementHeader *e) {
  frame::hidden_value(e);
  periodic_call();
  run_timer();
  end_of_cruise();
  first_start();
  announcements();
  cabin_events();
  return 0;
}

double GAUGE_CALL weather_box(ElementHeader *e) {
  const char *t = entry(kWeatherTexts, S.weather);
  frame::write_text(e, "%s", t ? t : "");
  frame::set_lit(e, true);
  return 0;
}

double GAUGE_CALL status_line(ElementHeader *e) {
  frame::write_text(e, "%s", mode == crew::stage::kCruise ? "CRUISE ACTIVE" : "CRUISE NOT ACTIVE");
  frame::set_lit(e, true);
  return 0;
}

double GAUGE_CALL glass_warning(ElementHeader *e) {
  frame::write_text(e, "%s", sglass == 1 ? "FIX GLASS" : " ");
  frame::set_lit(e, true);
  return 0;
}

double GAUGE_CALL level_box(ElementHeader *e) {
  frame::write_text(e, "FL%.0f", static_cast<double>(S.level));
  frame::set_lit(e, true);
  return 0;
}

// glass_warning reads the same crew variable, so its text goes blank the next time it is drawn.
int32_t GAUGE_CALL fix_glass(gauge::Point *, uint32_t) {
  sglass = 0;
  return 0;
}

// Steppers: left press lowers, right press raises, then the value is kept within its range.
int32_t GAUGE_CALL level_step(gauge::Point *, uint32_t event) {
  if (event == gauge::kLeftPress) S.level -= kLevelStep;
  if (event == gauge::kRightPress) S.level += kLevelStep;
  // At 260 a left press gives 250, and the clamp puts it back to 260.
  S.level = clamp(S.level, kLevelLowest, kLevelHighest);
  return 0;
}

int32_t GAUGE_CALL weather_step(gauge::Point *, uint32_t event) {
  if (event == gauge::kLeftPress) S.weather -= 1;
  if (event == gauge::kRightPress) S.weather += 1;
  S.weather = clamp(S.weather, 0, kWeatherWorst);
  return 0;
}

// PLAY BRIEF marks the cruise and (re)starts the timeline. The brief itself plays again only
// after the title has cleared it.
int32_t GAUGE_CALL play_brief(gauge::Point *, uint32_t) {
  S.request = 1;
  mode = crew::stage::kCruise;
  S.cruise_elapsed = S.periodic_elapsed = 0;
  S.cruise_start = 0;
  S.cruise_minute = S.periodic_minute = 0;
  // The clock is not read here; run_timer does that on its next tick. Pressing again during a
  // cruise therefore restarts both clocks from zero.
  S.timer = Timer::kStarting;
  // chance must equal 10, 20 or 30 exactly to pick event 1, 2 or 3. Any other value leaves
  // selector as it was, which is 0 after a reset.
  for (int i = 0; i < kEventCount; ++i)
    if (chance.value() == 10.0 * kEvents[i].selector) S.selector = kEvents[i].selector;
  return 0;
}


// Rewinds the brief so that the next PLAY BRIEF composes it from its opening. The timer, mode and
// selector are left alone, so the cabin timeline carries on.
int32_t GAUGE_CALL title(gauge::Point *, uint32_t) {
  S.request = 0;
  S.stage = 0;
  frame::sound::delete_group(kGroup);
  frame::sound::play(kReset);
  return 0;
}

const frame::ElementSpec kChain[] = {
    frame::background(0x1100),
    frame::overlay(0x1200),
    frame::value_box(90, 77, 80, 14, weather_box),
    frame::value_box(31, 133, 124, 12, status_line),
    frame::logic(12, 26, 40, cabin_timeline),
    frame::value_box(11, 102, 45, 12, glass_warning, frame::kRed),
    frame::value_box(90, 43, 80, 14, level_box),
    frame::logic(137, 133, 40, brief_composer),
};

constexpr uint32_t kLeft = gauge::kLeftPress;
constexpr uint32_t kStepper = gauge::kLeftPress | gauge::kRightPress;
const frame::SpotSpec kSpots[] = {
    {6, 95, 52, 25, kLeft, fix_glass},
    {83, 39, 92, 20, kStepper | gauge::kRepeat, level_step},
    {81, 72, 92, 22, kStepper, weather_step},
    {80, 104, 95, 22, kLeft, play_brief},
    {151, 7, 21, 21, kLeft, frame::close_window<kWindow>},
    {37, 6, 109, 20, kLeft, title},
};

const frame::Plugin kPlugin = {
    "cruisecabin", kChain,  frame::count(kChain),   kSpots, frame::count(kSpots),
    kCrew,         frame::count(kCrew), kTokens, frame::count(kTokens), &lightson,
    nullptr,       nullptr, reset,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
