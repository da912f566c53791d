/*
 * Loads gauge plug-ins, gives them tokens, crew variables and services, and steps them through
 * service cycles while a journal records what happens. load() reads a plug-in's exported records
 * and sends it the first call; run() then advances ramps, model hooks and sounds before every
 * gauge, so plug-ins see the values of the current cycle. Clicks and key events enter between
 * cycles or from inside callbacks. Two members, the current actor and the gauge being called, tell
 * the journal and the token and binding services on whose behalf code is running.
 */
#include "host/host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "frame/crew_names.h"
#include "host/key_events.h"
#include "host/plugin_file.h"
#include "host/service_table.h"
#include "host/sounds.h"
#include "host/text_util.h"
#include "host/windows.h"

namespace host {
namespace fs = std::filesystem;

namespace {

// Static services such as refresh_current() receive no host argument and find it here. The host
// constructed last takes the place.
Host *g_current = nullptr;

}  // namespace

// The kind field decides which larger record the element header begins, so the cast is made only
// after it matches. Another kind gives null; the string and slider accessors follow the same rule.
gauge::Icon *Gauge::icon(int i) const {
  auto *e = element(i);
  return e->kind == gauge::kIcon ? reinterpret_cast<gauge::Icon *>(e) : nullptr;
}
gauge::String *Gauge::string(int i) const {
  auto *e = element(i);
  return e->kind == gauge::kString ? reinterpret_cast<gauge::String *>(e) : nullptr;
}
gauge::Slider *Gauge::slider(int i) const {
  auto *e = element(i);
  return e->kind == gauge::kSlider ? reinterpret_cast<gauge::Slider *>(e) : nullptr;
}
bool Gauge::hidden(int i) const { return (element(i)->image_flags & gauge::kHidden) != 0; }
bool Gauge::lit(int i) const { return (element(i)->image_flags & gauge::kLit) != 0; }
std::string Gauge::text(int i) const {
  auto *s = string(i);
  if (!s || !s->text) return {};
  // The length is bounded by the buffer size, so a text that fills its buffer without a terminator
  // is not read past the end.
  return std::string(s->text, strnlen(s->text, kTextBufferBytes));
}
// Returns the clickable spots in table order. Spots of other kinds are left out, so the spot
// numbers used by deliver() and press_spot() count clickable ones and can differ from positions in
// the plug-in's own table.
std::vector<gauge::ClickSpot *> Gauge::spots() const {
  std::vector<gauge::ClickSpot *> out;
  if (!header_ || !header_->spots) return out;
  // The table has no count and ends at a marker entry.
  for (gauge::ClickSpot *c = header_->spots; c->kind != gauge::kSpotEnd && out.size() < 1024; ++c)
    if (c->kind == gauge::kSpotClick) out.push_back(c);
  return out;
}

Host::Host(Options options) : options_(std::move(options)) {
  if (options_.gauge_dir.empty()) options_.gauge_dir = TARVOX_DEFAULT_GAUGE_DIR;
  PanelConfig config = parse_panel_config(
      options_.panel_cfg.empty() ? builtin_panel_config() : options_.panel_cfg,
      options_.panel_cfg.empty() ? "built-in panel.cfg" : "panel.cfg");
  windows_ = std::make_unique<Windows>(config, options_.screen.width_px, options_.screen.height_px);
  sounds_ = std::make_unique<Sounds>(*this);
  // Two tables are made because plug-ins may expect different calling conventions; load() picks
  // one for each file.
  service_table_ = make_service_table(false);
  windows_service_table_ = make_service_table(true);
  // Every crew variable exists before the first plug-in binds it.
  for (int i = 0; i < crew::kCount; ++i) add_crew(crew::kAll[i]);
  g_current = this;
}

Host::~Host() {
  while (!gauges_.empty()) unload(gauges_.back()->name());
  // A newer host may have taken over the pointer, and it must keep it.
  if (g_current == this) g_current = nullptr;
}

Host *Host::current() { return g_current; }

// Returns the existing cell or makes a new one at 0. Each cell is its own allocation, so the
// pointers handed to plug-ins stay valid when the map grows.
int32_t *Host::add_crew(const std::string &name) {
  auto it = crew_.find(name);
  if (it != crew_.end()) return it->second.get();
  auto cell = std::make_unique<int32_t>(0);
  int32_t *p = cell.get();
  crew_[name] = std::move(cell);
  // Names and watched cells are parallel lists: note_crew_changes() uses one index for both, so
  // they must grow together.
  crew_watch_names_.push_back(name);
  crew_watch_.push_back({p, 0});
  return p;
}

// Maps a Windows path to a file under the simulator folder. It returns an empty string when no
// folder is set, or when the path is absolute outside the configured working directory or contains
// "..". The file itself need not exist.
std::string Host::map_path(const std::string &windows_path) const {
  if (options_.sim_root.empty()) return {};
  std::string rest;
  const std::string &cwd = options_.windows_cwd;
  // The separator is part of the comparison, so a folder whose name merely starts like the working
  // directory does not match.
  if (!cwd.empty() && istarts_with(windows_path, cwd + "\\")) {
    rest = windows_path.substr(cwd.size() + 1);
  } else if (windows_path.size() >= 2 && windows_path[1] == ':') {
    return {};
  } else if (!windows_path.empty() && (windows_path[0] == '\\' || windows_path[0] == '/')) {
    return {};
  } else {
    rest = windows_path;
  }
  // Walk the components without case, as the Windows file system does, and never step out
  // of the simulator folder.
  fs::path at = options_.sim_root;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // After the last component, start goes one past the end, which stops the loop even when the
    // path ends in a separator and the last part is empty.
    start = end == std::string::npos ? rest.size() + 1 : end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return {};
    fs::path exact = at / part;
    std::error_code ec;
    // The exact name wins; the folder is searched only when it is missing. Without a match the
    // name is kept as given, so a file yet to be created still gets a path.
    if (!fs::exists(exact, ec) && fs::is_directory(at, ec)) {
      for (const auto &entry : fs::directory_iterator(at, ec)) {
        if (iequals(entry.path().filename().string(), part)) {
          exact = entry.path();
          break;
        }
      }
    }
    at = exact;
  }
  return at.string();
}

// Opens the file, checks its records, prepares its elements and sends pre-initialize. Nothing is
// added to the host until the checks have passed, so a rejected file leaves the list of gauges
// unchanged.
Gauge &Host::load(const std::string &name_or_path) {
  std::string path = name_or_path;
  // A slash or a ".gau" ending marks a path used as given. A bare name is looked up in the gauge
  // folder, so "abc" becomes "<gauge_dir>/abc.gau".
  bool is_path = name_or_path.find('/') != std::string::npos ||
                 (name_or_path.size() > 4 &&
                  name_or_path.compare(name_or_path.size() - 4, 4, ".gau") == 0);
  if (!is_path) path = options_.gauge_dir + "/" + name_or_path + ".gau";
  // The file's own header says which kind of plug-in it is; both meet the same records.
  std::unique_ptr<PluginFile> file;
  if (is_windows_image(path)) {
    file = open_windows_plugin(path);
  } else {
    check_elf(path);
    file = open_elf_plugin(path);
  }
  // Closes the file before the error is built. The reason is passed in as a finished string, so it
  // does not depend on memory of the unloaded file.
  auto fail = [&](const std::string &why) -> LoadError {
    file.reset();
    return LoadError(path + ": " + why);
  };
  auto *linkage = static_cast<gauge::LinkageRecord *>(file->symbol("Linkage"));
  auto *imports = static_cast<gauge::ImportRecord *>(file->symbol("ImportTable"));
  if (!linkage) throw fail("does not export Linkage");
  if (!imports) throw fail("does not export ImportTable");
  if (linkage->kind != gauge::kModuleKindGauge) throw fail("Linkage is not a gauge module's");
  gauge::GaugeHeader *header = linkage->gauges[0];
  if (!header || header->version != gauge::kHeaderVersion || !header->name || !header->callback)
    throw fail("Linkage names no valid gauge header");
  // At most 64 characters are taken from the plug-in's memory. This name, not the file name, is
  // what the other methods look gauges up by.
  std::string name(header->name, strnlen(header->name, 64));
  if (has_gauge(name)) throw fail("a gauge named \"" + name + "\" is loaded already");

  auto g = std::make_unique<Gauge>();
  g->name_ = name;
  g->path_ = path;
  g->calls_ = &file->calls();
  // Read before the file moves into the gauge, since the local pointer is empty afterwards.
  bool stdcall_services = file->stdcall_services();
  g->file_ = std::move(file);
  g->linkage_ = linkage;
  g->imports_ = imports;
  g->header_ = header;
  // Follows the first child of each element to flatten the chain into the list that run_elements()
  // walks. The limit of 1024 ends a chain that loops back on itself.
  gauge::ElementHeader *e = header->root ? *header->root : nullptr;
  while (e && g->elements_.size() < 1024) {
    g->elements_.push_back(e);
    if (e->kind == gauge::kString) {
      auto *s = reinterpret_cast<gauge::String *>(e);
      g->buffers_.push_back(std::make_unique<char[]>(kTextBufferBytes));
      // The plug-in writes its text into this buffer, which the gauge owns; it has to be in place
      // before the first callback.
      s->text = g->buffers_.back().get();
    }
    e = e->children ? e->children[0] : nullptr;
  }
  const auto &panels = windows_->panels();
  // The first window with a line naming the gauge wins. Without one the index stays negative and
  // run_gauge() does not draw the gauge.
  for (size_t i = 0; i < panels.size() && g->window_ < 0; ++i)
    for (const auto &line : panels[i].spec.gauges)
      if (line.module == name || line.gauge == name) g->window_ = static_cast<int>(i);

  // Must be set before the pre-initialize call below, because the plug-in reaches the host's
  // services through this pointer.
  imports->services =
      stdcall_services ? windows_service_table_.data() : service_table_.data();
  Gauge &ref = *g;
  gauges_.push_back(std::move(g));
  // Called once the gauge is in the list, so a lookup by name made from inside the callback
  // already finds it.
  call_gauge(ref, gauge::kPreInitialize);
  return ref;
}

void Host::load_panel() {
  for (const auto &w : windows_->panels())
    for (const auto &line : w.spec.gauges) {
      // A gauge named on several lines or windows is loaded once.
      if (has_gauge(line.gauge)) continue;
      std::string path = options_.gauge_dir + "/" + line.module + ".gau";
      std::error_code ec;
      if (!fs::exists(path, ec)) {
        // A missing file is noted and passed over, so the rest of the panel still loads.
        journal_.add({tick_, Kind::Note, "host", "panel", "no plug-in file " + path});
        continue;
      }
      load(path);
    }
}

// Runs one service callback under the gauge's name. The previous actor and gauge are saved and put
// back because such calls can nest inside another callback.
void Host::call_gauge(Gauge &g, int32_t service) {
  std::string saved = actor_;
  Gauge *saved_gauge = calling_;
  actor_ = g.name_;
  calling_ = &g;
  g.calls_->gauge(g.header_->callback, g.header_, service, 0);
  // Collected before the actor is restored, so the writes are credited to this gauge.
  note_crew_changes();
  actor_ = saved;
  calling_ = saved_gauge;
}

void Host::unload(const std::string &name) {
  auto it = std::find_if(gauges_.begin(), gauges_.end(),
                         [&](const auto &g) { return g->name() == name; });
  if (it == gauges_.end()) return;
  // The callback lives in the library, so pre-kill has to be sent before the erase below releases
  // the file.
  call_gauge(**it, gauge::kPreKill);
  // Releasing the file ends the library (a Windows one is told DLL_PROCESS_DETACH first).
  gauges_.erase(it);
}

// Sends pre-kill and pre-initialize to the same loaded file. The library is not reopened, so its
// static variables keep their values.
void Host::restart(const std::string &name) {
  Gauge &g = gauge(name);
  call_gauge(g, gauge::kPreKill);
  call_gauge(g, gauge::kPreInitialize);
}

Gauge &Host::gauge(const std::string &name) {
  for (auto &g : gauges_)
    if (g->name() == name) return *g;
  throw std::out_of_range("no gauge named " + name + " is loaded");
}

bool Host::has_gauge(const std::string &name) const {
  for (const auto &g : gauges_)
    if (g->name() == name) return true;
  return false;
}

void Host::run(int cycles) {
  for (int c = 0; c < cycles; ++c) {
    // The tick advances first, so everything journalled during this cycle carries its number.
    ++tick_;
    for (auto it = ramps_.begin(); it != ramps_.end();) {
      Ramp &r = it->second;
      --r.left;
      // The last step writes the target itself instead of adding once more, so rounding leaves no
      // remainder. The ramp is then erased.
      tokens_.at(it->first) = r.left <= 0 ? r.target : tokens_.get(it->first) + r.step;
      if (r.left <= 0)
        it = ramps_.erase(it);
      else
        ++it;
    }
    // Hooks run after the ramps, so a hook that writes a token overrides that cycle's ramp value.
    for (auto &step : cycle_steps_) step(*this);
    sounds_->advance(tick_);
    for (size_t i = 0; i < gauges_.size(); ++i) run_gauge(*gauges_[i]);
    // A held button with repeat sends its press again once per cycle.
    for (size_t i = 0; i < gauges_.size(); ++i) {
      Gauge &g = *gauges_[i];
      // Delivered by position, not by spot number, and only after every gauge has run, so a repeat
      // takes effect in the gauges' next cycle.
      if (g.held_spot_ >= 0) deliver(g, g.held_x_, g.held_y_, g.held_event_, nullptr);
    }
  }
}

// Walks the gauge's elements in chain order and stores what their callbacks return. Native
// plug-ins get a direct call and others go through the call adapter; choosing by template
// parameter keeps that test out of the loop.
template <bool Native>
__attribute__((always_inline)) inline void Host::run_elements(Gauge &g) {
  const GaugeCalls &calls = *g.calls_;
  auto value = [&calls](gauge::ValueCallback fn, gauge::ElementHeader *e) {
    if constexpr (Native)
      return fn(e);
    else
      return calls.value(fn, e);
  };
  // Tested in the order of how common each kind is: strings (the logic elements), icons, the
  // one slider.
  for (gauge::ElementHeader *e : g.elements_) {
    const int32_t kind = e->kind;
    if (kind == gauge::kString) {
      auto *s = reinterpret_cast<gauge::String *>(e);
      // Token 0 means the element has no source token, and its value is left alone. The value is
      // stored before the callback so that the callback can read it.
      if (s->token) s->value = tokens_.get(s->token);
      // A string's return value is not used, whereas icons and sliders below store theirs.
      if (s->callback) value(s->callback, e);
    } else if (kind == gauge::kIcon) {
      auto *i = reinterpret_cast<gauge::Icon *>(e);
      if (i->callback) i->value = value(i->callback, e);
    } else if (kind == gauge::kSlider) {
      auto *s = reinterpret_cast<gauge::Slider *>(e);
      if (s->x_callback) s->x_value = value(s->x_callback, e);
      if (s->y_callback) s->y_value = value(s->y_callback, e);
    }
  }
}

// One cycle of one gauge: pre-update, then the elements, then pre-draw if its window is open. The
// gauge stays the current one throughout, so token refreshes and crew writes are credited to it.
void Host::run_gauge(Gauge &g) {
  actor_ = g.name_;
  calling_ = &g;
  // Clearing a vector keeps its capacity, so after the first cycles refresh_current() finds room
  // and stays on its short path.
  g.refreshed_.clear();
  const GaugeCalls &calls = *g.calls_;
  calls.gauge(g.header_->callback, g.header_, gauge::kPreUpdate, 0);
  if (calls.native)
    run_elements<true>(g);
  else
    run_elements<false>(g);
  // Drawn only while a panel window shows it: a gauge that no window of the configuration
  // holds is never drawn.
  bool shown = g.window_ >= 0 && windows_->panels()[g.window_].open;
  if (shown) calls.gauge(g.header_->callback, g.header_, gauge::kPreDraw, 0);
  note_crew_changes();
  // Set to "host" outright instead of restoring a saved value, because run() calls this from
  // outside any callback.
  actor_ = "host";
  calling_ = nullptr;
}

// Plug-ins write crew cells directly through pointers, so changes are found by comparing each cell
// with the value last seen. Several writes between two checks give one entry, and a value changed
// and put back gives none. The current actor gets the credit, so this has to run before the actor
// changes.
void Host::note_crew_changes() {
  for (size_t i = 0; i < crew_watch_.size(); ++i) {
    CrewSeen &c = crew_watch_[i];
    if (*c.cell == c.seen) continue;
    journal_.add({tick_, Kind::CrewWrite, actor_, crew_watch_names_[i], "", *c.cell, c.seen});
    c.seen = *c.cell;
  }
}

// Gives the event to the first spot whose mask accepts it and whose rectangle holds the point, and
// stops there. It returns true for a hit even when the spot has no handler.
bool Host::deliver(Gauge &g, int x, int y, uint32_t event, int *spot_out) {
  auto spots = g.spots();
  for (size_t i = 0; i < spots.size(); ++i) {
    gauge::ClickSpot *c = spots[i];
    if ((c->mask & event) == 0) continue;
    // The right and bottom edges are outside: a spot at x = 10 with width 20 takes 10 to 29.
    if (x < c->x || y < c->y || x >= c->x + c->w || y >= c->y + c->h) continue;
    // Journalled before the handler runs, so the click stands ahead of the changes it causes.
    journal_.add({tick_, Kind::Click, "captain", g.name_, "spot " + std::to_string(i), x, y,
                  static_cast<int64_t>(event)});
    if (spot_out) *spot_out = static_cast<int>(i);
    if (c->handler) {
      std::string saved = actor_;
      Gauge *saved_gauge = calling_;
      actor_ = g.name_;
      calling_ = &g;
      gauge::Point p{x, y};
      g.calls_->click(c->handler, &p, event);
      note_crew_changes();
      actor_ = saved;
      calling_ = saved_gauge;
    }
    return true;
  }
  return false;
}

bool Host::click(const std::string &name, int x, int y, uint32_t event) {
  return deliver(gauge(name), x, y, event, nullptr);
}

namespace {
// The spot number must come from a deliver() that succeeded; it is not checked against the list
// here.
bool repeats(const Gauge &g, int spot) {
  return (g.spots()[static_cast<size_t>(spot)]->mask & gauge::kRepeat) != 0;
}
}  // namespace

// Delivers a left press and, if the spot that took it repeats, remembers it so that run() sends it
// again each cycle. A press that hits nothing leaves an earlier hold in place.
bool Host::press(const std::string &name, int x, int y) {
  Gauge &g = gauge(name);
  int spot = -1;
  if (!deliver(g, x, y, gauge::kLeftPress, &spot)) return false;
  if (repeats(g, spot)) {
    g.held_spot_ = spot;
    g.held_event_ = gauge::kLeftPress;
    g.held_x_ = x;
    g.held_y_ = y;
  }
  return true;
}

bool Host::release(const std::string &name, int x, int y) {
  Gauge &g = gauge(name);
  // Ends the hold first, so letting go outside the spot still stops the repeat even though the
  // release itself hits nothing.
  g.held_spot_ = -1;
  return deliver(g, x, y, gauge::kLeftRelease, nullptr);
}

bool Host::right_press(const std::string &name, int x, int y) {
  Gauge &g = gauge(name);
  int spot = -1;
  if (!deliver(g, x, y, gauge::kRightPress, &spot)) return false;
  if (repeats(g, spot)) {
    g.held_spot_ = spot;
    g.held_event_ = gauge::kRightPress;
    g.held_x_ = x;
    g.held_y_ = y;
  }
  return true;
}

// Only ends the repeat; unlike release(), it sends the plug-in no event.
void Host::right_release(const std::string &name) { gauge(name).held_spot_ = -1; }

void Host::stop_repeat(const std::string &name) { gauge(name).held_spot_ = -1; }

namespace {
// Turns a spot number into a point to click: x = 10 with width 20 gives 20. Since the click is
// then delivered by position, an earlier spot that overlaps this point and accepts the event takes
// it instead.
gauge::Point centre(Gauge &g, int spot) {
  auto spots = g.spots();
  if (spot < 0 || static_cast<size_t>(spot) >= spots.size())
    throw std::out_of_range(g.name() + " has no click spot " + std::to_string(spot));
  const gauge::ClickSpot *c = spots[static_cast<size_t>(spot)];
  return {c->x + c->w / 2, c->y + c->h / 2};
}
}  // namespace

bool Host::press_spot(const std::string &name, int spot) {
  auto p = centre(gauge(name), spot);
  return press(name, p.x, p.y);
}
bool Host::release_spot(const std::string &name, int spot) {
  auto p = centre(gauge(name), spot);
  return release(name, p.x, p.y);
}
bool Host::right_press_spot(const std::string &name, int spot) {
  auto p = centre(gauge(name), spot);
  return right_press(name, p.x, p.y);
}
void Host::tap_spot(const std::string &name, int spot) {
  press_spot(name, spot);
  // The cycle in between lets the plug-in see the button down. On a repeating spot it also sends
  // the press a second time.
  run(1);
  release_spot(name, spot);
}

int32_t Host::crew(const std::string &name) const {
  auto it = crew_.find(name);
  // An unknown name reads as 0 and is not created, unlike crew_cell() and set_crew().
  return it == crew_.end() ? 0 : *it->second;
}

void Host::set_crew(const std::string &name, int32_t value) {
  int32_t *cell = add_crew(name);
  std::string saved = actor_;
  actor_ = "host";
  // Changes still pending are recorded first, so this write gets an entry of its own with the
  // right previous value.
  note_crew_changes();
  *cell = value;
  note_crew_changes();
  actor_ = saved;
}

int32_t *Host::crew_cell(const std::string &name) { return add_crew(name); }

std::vector<std::string> Host::crew_names() const { return crew_watch_names_; }

double Host::token(uint32_t id) const {
  return tokens_.get(id);
}

// Sets the token with a journal entry and cancels a ramp on it, which would otherwise overwrite
// the value in the next cycle. model_token() does the same without the entry.
void Host::set_token(uint32_t id, double value) {
  tokens_.at(id) = value;
  ramps_.erase(id);
  Entry e{tick_, Kind::TokenSet, actor_, "", "", static_cast<int64_t>(id)};
  e.real = value;
  journal_.add(std::move(e));
}

void Host::model_token(uint32_t id, double value) {
  tokens_.at(id) = value;
  ramps_.erase(id);
}

// Moves the token in equal steps, the first at the next run() cycle: from 20 to 80 over 30 cycles
// adds 2 each time. A second ramp on the same token replaces the first and starts from the value
// reached.
void Host::ramp_token(uint32_t id, double target, int cycles) {
  if (cycles <= 0) {
    set_token(id, target);
    return;
  }
  double from = token(id);
  ramps_[id] = Ramp{(target - from) / cycles, target, cycles};
}

void Host::key_event(uint32_t id, int32_t value, const std::string &actor) {
  // The event is journalled before its effects, so window entries and notes from the hooks follow
  // it.
  journal_.add({tick_, Kind::KeyEvent, actor, "", "", static_cast<int64_t>(id), value});
  switch (id) {
    case kDialUp: tokens_.at(kDialToken) = token(kDialToken) + 10; break;
    case kDialDown: tokens_.at(kDialToken) = token(kDialToken) - 10; break;
    case kOpenWindow:
      // An entry is written only when the window list reports success.
      if (windows_->open(value, tick_)) {
        const PanelWindow *w = windows_->by_ident(value);
        journal_.add({tick_, Kind::WindowOpen, actor, w ? w->spec.title : "", "", value});
      }
      break;
    case kCloseWindow:
      if (windows_->close(value)) {
        const PanelWindow *w = windows_->by_ident(value);
        journal_.add({tick_, Kind::WindowClose, actor, w ? w->spec.title : "", "", value});
      }
      break;
    default: break;
  }
  // The hooks run last and see the dial token and windows already changed.
  for (auto &fn : key_effects_) fn(*this, id, value);
}

void Host::on_key_event(std::function<void(Host &, uint32_t, int32_t)> effect) {
  key_effects_.push_back(std::move(effect));
}

void Host::on_cycle(std::function<void(Host &)> step) { cycle_steps_.push_back(std::move(step)); }

double Host::TokenTable::get_other(uint32_t id) const {
  auto it = other.find(id);
  // Looks up without inserting, so reading a token nobody has set gives 0 and does not grow the
  // map.
  return it == other.end() ? 0.0 : it->second;
}

// The token refresh service. Every plug-in refreshes each of its tokens every cycle, so the
// common case (a token of the flat table, room left in the refresh order) is kept to a few
// loads and stores; anything else takes the same steps out of line.
void Host::refresh_current(gauge::ModuleVar *var) {
  Host *h = g_current;
  if (!h) return;
  const uint32_t token = var->token;
  // Outside a plug-in call there is no gauge to record for, and only the value is refreshed.
  std::vector<uint32_t> *order = h->calling_ ? &h->calling_->refreshed_ : nullptr;
  // A full order list would have to reallocate on push_back, so that case goes to refresh() along
  // with tokens beyond the flat table.
  if (token >= TokenTable::kFlat || (order && order->size() == order->capacity())) {
    h->refresh(var);
    return;
  }
  // The old value has to be saved before it is overwritten; plug-ins can compare the two to notice
  // a change.
  var->previous = var->value;
  var->value = h->tokens_.flat[token];
  if (order) order->push_back(token);
}

void Host::refresh(gauge::ModuleVar *var) {
  var->previous = var->value;
  var->value = tokens_.get(var->token);
  if (calling_) calling_->refreshed_.push_back(var->token);
}

void Host::bind(gauge::ModuleVar *var, const char *name) {
  // Points the variable straight at the shared cell, so plug-ins binding the same name read and
  // write one value. A null name is bound as the empty name.
  var->cell = add_crew(name ? name : "");
  if (calling_) calling_->bound_.push_back(name ? name : "");
}

}  // namespace host
