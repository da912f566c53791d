// The first officer's command sequences: short timed scripts run on the update ticks after an
// order, each an active flag, a counter and a stage. Some sequences share their stage with
// their opposite (anti-ice on and off, turbulence on and off), so one that starts while its
// opposite runs waits until the opposite has cleared the stage.
#pragma once

#include <stdint.h>

#include "frame/remote.h"

namespace fopanel {

enum Seq : int32_t {
  kGearDown, kIgnition, kEngineOn, kWingOn, kEngineOff, kWingOff, kPass, kTake, kTurbOn,
  kTurbOff, kRawData, kWindowDamage, kSeqCount
};
// Stage cells; the pairs that share one point to the same cell.
enum Stage : int32_t {
  kGearStage, kIgnitionStage, kEngineStage, kWingStage, kPassStage, kTakeStage, kTurbStage,
  kRawDataStage, kWindowDamageStage, kStageCount
};

struct Sequences {
  int32_t active[kSeqCount];
  int32_t counter[kSeqCount];
  int32_t stage[kStageCount];
};

// What a step does.
struct Action {
  enum Kind : int32_t { kNothing, kOpen, kClose, kClick, kKey, kKeys } kind;
  int32_t ident;         // window for open and close
  const char *title;     // window for clicks
  frame::RelPoint at;
  frame::Button button;
  int32_t times;         // clicks posted one after the other in the same tick
  uint32_t event;        // key event
  char letter;           // Tab+Ctrl+letter
};

// One step: in its stage, once the sequence's counter is above `after`, act and move the stage
// on, or end the sequence (active, counter and stage back to 0) and run `then`.
struct Row {
  Seq seq;
  int32_t after;
  int32_t stage;
  Action act;
  bool last;
  void (*then)();
};

void start(Sequences &q, Seq s);
// Counts each listed sequence that is active, then tests each row once in order.
void run(Sequences &q, const Seq *counted, int count_n, const Row *rows, int row_n);

template <int C, int R>
void run(Sequences &q, const Seq (&counted)[C], const Row (&rows)[R]) {
  run(q, counted, C, rows, R);
}

}  // namespace fopanel
