// One plug-in, one gauge: the plug-in states its element chain, click spots, crew variables,
// token variables and hooks as data, and the frame builds the records the host reads and runs
// the service cycle.
#pragma once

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
// Writes the value as "%.0f" would, without parsing a format (the common case, every tick).
void write_whole(ElementHeader *e, double value);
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
