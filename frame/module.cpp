#include "frame/module.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "frame/sound.h"

namespace frame {
namespace detail {
ElementStore g_elements[kMaxElements];
Written g_written[kMaxElements];
const char kWhole[] = "%.0f";
}  // namespace detail

namespace {

using detail::ElementStore;
using detail::g_elements;
using detail::g_written;
using detail::kMaxElements;
using detail::kWhole;
using detail::Shape;
using detail::Written;
constexpr int kMaxSpots = 64;

void GAUGE_CALL module_routine() {}
void GAUGE_CALL gauge_callback(gauge::GaugeHeader *, int32_t service, uint32_t);

ElementHeader *g_children[kMaxElements][2];
uint32_t g_failures[kMaxElements][2];
gauge::ClickSpot g_spots[kMaxSpots + 3];
ElementHeader *g_root;
char g_name[32];
gauge::GaugeHeader g_header;
const Plugin *g_plugin;
int32_t g_reset_done;

int slot_of(const ElementHeader *e) {
  const uintptr_t slot = detail::slot_number(e);
  return slot < static_cast<uintptr_t>(kMaxElements) ? static_cast<int>(slot) : -1;
}

void build_element(int i, const ElementSpec &s) {
  ElementStore &st = g_elements[i];
  memset(&st, 0, sizeof st);
  g_written[i] = Written{};
  ElementHeader &h = st.header;
  h.kind = s.kind;
  h.resource_id = s.kind == gauge::kString ? -1 : s.resource_id;
  h.x = s.x;
  h.y = s.y;
  h.gauge = &g_header;
  h.failures = g_failures[i];
  h.image_flags = gauge::kFileImageFlags;
  switch (s.kind) {
    case gauge::kSlider:
      st.slider.x_callback = lit_overlay_x;
      st.slider.y_callback = lit_overlay_y;
      break;
    case gauge::kIcon:
      st.icon.switch_mode = gauge::kIconSwitchMode;
      st.icon.image_count = s.images;
      st.icon.callback = s.callback;
      break;
    case gauge::kString:
      st.string.token = s.token;
      st.string.box_w = s.w;
      st.string.box_h = s.h;
      st.string.colour = s.colour;
      if (s.font) strncpy(st.string.font, s.font, sizeof st.string.font - 1);
      st.string.weight = s.weight;
      st.string.charset = 1;
      st.string.magic = gauge::kStringMagic;
      st.string.callback = s.callback;
      break;
    default:
      break;
  }
}

void build_spot(gauge::ClickSpot &c, int32_t kind, const SpotSpec *s) {
  memset(&c, 0, sizeof c);
  c.kind = kind;
  c.cursor = -1;
  if (s) {
    c.x = s->x;
    c.y = s->y;
    c.w = s->w;
    c.h = s->h;
    c.cursor = static_cast<int32_t>(gauge::kHandCursor);
    c.mask = s->mask;
    c.handler = s->handler;
  }
}

void GAUGE_CALL gauge_callback(gauge::GaugeHeader *, int32_t service, uint32_t) {
  const Plugin &p = *g_plugin;
  switch (service) {
    case gauge::kPreInitialize:
      sound::bind_initialize();
      for (int i = 0; i < p.crew_count; ++i) bind_var(&p.crew[i]->rec, p.crew[i]->name);
      if (p.on_initialize) p.on_initialize();
      break;
    case gauge::kPreUpdate:
      sound::bind_update();
      sound::set_busy(sound::playing_status());
      refresh_tokens(p.tokens, p.token_count);
      if (p.on_update) p.on_update();
      break;
    case gauge::kPreDraw:
      if (g_reset_done) break;
      g_reset_done = 1;
      if (p.on_reset) p.on_reset();
      break;
    case gauge::kPreKill:
      sound::bind_kill();
      sound::terminate();
      sound::release();
      break;
    default:
      break;
  }
}

}  // namespace
}  // namespace frame

extern "C" {
GAUGE_EXPORT gauge::LinkageRecord Linkage = {
    gauge::kModuleKindGauge, frame::module_routine, frame::module_routine, 0, 0,
    gauge::kLinkVersion,     {&frame::g_header, nullptr}};
GAUGE_EXPORT gauge::ImportRecord ImportTable = {gauge::kImportKindPanels, nullptr, {0, 0}};
}

namespace frame {

ElementSpec overlay(int32_t id) {
  return {gauge::kSlider, id, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0};
}

void install(const Plugin *p) {
  g_plugin = p;
  strncpy(g_name, p->name, sizeof g_name - 1);
  int n = p->element_count < kMaxElements ? p->element_count : kMaxElements;
  for (int i = 0; i < n; ++i) build_element(i, p->elements[i]);
  // Each child list holds exactly one element, so the tree is a chain.
  for (int i = 0; i < n; ++i) {
    g_children[i][0] = i + 1 < n ? &g_elements[i + 1].header : nullptr;
    g_children[i][1] = nullptr;
    g_elements[i].header.children = i + 1 < n ? g_children[i] : nullptr;
  }
  g_root = n > 0 ? &g_elements[0].header : nullptr;

  int s = p->spot_count < kMaxSpots ? p->spot_count : kMaxSpots;
  build_spot(g_spots[0], gauge::kSpotParent, nullptr);
  for (int i = 0; i < s; ++i) build_spot(g_spots[1 + i], gauge::kSpotClick, &p->spots[i]);
  build_spot(g_spots[1 + s], gauge::kSpotEndParent, nullptr);
  build_spot(g_spots[2 + s], gauge::kSpotEnd, nullptr);

  memset(&g_header, 0, sizeof g_header);
  g_header.version = gauge::kHeaderVersion;
  g_header.name = g_name;
  g_header.root = &g_root;
  g_header.width_mm = gauge::kGaugeWidthMm;
  g_header.spots = g_spots;
  g_header.callback = gauge_callback;
}

const Plugin &plugin() { return *g_plugin; }
gauge::GaugeHeader *header() { return &g_header; }

#ifndef _WIN32
namespace {
// Nearly every element writes its text on every tick, most of them one number with "%.0f";
// the C library's formatting was most of the host's time. These give the same text as the
// library (round to nearest, ties to even, "-0" for small negatives) for the common shapes and
// leave everything else to it. The Windows library rounds ties its own way: there the library
// does all of it.

// "%.0f" of v into out (at least 24 bytes); false when v is beyond a 64-bit integer or not a
// number.
bool format_whole(char *out, double v) {
  if (!(v > -1e15 && v < 1e15)) return false;
  long long t = static_cast<long long>(v);  // toward zero; the rest is exact below 2^52
  double frac = v - static_cast<double>(t);
  if (frac > 0.5 || (frac == 0.5 && (t & 1))) ++t;
  else if (frac < -0.5 || (frac == -0.5 && (t & 1))) --t;
  char digits[24];
  int n = 0;
  unsigned long long u = static_cast<unsigned long long>(t < 0 ? -t : t);
  // 64-bit division is a library call on a 32-bit machine: most values fit in 32 bits.
  if (u <= 0xFFFFFFFFull) {
    uint32_t w = static_cast<uint32_t>(u);
    do {
      digits[n++] = static_cast<char>('0' + w % 10);
      w /= 10;
    } while (w != 0);
  } else {
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
  }
  char *p = out;
  if (signbit(v)) *p++ = '-';
  while (n > 0) *p++ = digits[--n];
  *p = '\0';
  return true;
}

// Plain text, or text around one "%.0f" (or a "%.2f" of a whole number), written straight into
// out; false for anything else ("%s" alone is copied by write_text itself).
bool format_simple(char *out, const char *format, va_list args) {
  const char *pct = strchr(format, '%');
  char number[40] = "";
  const char *suffix = "";
  if (pct) {
    if (pct[1] != '.' || (pct[2] != '0' && pct[2] != '2') || pct[3] != 'f') return false;
    suffix = pct + 4;
    if (strchr(suffix, '%')) return false;
    double v = va_arg(args, double);
    if (pct[2] == '2' && !(v > -1e15 && v < 1e15 && v == static_cast<double>(static_cast<long long>(v))))
      return false;
    if (!format_whole(number, v)) return false;
    if (pct[2] == '2') strcat(number, ".00");
  }
  size_t prefix = pct ? static_cast<size_t>(pct - format) : strlen(format);
  size_t room = kTextCapacity - 1, at = 0;
  for (size_t i = 0; i < prefix && at < room; ++i) out[at++] = format[i];
  for (const char *c = number; *c && at < room; ++c) out[at++] = *c;
  for (const char *c = suffix; *c && at < room; ++c) out[at++] = *c;
  out[at] = '\0';
  return true;
}
}  // namespace
#endif

namespace {
Shape shape_of(const char *format) {
  const char *pct = strchr(format, '%');
  if (!pct) return Shape::kFixed;
  if (pct == format && pct[1] == 's' && pct[2] == '\0') return Shape::kText;
  if (pct[1] == '.' && (pct[2] == '0' || pct[2] == '2') && pct[3] == 'f' && !strchr(pct + 4, '%'))
    return Shape::kNumber;
  return Shape::kOther;
}

// The text of format and its arguments into out, cut to the buffer.
void render(char *out, const char *format, va_list args) {
  bool done = false;
#ifndef _WIN32
  va_list simple;
  va_copy(simple, args);
  done = format_simple(out, format, simple);
  va_end(simple);
#endif
  if (!done) vsnprintf(out, kTextCapacity, format, args);
}

#ifndef _WIN32
// A text shown as it is ("%s"), cut to the buffer as the C library cuts it. Most are a few
// letters: a byte at a time is quicker than the library's string calls.
inline void copy_text(char *out, const char *text) {
  size_t at = 0;
  for (; text[at] && at < static_cast<size_t>(kTextCapacity - 1); ++at) out[at] = text[at];
  out[at] = '\0';
}
#endif

// Everything but the text already there: the shape of a new format, a changed number, a text
// shown as it is, another format.
__attribute__((noinline)) void write_new(char *out, int slot, const char *format, va_list args) {
  Written *w = slot >= 0 ? &g_written[slot] : nullptr;
  Shape shape;
  if (w) {
    if (w->shaped != format || w->shape == Shape::kUnknown) {
      w->shaped = format;
      w->shape = shape_of(format);
    }
    shape = w->shape;
  } else {
    shape = shape_of(format);
  }
  // A value box shows a fixed text ("<---") or one number ("%.0f", "FL%.0f", "%.2f"): the
  // same number with the same format is the text already there.
  if (w && (shape == Shape::kFixed || shape == Shape::kNumber)) {
    uint64_t bits = 0;
    if (shape == Shape::kNumber) {
      va_list number;
      va_copy(number, args);
      double v = va_arg(number, double);
      va_end(number);
      memcpy(&bits, &v, sizeof bits);
    }
    if (w->buffer == out && w->format == format && w->bits == bits) return;
    w->buffer = nullptr;
    render(out, format, args);
    w->buffer = out;
    w->format = format;
    w->bits = bits;
    return;
  }
  if (w) w->buffer = nullptr;
#ifndef _WIN32
  // A text shown as it is ("%s", most value boxes every tick): copied, cut to the buffer.
  if (shape == Shape::kText) {
    va_list text_arg;
    va_copy(text_arg, args);
    const char *text = va_arg(text_arg, const char *);
    va_end(text_arg);
    if (text) {
      copy_text(out, text);
      return;
    }
  }
#endif
  render(out, format, args);
}
}  // namespace

void write_text(ElementHeader *e, const char *format, ...) {
  if (e->kind != gauge::kString) return;
  char *out = reinterpret_cast<gauge::String *>(e)->text;
  if (!out) return;
  int slot = slot_of(e);
  va_list args;
  va_start(args, format);
  // With the format this element had last time its shape is known: the text already there
  // (the same fixed text, or the same number) is left as it is, and a text shown as it is is
  // copied at once.
  if (slot >= 0) {
    Written &w = g_written[slot];
    if (w.shaped == format) {
      if (w.shape == Shape::kFixed && w.buffer == out && w.format == format && w.bits == 0) {
        va_end(args);
        return;
      }
      if (w.shape == Shape::kNumber && w.buffer == out && w.format == format) {
        va_list number;
        va_copy(number, args);
        double v = va_arg(number, double);
        va_end(number);
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        if (w.bits == bits) {
          va_end(args);
          return;
        }
      }
#ifndef _WIN32
      if (w.shape == Shape::kText) {
        va_list text_arg;
        va_copy(text_arg, args);
        const char *text = va_arg(text_arg, const char *);
        va_end(text_arg);
        if (text) {
          w.buffer = nullptr;
          copy_text(out, text);
          va_end(args);
          return;
        }
      }
#endif
    }
  }
  write_new(out, slot, format, args);
  va_end(args);
}

namespace {
__attribute__((noinline)) void make_whole(char *out, double value, Written *w, uint64_t bits) {
#ifndef _WIN32
  if (!format_whole(out, value))
#endif
    snprintf(out, kTextCapacity, "%.0f", value);
  if (w) {
    w->buffer = out;
    w->format = kWhole;
    w->bits = bits;
  }
}
}  // namespace

void detail::write_whole_new(ElementHeader *e, double value) {
  if (e->kind != gauge::kString) return;
  char *out = reinterpret_cast<gauge::String *>(e)->text;
  if (!out) return;
  int slot = slot_of(e);
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  Written *w = slot >= 0 ? &g_written[slot] : nullptr;
  if (w && w->bits == bits && w->buffer == out && w->format == kWhole) return;
  make_whole(out, value, w, bits);
}

void hidden_value(ElementHeader *e) {
  hide(e);
  write_whole(e, value_of(e));
}

namespace {
void follow_lights(ElementHeader *e) {
  const CrewVar *l = g_plugin ? g_plugin->lightson : nullptr;
  bool on = l && l->get() == 1;
  set_hidden(e, !on);
  set_lit(e, on);
}
}  // namespace

double GAUGE_CALL lit_overlay_x(ElementHeader *e) {
  follow_lights(e);
  return reinterpret_cast<gauge::Slider *>(e)->x_value;
}

double GAUGE_CALL lit_overlay_y(ElementHeader *e) {
  follow_lights(e);
  return reinterpret_cast<gauge::Slider *>(e)->y_value;
}

}  // namespace frame
