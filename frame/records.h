// The records a plug-in and its host exchange in memory, in the host's 32-bit layout.
// This header is shared by both sides of the binary interface: types and offsets, no code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

namespace gauge {

// Module kinds, versions and fixed words every plug-in stores.
constexpr uint32_t kModuleKindGauge = 0x13;
constexpr uint32_t kLinkVersion = 0x800;
constexpr uint32_t kImportKindPanels = 0x0F;
constexpr uint32_t kHeaderVersion = 800;
constexpr uint32_t kGaugeWidthMm = 100;
// Neither kHidden nor kLit is among these bits: 0x83 is 0x80 + 0x02 + 0x01.
constexpr uint32_t kFileImageFlags = 0x83;
constexpr uint32_t kIconSwitchMode = 3;
constexpr uint32_t kStringMagic = 16960;
constexpr uint32_t kHandCursor = 5;

// Element kinds.
constexpr int32_t kStaticImage = 0;
constexpr int32_t kString = 2;
constexpr int32_t kSlider = 3;
constexpr int32_t kIcon = 4;

// Image flag bits a plug-in changes.
constexpr uint32_t kHidden = 0x40000000;
constexpr uint32_t kLit = 0x00000004;

// Mouse event bits, in a spot's mask and as the event a handler receives.
constexpr uint32_t kLeftPress = 0x20000000;
// This is the top bit, negative in a signed 32-bit integer, so masks and events stay uint32_t.
constexpr uint32_t kRightPress = 0x80000000;
constexpr uint32_t kLeftRelease = 0x00020000;
constexpr uint32_t kRepeat = 0x00200000;

// Click-spot entry kinds.
constexpr int32_t kSpotEnd = 0;
constexpr int32_t kSpotParent = 1;
constexpr int32_t kSpotClick = 2;
constexpr int32_t kSpotEndParent = 3;

// Service codes of the gauge callback.
constexpr int32_t kPreInitialize = 4;
constexpr int32_t kPreUpdate = 6;
constexpr int32_t kPreDraw = 10;
constexpr int32_t kPreKill = 12;

// Byte offsets of the three routines in the host's service table: a table of pointer-sized
// slots, so bytes 144, 156 and 160 where pointers are 4 bytes.
constexpr uint32_t kServiceKeyEvent = 36 * sizeof(void *);
constexpr uint32_t kServiceBindVar = 39 * sizeof(void *);
constexpr uint32_t kServiceRefreshVar = 40 * sizeof(void *);
constexpr uint32_t kServiceTableBytes = 64 * sizeof(void *);

// Declared ahead because the callback types name both records and the two headers point at each
// other.
struct GaugeHeader;
struct ElementHeader;

#pragma pack(push, 4)

struct Point {
  int32_t x;
  int32_t y;
};

// The element comes in as its common header; a callback that needs more casts it to the record its
// `kind` names, as value_of() does.
typedef double(GAUGE_CALL *ValueCallback)(ElementHeader *element);
typedef int32_t(GAUGE_CALL *ClickHandler)(Point *point, uint32_t event);
typedef void(GAUGE_CALL *GaugeCallback)(GaugeHeader *gauge, int32_t service, uint32_t extra);
typedef void(GAUGE_CALL *ModuleRoutine)(void);

// The common start of the element records. It must stay their first member, since code holding an
// ElementHeader pointer casts it to String or Icon after checking `kind`.
struct ElementHeader {
  int32_t kind;
  int32_t resource_id;
  int32_t x;
  int32_t y;
  uint32_t work[4];
  GaugeHeader *gauge;
  // The number in a reserved or pad name is its byte offset with 4-byte pointers: here four words,
  // four of `work` and one pointer make 16 + 16 + 4 = 36. A field inserted or resized shifts
  // whatever follows it.
  uint32_t reserved36;
  ElementHeader **children;
  uint32_t *failures;
  // Several bits share this word, so set or clear single ones with |= and &= ~ as hide() and
  // set_lit() do; a plain assignment would drop the others.
  uint32_t image_flags;
  uint32_t reserved52[2];
};

struct StaticImage {
  ElementHeader header;
  uint32_t reserved[9];
};

struct Slider {
  ElementHeader header;
  uint32_t pad60[3];
  double x_value;
  uint32_t pad80[9];
  // Offset 72 + 8 + 9 * 4 = 116 is no multiple of 8, so without the 4-byte packing a compiler that
  // aligns doubles to 8 would move this field to 120.
  double y_value;
  uint32_t pad124[11];
  ValueCallback x_callback;
  ValueCallback y_callback;
  uint32_t pad176[4];
};

struct Icon {
  ElementHeader header;
  uint32_t pad60[3];
  double value;
  uint32_t pad80[3];
  uint32_t switch_mode;
  uint32_t pad96[4];
  uint32_t image_count;
  uint32_t pad116[4];
  ValueCallback callback;
  uint32_t pad136;
};

// With 324 bytes at 4-byte pointers this is the largest element record, and it has to fit the
// 512-byte slot that module.h gives each element.
struct String {
  ElementHeader header;
  uint32_t token;
  uint32_t pad64[2];
  double value;
  uint32_t pad80[26];
  // write_whole() compares this address with the one remembered for the element, so a changed
  // buffer gets its text written even when the value is the same.
  char *text;
  uint32_t pad188;
  int32_t box_w;
  int32_t box_h;
  uint32_t pad200[2];
  uint32_t colour;
  uint32_t background;
  uint32_t highlight;
  uint32_t pad220[7];
  // The name is stored in the record itself, with room for 31 characters and a terminating zero.
  char font[32];
  int32_t weight;
  int32_t charset;
  uint32_t pad288;
  uint32_t magic;
  uint32_t pad296[4];
  ValueCallback callback;
  uint32_t pad316[2];
};

struct ClickSpot {
  int32_t kind;
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
  int32_t cursor;
  int32_t help_id;
  uint32_t mask;
  uint32_t event_id;
  ClickHandler handler;
  uint32_t reserved40;
};

struct GaugeHeader {
  uint32_t version;
  const char *name;
  ElementHeader **root;
  uint32_t pad12[8];
  uint32_t width_mm;
  uint32_t pad48[8];
  ClickSpot *spots;
  GaugeCallback callback;
  uint32_t pad88[27];
};

// Serves both sorts of variable: CrewVar goes through `cell`, Token reads `value`. token() fills
// the members by position, so their order matters there as well as to the host.
struct ModuleVar {
  uint32_t token;
  int32_t *cell;
  uint32_t reserved8;
  double value;
  double previous;
};

struct LinkageRecord {
  uint32_t kind;
  ModuleRoutine init;
  ModuleRoutine deinit;
  uint32_t reserved12;
  uint32_t reserved16;
  uint32_t version;
  GaugeHeader *gauges[2];
};

struct ImportRecord {
  uint32_t kind;
  // services.cpp reads this pointer again for each call or token loop and calls nothing while it
  // is null, so no copy of it is kept.
  void *services;
  uint32_t end[2];
};

#pragma pack(pop)

// key_event() takes a signed value and casts it, so -1 arrives here as 0xFFFFFFFF.
typedef void(GAUGE_CALL *KeyEventRoutine)(uint32_t id, uint32_t value);
typedef void(GAUGE_CALL *BindVarRoutine)(ModuleVar *var, const char *name);
typedef void(GAUGE_CALL *RefreshVarRoutine)(ModuleVar *var);

// The records are read by address in the host's 32-bit layout; where pointers are 4 bytes
// every offset below is fixed.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(kServiceKeyEvent == 144 && kServiceBindVar == 156 && kServiceRefreshVar == 160);
static_assert(kServiceTableBytes == 256);
static_assert(sizeof(ElementHeader) == 60);
static_assert(offsetof(ElementHeader, resource_id) == 4);
static_assert(offsetof(ElementHeader, x) == 8);
static_assert(offsetof(ElementHeader, y) == 12);
static_assert(offsetof(ElementHeader, gauge) == 32);
static_assert(offsetof(ElementHeader, children) == 40);
static_assert(offsetof(ElementHeader, failures) == 44);
static_assert(offsetof(ElementHeader, image_flags) == 48);
static_assert(sizeof(StaticImage) == 96);
static_assert(sizeof(Slider) == 192);
static_assert(offsetof(Slider, x_value) == 72);
static_assert(offsetof(Slider, y_value) == 116);
static_assert(offsetof(Slider, x_callback) == 168);
static_assert(offsetof(Slider, y_callback) == 172);
static_assert(sizeof(Icon) == 140);
static_assert(offsetof(Icon, value) == 72);
static_assert(offsetof(Icon, switch_mode) == 92);
static_assert(offsetof(Icon, image_count) == 112);
static_assert(offsetof(Icon, callback) == 132);
static_assert(sizeof(String) == 324);
static_assert(offsetof(String, token) == 60);
static_assert(offsetof(String, value) == 72);
static_assert(offsetof(String, text) == 184);
static_assert(offsetof(String, box_w) == 192);
static_assert(offsetof(String, box_h) == 196);
static_assert(offsetof(String, colour) == 208);
static_assert(offsetof(String, background) == 212);
static_assert(offsetof(String, highlight) == 216);
static_assert(offsetof(String, font) == 248);
static_assert(offsetof(String, weight) == 280);
static_assert(offsetof(String, charset) == 284);
static_assert(offsetof(String, magic) == 292);
static_assert(offsetof(String, callback) == 312);
static_assert(sizeof(ClickSpot) == 44);
static_assert(offsetof(ClickSpot, cursor) == 20);
static_assert(offsetof(ClickSpot, mask) == 28);
static_assert(offsetof(ClickSpot, handler) == 36);
static_assert(sizeof(GaugeHeader) == 196);
static_assert(offsetof(GaugeHeader, name) == 4);
static_assert(offsetof(GaugeHeader, root) == 8);
static_assert(offsetof(GaugeHeader, width_mm) == 44);
static_assert(offsetof(GaugeHeader, spots) == 80);
static_assert(offsetof(GaugeHeader, callback) == 84);
// 3 * 4 + 2 * 8 = 28; with doubles aligned to 8 it would be 32 and `value` would sit at 16.
static_assert(sizeof(ModuleVar) == 28);
static_assert(offsetof(ModuleVar, cell) == 4);
static_assert(offsetof(ModuleVar, value) == 12);
static_assert(offsetof(ModuleVar, previous) == 20);
static_assert(sizeof(LinkageRecord) == 32);
static_assert(offsetof(LinkageRecord, version) == 20);
static_assert(offsetof(LinkageRecord, gauges) == 24);
static_assert(sizeof(ImportRecord) == 16);
static_assert(offsetof(ImportRecord, services) == 4);
#endif

}  // namespace gauge
