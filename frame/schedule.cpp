/*
 * Carries out the timed actions by comparing an action's counter and state with its rows, running
 * the step or window work that is due and moving the state on.
 */
#include "frame/schedule.h"

#include "frame/services.h"

namespace frame {

void walk(Timed &t, Steps table) {
  for (int i = 0; i < table.count; ++i) {
    const Step &s = table.rows[i];
    if (t.counter <= s.after) break;  // nor any step after it: the table is in order of `after`
    if (t.state == s.state) {
      if (s.act) s.act();
      if (s.next == kEnd) {
        // end() sets the counter to 0, so the next row stops the loop unless its `after` is
        // negative.
        t.end();
      } else {
        t.state = s.next;
      }
    }
  }
}

void walk(Timed &t, const WindowWork &w) {
  if (t.counter > w.open_after && t.state == 0) {
    open_panel_window(w.ident);
    t.state = 1;
  }
  for (int i = 0; i < w.click_count; ++i) {
    const Click &c = w.clicks[i];
    if (t.counter > c.after && t.state == 1 + i) {
      remote_click(w.title, c.at, c.button);
      t.state = 2 + i;
    }
  }
  if (t.counter > w.close_after && t.state == 1 + w.click_count) {
    close_panel_window(w.ident);
    t.end();
  }
}

}  // namespace frame
