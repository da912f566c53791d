// The lamps above the phase buttons and the two switch icons at the ends of the bar.
#include "elements.h"
#include "vars.h"

namespace deckbar {

template <Phase P>
double GAUGE_CALL phase_lamp(ElementHeader *e) {
  frame::set_lit(e, true);
  return S.active[P] == 1 ? 1 : 0;
}

template double GAUGE_CALL phase_lamp<kPF>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kBS>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kBTX>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kBTO>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kTAT>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kES>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kDS>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kAPP>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kLDG>(ElementHeader *);
template double GAUGE_CALL phase_lamp<kSH>(ElementHeader *);

// The lights icon is dimmed with the cockpit while the lights are off.
double GAUGE_CALL lights_lamp(ElementHeader *e) {
  const bool on = lightson == 1;
  frame::set_lit(e, on);
  return on ? 1 : 0;
}

// The pin shows pinned only while both pin cells are set and one of them reads 1.
double GAUGE_CALL pin_lamp(ElementHeader *e) {
  frame::set_lit(e, true);
  const int32_t a = pinned, b = pinvc;
  return a != 0 && b != 0 && (a == 1 || b == 1) ? 1 : 0;
}

}  // namespace deckbar
