// Every state cell of the dispatch terminal in one struct: zero at load, and set once more at
// the first pre-draw by a single assignment (the button then reads WAIT).
#pragma once

#include <stdint.h>

#include "frame/schedule.h"
#include "planning.h"

namespace opsterm {

// What the start button shows; the value is the button's dark image index.
enum Button : int32_t { kBlank = 0, kWait = 1, kStart = 2, kContinue = 3, kPause = 5 };

// The pre-departure events are numbered from 1; the 23rd is our further ramp call.
constexpr int kEventCount = 23;

// The calls that play one voice and then open one window (cabin calls, clearance, fuel log,
// loadsheet), in the order they are ticked.
enum Call : int { kCabinCall1, kCabinCall2, kCabinCall3, kClearance, kFuelLog, kLoadsheet,
                  kCallCount };
// Voice-played flags: the first two cabin calls share one.
enum Played : int { kCabinChime12, kCabinChime3, kClearanceVoice, kFuelLogVoice,
                    kLoadsheetVoice, kPlayedCount };

// The company frequency watch's reading of the radio: its text, shown in the watch's own
// buffer, and its hundredths, made again only when the packed digits change (the radio stands
// still on most ticks).
struct FrequencyReading {
  int32_t made;
  uint32_t packed;
  char text[32];
  int32_t hundredths;
  char *shown_in;
};

// What a planning field last showed: its variable's value and the text buffer it wrote into.
struct FieldShown {
  int32_t made;
  uint32_t value;
  char *buffer;
};

struct State {
  int32_t running;    // the countdown clock counts
  int32_t requested;  // the start button has been clicked
  int32_t accepted;   // the crew has been started (`mode` 1000)
  int32_t clock_ticks;
  int32_t seconds;
  int32_t scenario;   // 0 to 3, picked at the start button
  int32_t button;     // a Button

  int32_t done[kEventCount + 1];  // by event number

  frame::Timed calls[kCallCount];
  int32_t played[kPlayedCount];
  frame::Timed ramp;
  frame::Timed printed;
  int32_t window_opened;  // shared by the ramp call and the printed message

  int32_t selcal_stage;         // 0 to 4
  int32_t ramp_callsign_added;  // the ramp group is built once per load
  int32_t ramp_closing_added;
  int32_t frequency_pulse;      // the company frequency watch has answered
  int32_t last_minute_done;
  FrequencyReading frequency;
  FieldShown shown[kFieldCount];
};

extern State S;

void reset();

}  // namespace opsterm
