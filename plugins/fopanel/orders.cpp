/*
 * Advances the sequences by one tick: counters of active ones rise first, then each row whose
 * counter and stage both fit acts and moves the stage on.
 */
#include "orders.h"

#include "frame/services.h"

namespace fopanel {

namespace {
// Indexed by Seq, so entries must keep that enum's order.
constexpr Stage kStageOf[kSeqCount] = {
    kGearStage,   kIgnitionStage, kEngineStage, kWingStage,    kEngineStage,      kWingStage,
    kPassStage,   kTakeStage,     kTurbStage,   kTurbStage,    kRawDataStage,     kWindowDamageStage,
};

void perform(const Action &a) {
  switch (a.kind) {
    case Action::kOpen: frame::open_panel_window(a.ident); break;
    case Action::kClose: frame::close_panel_window(a.ident); break;
    case Action::kClick:
      for (int32_t i = 0; i < a.times; ++i) frame::remote_click(a.title, a.at, a.button);
      break;
    case Action::kKey: frame::key_event(a.event, 0); break;
    case Action::kKeys: frame::send_tab_ctrl(a.letter); break;
    case Action::kNothing: break;
  }
}
}  // namespace

// A sequence started while it runs keeps its counter and stage.
void start(Sequences &q, Seq s) { q.active[s] = 1; }

void run(Sequences &q, const Seq *counted, int count_n, const Row *rows, int row_n) {
  for (int i = 0; i < count_n; ++i)
    if (q.active[counted[i]] == 1) ++q.counter[counted[i]];
  for (int i = 0; i < row_n; ++i) {
    const Row &r = rows[i];
    // Read afresh for each row: a sequence held back until its counter is 30 can run steps with
    // `after` 10 and 20 in one call.
    int32_t &stage = q.stage[kStageOf[r.seq]];
    if (q.counter[r.seq] > r.after && stage == r.stage) {
      perform(r.act);
      if (r.last) {
        q.active[r.seq] = q.counter[r.seq] = 0;
        stage = 0;
        // Called after the reset, which would otherwise wipe out a restart of this sequence.
        if (r.then) r.then();
      } else {
        ++stage;
      }
    }
  }
}

}  // namespace fopanel
