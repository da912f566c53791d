// One plug-in, one gauge: the plug-in states its element chain, click spots, crew variables,
// token variables and hooks as data, and the frame builds the records the host reads and runs
// the service cycle.
#pragma once

#include <bit>

#include "frame/internal.h"
#include "frame/records.h"
#include "frame/services.h"

extern "C" {
extern GAUGE_EXPORT gauge::LinkageRecord Linkage;
extern GAUGE_EXPORT gauge::ImportRecord ImportTable;
}

namespace frame {

using gauge::ElementHeader;

// Text buffers the host hands to string elements hold at least this many bytes; every text a
// plug-in writes is cut to fit.
constexpr int kTextCapacity = 128;

// Colours are 0x00BBGGRR words.
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kRed = 0x000000FF;
constexpr uint32_t kAmber = 0x0080FFFF;

struct ElementSpec {
  int32_t kind;
  int32_t resource_id;
  int32_t x, y;
  int32_t w, h;              // string box
  uint32_t images;           // icon image count
  gauge::ValueCallback callback;
  uint32_t token;            // string's own token variable, 0 for none
  const char *font;
  int32_t weight;
  uint32_t colour;
};

// The background, always the root at (0,0).
constexpr ElementSpec background(int32_t id) {
  return {gauge::kStaticImage, id, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0};
}
// The lit overlay: a slider whose callbacks follow `lightson` (see lit_overlay_* below).
ElementSpec overlay(int32_t id);
constexpr ElementSpec icon(int32_t id, int32_t x, int32_t y, gauge::ValueCallback cb,
                           uint32_t images = 2) {
  return {gauge::kIcon, id, x, y, 0, 0, images, cb, 0, nullptr, 0, 0};
}
constexpr ElementSpec text(int32_t x, int32_t y, int32_t w, int32_t h, gauge::ValueCallback cb,
                           const char *font = "Courier New", int32_t weight = 100,
                           uint32_t colour = kWhite, uint32_t token = 0) {
  return {gauge::kString, -1, x, y, w, h, 0, cb, token, font, weight, colour};
}
// A value box of the cabin panels: a digital readout in "Quartz", weight 400.
constexpr ElementSpec value_box(int32_t x, int32_t y, int32_t w, int32_t h,
                                gauge::ValueCallback cb, uint32_t colour = kAmber) {
  return text(x, y, w, h, cb, "Quartz", 400, colour);
}
// A string element that keeps itself hidden and carries logic only.
constexpr ElementSpec logic(int32_t x, int32_t y, int32_t w, gauge::ValueCallback cb,
                            uint32_t token = 0) {
  return text(x, y, w, 10, cb, "Courier New", 100, kWhite, token);
}

struct SpotSpec {
  int32_t x, y, w, h;
  uint32_t mask;
  gauge::ClickHandler handler;
};

struct Plugin {
  const char *name;
  const ElementSpec *elements;
  int element_count;
  const SpotSpec *spots;
  int spot_count;
  CrewVar *const *crew;  // bind order
  int crew_count;
  Token *const *tokens;  // refresh order
  int token_count;
  const CrewVar *lightson;     // read by the lit overlay, may be null
  void (*on_initialize)();     // plug-in specific start-up, may be null
  void (*on_update)();         // pre-update logic, may be null
  void (*on_reset)();          // the one-time state reset at the first pre-draw
};

// Called once from a static initializer of the plug-in (TARVOX_PLUGIN).
void install(const Plugin *plugin);
const Plugin &plugin();
gauge::GaugeHeader *header();

struct Registrar {
  explicit Registrar(const Plugin &p) { install(&p); }
};

// Element helpers for value callbacks, inline: every element calls some of them every tick.
inline void hide(ElementHeader *e) { e->image_flags |= gauge::kHidden; }
inline void show(ElementHeader *e) { e->image_flags &= ~gauge::kHidden; }
inline void set_hidden(ElementHeader *e, bool hidden) { hidden ? hide(e) : show(e); }
inline void set_lit(ElementHeader *e, bool lit) {
  if (lit)
    e->image_flags |= gauge::kLit;
  else
    e->image_flags &= ~gauge::kLit;
}
inline bool is_hidden(const ElementHeader *e) { return (e->image_flags & gauge::kHidden) != 0; }
// A string's or an icon's current value.
inline double value_of(const ElementHeader *e) {
  if (e->kind == gauge::kString) return reinterpret_cast<const gauge::String *>(e)->value;
  if (e->kind == gauge::kIcon) return reinterpret_cast<const gauge::Icon *>(e)->value;
  return 0.0;
}
void write_text(ElementHeader *e, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

namespace detail {
constexpr int kMaxElements = 96;
// Each element in a slot of a power of two bytes, so that finding an element's slot (every
// text written) is a shift, not a division.
union alignas(512) ElementStore {
  ElementHeader header;
  gauge::StaticImage image;
  gauge::Slider slider;
  gauge::Icon icon;
  gauge::String string;
};
constexpr int kSlotBits = 9;
static_assert(sizeof(ElementStore) == 1u << kSlotBits);

// What the writers last wrote into each element's buffer: the logic elements write their own
// value every tick, mostly the same one, and a text already there need not be made again. Any
// other write to the element forgets it. Formats are string constants, known by their address.
enum class Shape : uint8_t {
  kUnknown,  // not looked at yet
  kFixed,    // no conversion: the text as it is
  kNumber,   // one "%.0f" or "%.2f" with text around it
  kText,     // "%s" alone
  kOther,    // anything else: the C library's
};
// A power of two in size too: a slot's record is then found with one shift.
struct alignas(64) Written {
  const char *buffer;  // null: nothing remembered
  const char *format;
  uint64_t bits;
  // The format write_text last had for this element and its shape: most elements write with
  // one format every tick, and reading it again each time was most of the writer's cost.
  const char *shaped;
  Shape shape;
};

extern FRAME_INTERNAL ElementStore g_elements[kMaxElements];
extern FRAME_INTERNAL Written g_written[kMaxElements];
extern FRAME_INTERNAL const char kWhole[];  // write_whole's format

// Everything but the number already there.
void write_whole_new(ElementHeader *e, double value);

// The element's slot: its offset turned right by the slot's bits, which brings any offset that
// is not a whole slot to the top, past the last slot with the rest; kMaxElements or more for an
// element not at a slot's start.
inline uintptr_t slot_number(const ElementHeader *e) {
  return std::rotr(reinterpret_cast<uintptr_t>(e) - reinterpret_cast<uintptr_t>(g_elements),
                   kSlotBits);
}
}  // namespace detail

// Writes the value as "%.0f" would, without parsing a format. Every logic element does so
// every tick, nearly always with the number already there: that case is found here, inline,
// with a range test and three comparisons.
inline void write_whole(ElementHeader *e, double value) {
  if (e->kind == gauge::kString) {
    const uintptr_t slot = detail::slot_number(e);
    if (slot < static_cast<uintptr_t>(detail::kMaxElements)) {
      const detail::Written &w = detail::g_written[slot];
      uint64_t bits;
      __builtin_memcpy(&bits, &value, sizeof bits);
      if (w.buffer == reinterpret_cast<gauge::String *>(e)->text && w.bits == bits &&
          w.format == detail::kWhole)
        return;
    }
  }
  detail::write_whole_new(e, value);
}
// A hidden logic element's common behaviour: hide itself and write its own value "%.0f".
void hidden_value(ElementHeader *e);

// A click spot that closes the plug-in's own panel window.
template <int32_t Ident>
int32_t GAUGE_CALL close_window(gauge::Point *, uint32_t) {
  close_panel_window(Ident);
  return 0;
}

// The standard lit overlay callbacks on `lightson`.
double GAUGE_CALL lit_overlay_x(ElementHeader *e);
double GAUGE_CALL lit_overlay_y(ElementHeader *e);

template <typename T, int N>
constexpr int count(T (&)[N]) {
  return N;
}

}  // namespace frame

#define TARVOX_PLUGIN(descriptor) \
  static const ::frame::Registrar tarvox_registrar_{descriptor};
