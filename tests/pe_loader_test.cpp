// The Windows plug-ins (PE32 i386 DLLs, as the windows preset builds them) in the 32-bit host:
// loaded through their own headers, called with stdcall, bound to the host's stand-ins for the
// system DLLs, and driven exactly as the ELF plug-ins are. The Windows files are looked for in
// $TARVOX_WINDOWS_GAUGE_DIR, else in the checkout's build/windows/gauges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/support/harness.h"

#if TARVOX_PE_LOADER
#include "host/pe/abi.h"
#include "host/pe/imports.h"
#include "host/pe/module.h"
#endif

namespace {

namespace fs = std::filesystem;
#if TARVOX_PE_LOADER
namespace pe = host::pe;
#endif
using testing_support::options;
using testing_support::temp_dir;

// An empty variable counts as unset. The std::string in the second arm makes the whole conditional
// a std::string, so the pointer from getenv is copied before it is returned.
std::string windows_dir() {
  const char *env = std::getenv("TARVOX_WINDOWS_GAUGE_DIR");
  return env && *env ? env : std::string(TARVOX_SOURCE_DIR) + "/build/windows/gauges";
}
std::string windows_gauge(const std::string &name) { return windows_dir() + "/" + name + ".gau"; }

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave just the helper and the test would go on. The oxytest file stands for the whole set: if it
// is there, the others are expected too.
#define SKIP_WITHOUT_WINDOWS_FILES()                                                          \
  if (!fs::exists(windows_gauge("oxytest")))                                                   \
  GTEST_SKIP() << "no Windows plug-ins at " << windows_dir()                                   \
               << " (cmake --preset windows && cmake --build --preset windows, or set "        \
                  "TARVOX_WINDOWS_GAUGE_DIR)"

#if !TARVOX_PE_LOADER

TEST(WindowsPlugIns, LoadOnlyInThe32BitHost) {
  SKIP_WITHOUT_WINDOWS_FILES();
  // Built when the loader is not compiled in. The refusal must name the file and say which host is
  // needed, and the failed load must leave no gauge behind in the host.
  host::Host h{options()};
  try {
    h.load(windows_gauge("oxytest"));
    ADD_FAILURE() << "a Windows plug-in loaded in a 64-bit host";
  } catch (const host::LoadError &e) {
    EXPECT_NE(std::string(e.what()).find(windows_gauge("oxytest")), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("only in the 32-bit host"), std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(h.gauges().empty());
}

#else

// The ELF file has the same name and extension as its Windows twin; the folder alone tells them
// apart.
std::string elf_gauge(const std::string &name) {
  return std::string(TARVOX_GAUGE_DIR) + "/" + name + ".gau";
}

// The plug-ins built both ways: each Windows file with an ELF twin, by name.
std::vector<std::string> plugin_names() {
  std::vector<std::string> names;
  // With an error code a missing folder gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(windows_dir(), ec)) {
    if (entry.path().extension() != ".gau") continue;
    std::string name = entry.path().stem().string();
    if (fs::exists(elf_gauge(name))) names.push_back(name);
  }
  // Directory order is unspecified. Sorting gives both runs of panel_flow the same loading order,
  // without which their journals could not be compared line by line.
  std::sort(names.begin(), names.end());
  return names;
}

// The nine crew plug-ins every build has.
const char *const kCrewPlugins[] = {"cabinbrief", "capannounce", "companyradio",
                                    "cruisecabin", "deckbar",     "opsterm",
                                    "oxytest",    "rampagent",   "takeoffcard"};

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The journal as text, so that two runs can be compared as strings and a difference can be
// printed.
std::string journal_lines(const host::Journal &j) {
  std::ostringstream out;
  j.write_jsonl(out);
  return out.str();
}

// --- loading -------------------------------------------------------------------------------

// What the host sees of one plug-in: its records, its binds, a second's refreshes.
struct Seen {
  std::string name;
  // Plain copies of the record fields and no pointers into the plug-in, since the plug-in and its
  // host are gone by the time two of these are compared.
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> elements;  // kind, id, x, y
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, uint32_t>> spots;
  std::vector<std::string> binds;
  std::vector<uint32_t> refreshes;
  bool operator==(const Seen &o) const {
    return std::tie(name, elements, spots, binds, refreshes) ==
           std::tie(o.name, o.elements, o.spots, o.binds, o.refreshes);
  }
};

// One host at a time: the seam's calls go to the host constructed last.
Seen seen(const std::string &file) {
  // The host lives as long as this call, so the next call starts with a fresh one and two files
  // are not loaded side by side.
  host::Host h{options()};
  host::Gauge &g = h.load(file);
  Seen s;
  s.name = g.name();
  for (auto *e : g.elements()) s.elements.emplace_back(e->kind, e->resource_id, e->x, e->y);
  for (auto *c : g.spots()) s.spots.emplace_back(c->x, c->y, c->w, c->h, c->mask);
  s.binds = g.bound_names();
  // The refreshes have to be read after the run, as there are none before the first tick; the
  // records and binds are there once the load returns.
  h.run(18);
  s.refreshes = g.refresh_order();
  return s;
}

TEST(WindowsPlugIns, EachLoadsWithTheRecordsOfItsElfTwin) {
  SKIP_WITHOUT_WINDOWS_FILES();
  std::vector<std::string> names = plugin_names();
  // plugin_names() lists just the files that exist both ways, so a crew plug-in missing from
  // either build would drop out of the loop below unnoticed. This check reports it by name.
  for (const char *name : kCrewPlugins)
    EXPECT_TRUE(std::count(names.begin(), names.end(), name)) << name << " was not built both ways";
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    // The two are initialised in order, so the ELF plug-in's host is destroyed before the Windows
    // one's is made. The checks for empty lists keep two plug-ins that showed nothing from passing
    // as equal.
    Seen elf = seen(elf_gauge(name)), windows = seen(windows_gauge(name));
    EXPECT_EQ(windows.name, name);
    EXPECT_FALSE(windows.elements.empty());
    EXPECT_FALSE(windows.binds.empty());
    EXPECT_TRUE(elf == windows);
    // Already covered by the comparison above, but these print the lists, where the comparison of
    // the whole says no more than false.
    EXPECT_EQ(elf.binds, windows.binds);
    EXPECT_EQ(elf.refreshes, windows.refreshes);
  }
}

TEST(WindowsPlugIns, TheModuleLivesFromLoadToUnload) {
  SKIP_WITHOUT_WINDOWS_FILES();
  host::Host h{options()};
  host::Gauge &g = h.load(windows_gauge("oxytest"));
  // Modules are found by file name with the extension, whereas the host unloads by the plug-in's
  // name without it.
  pe::Module *m = pe::module_named("oxytest.gau");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(pe::module_at(g.header()), m) << "the records live in the mapped image";
  // Looking the module up in capitals must find the same one: Windows file names ignore case.
  EXPECT_EQ(m->symbol("Linkage"), pe::module_named("OXYTEST.GAU")->symbol("Linkage"));
  h.unload("oxytest");
  EXPECT_EQ(pe::module_named("oxytest.gau"), nullptr);
  EXPECT_EQ(h.sound_library_refs(), 0) << "the pre-kill let the sound library go";
}

TEST(WindowsPlugIns, TheWholePanelLoadsFromAFolderOfWindowsFiles) {
  SKIP_WITHOUT_WINDOWS_FILES();
  host::Options o = options();
  // Just the folder changes; the panel is the one the options give, so the same gauge names now
  // resolve to Windows files.
  o.gauge_dir = windows_dir();
  host::Host h{o};
  h.load_panel();
  std::vector<std::string> loaded;
  for (const auto &g : h.gauges()) loaded.push_back(g->name());
  std::sort(loaded.begin(), loaded.end());
  std::vector<std::string> names = plugin_names();
  for (const std::string &name : names)
    EXPECT_TRUE(std::count(loaded.begin(), loaded.end(), name)) << name;
  EXPECT_GE(loaded.size(), std::size(kCrewPlugins));
  // Two seconds at 18 ticks a second, to see that the plug-ins also run together and don't merely
  // load.
  h.run(36);
}

// The kernel lists one mapping per line, so an image or part of one left behind after an unload
// raises the count.
int mapping_count() {
  std::ifstream maps("/proc/self/maps");
  int n = 0;
  for (std::string line; std::getline(maps, line);) ++n;
  return n;
}

// Each load maps an image, takes a thread-local data slot of 64 and runs DllMain; each unload
// gives all of it back, so loads without end leave nothing behind.
TEST(WindowsPlugIns, LoadsAndUnloadsWithoutEndLeaveNothingBehind) {
  SKIP_WITHOUT_WINDOWS_FILES();
  host::Host h{options()};
  // One load and unload before counting lets whatever is set up once settle, so it is not mistaken
  // for a leak.
  h.load(windows_gauge("oxytest"));
  h.unload("oxytest");
  const int mappings = mapping_count();
  // More rounds than the 64 thread-local slots: if an unload kept its slot, the loads would run
  // out before the loop ended. Mappings that pile up show in the count afterwards.
  for (int i = 0; i < 80; ++i) {
    h.load(windows_gauge("oxytest"));
    h.run(1);
    h.unload("oxytest");
  }
  EXPECT_EQ(mapping_count(), mappings);
  EXPECT_EQ(pe::module_named("oxytest.gau"), nullptr);
  EXPECT_EQ(h.sound_library_refs(), 0);
}

// --- driven exactly as the ELF plug-in ------------------------------------------------------

constexpr int kLever = 0, kMask = 1, kClose = 2;

// The oxygen panel's main flow: shown, the lever held and let go, both held, the mask tapped
// (the test recorded), a right press that no spot takes, the panel lights, a restart, the close
// mark, and the unload.
void oxygen_flow(host::Host &h, const std::string &file) {
  // Loaded by full path, so the host's gauge folder plays no part here. The order matters: the
  // mask is pressed while the lever is still held, and the lever is let go first, so the two
  // presses overlap.
  h.load(file);
  // 25000 is the ident of the oxygen test's window, which has to be open before its spots are
  // used.
  h.key_event(0x103CB, 25000);
  h.run(2);
  h.press_spot("oxytest", kLever);
  h.run(30);
  h.press_spot("oxytest", kMask);
  h.run(3);
  h.release_spot("oxytest", kLever);
  h.run(1);
  h.release_spot("oxytest", kMask);
  h.run(2);
  h.tap_spot("oxytest", kMask);
  h.run(2);
  h.right_press_spot("oxytest", kMask);
  h.right_release("oxytest");
  // Goes through the light settings with a lever press at each and ends on 1, so the restart that
  // follows happens with the lights set.
  for (int lights : {1, 2, 0, 1}) {
    h.set_crew("lightson", lights);
    h.press_spot("oxytest", kLever);
    h.run(2);
    h.release_spot("oxytest", kLever);
    h.run(1);
  }
  h.restart("oxytest");
  h.run(5);
  h.press_spot("oxytest", kClose);
  h.run(3);
  // Unloading is part of the flow, so what the plug-in does while it is taken down is in the
  // journal as well.
  h.unload("oxytest");
}

// The journal of a flow on one file, with what else the host ends with.
struct Flight {
  std::string journal;
  // The kinds of entry that occurred, which lets a test make sure that the flow did something
  // worth comparing.
  std::set<host::Kind> kinds;
  int64_t ticks = 0;
  int32_t oxygen_tested = 0;
  int sound_refs = 0;
};

Flight fly(const std::function<void(host::Host &)> &flow, const std::string &gauge_dir) {
  // The gauge folder matters to flows that load by name, as panel_flow does; that is how the same
  // flow runs once on ELF files and once on Windows files.
  host::Options o = options();
  o.gauge_dir = gauge_dir;
  host::Host h{o};
  flow(h);
  // Everything is copied out before the host goes, so the two flights can be compared once both
  // are over.
  Flight f;
  f.journal = journal_lines(h.journal());
  for (const auto &e : h.journal().entries()) f.kinds.insert(e.kind);
  f.ticks = h.tick();
  f.oxygen_tested = h.crew("oxygentested");
  f.sound_refs = h.sound_library_refs();
  return f;
}

TEST(WindowsPlugIns, OxygenPanelLeavesTheSameJournalAsTheElfFile) {
  SKIP_WITHOUT_WINDOWS_FILES();
  // The flights run one after the other, each in its own host. The local named pe does not get in
  // the way of the namespace alias, because a name before :: is looked up among namespaces and
  // types.
  Flight elf = fly([](host::Host &h) { oxygen_flow(h, elf_gauge("oxytest")); }, TARVOX_GAUGE_DIR);
  Flight pe = fly([](host::Host &h) { oxygen_flow(h, windows_gauge("oxytest")); }, windows_dir());
  // The flow is worth comparing: sounds, key events, windows and crew writes all happen in it.
  for (host::Kind k : {host::Kind::SoundStart, host::Kind::SoundStop, host::Kind::KeyEvent,
                       host::Kind::WindowOpen, host::Kind::WindowClose, host::Kind::CrewWrite,
                       host::Kind::Click})
    EXPECT_TRUE(elf.kinds.count(k)) << host::kind_name(k);
  EXPECT_EQ(elf.journal, pe.journal);
  EXPECT_EQ(elf.ticks, pe.ticks);
  // Fixed values and not just equal ones: two flights in which the test was not recorded would
  // agree as well.
  EXPECT_EQ(elf.oxygen_tested, 1);
  EXPECT_EQ(pe.oxygen_tested, 1);
  EXPECT_EQ(elf.sound_refs, pe.sound_refs);
}

// Every plug-in of the panel, clicked at each of its spots in turn while the crew variables
// walk through the phases: what they say and do (voices, groups, key events, windows, clicks
// posted into windows, keystrokes, crew writes) must be the same from either file.
void panel_flow(host::Host &h) {
  // The names come from both folders, so either flight loads the same plug-ins in the same order.
  const std::vector<std::string> names = plugin_names();
  for (const std::string &name : names) h.load(name);
  // Sends the event with the ident of each panel window, so that windows closed at the start are
  // open for the clicks.
  for (const auto &w : h.windows().panels()) h.key_event(0x103CB, w.spec.ident);
  h.run(18);
  for (const std::string &name : names) {
    // The spots are tapped by position, with 9 ticks after each, half a second, for the plug-in to
    // answer before the next click.
    size_t spots = h.gauge(name).spots().size();
    for (size_t s = 0; s < spots; ++s) {
      h.tap_spot(name, static_cast<int>(s));
      h.run(9);
    }
  }
  // The variables are set to 1 one after another and not set back, so the states add up: the third
  // is set while the first two still hold.
  for (const std::string &v : h.crew_names()) {
    h.set_crew(v, 1);
    h.run(3);
  }
  // 1080 ticks, a minute, so that announcements and timers begun above can play out and reach the
  // journal.
  h.run(18 * 60);
}

TEST(WindowsPlugIns, EveryPanelLeavesTheSameJournalAsTheElfFiles) {
  SKIP_WITHOUT_WINDOWS_FILES();
  Flight elf = fly(panel_flow, TARVOX_GAUGE_DIR);
  Flight pe = fly(panel_flow, windows_dir());
  for (host::Kind k : {host::Kind::SoundStart, host::Kind::GroupPlay, host::Kind::KeyEvent,
                       host::Kind::WindowOpen, host::Kind::Post, host::Kind::Keystroke,
                       host::Kind::CrewWrite})
    EXPECT_TRUE(elf.kinds.count(k)) << "the flow has no " << host::kind_name(k);
  // Split into lines so that a failure can show the first place where the journals differ; as
  // whole strings they would be far too long to read.
  auto lines = [](const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  std::vector<std::string> a = lines(elf.journal), b = lines(pe.journal);
  // Guards against two journals that agree because hardly anything happened.
  EXPECT_GT(a.size(), 100u);
  // Runs to the longer of the two, so a journal that merely stops early is caught, with "(none)"
  // shown for the missing line.
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string la = i < a.size() ? a[i] : "(none)", lb = i < b.size() ? b[i] : "(none)";
    if (la != lb) {
      ADD_FAILURE() << "the journals part at line " << i + 1 << ":\nELF: " << la
                    << "\nPE:  " << lb;
      // After the first difference the lines are likely to be out of step, and reporting the rest
      // would bury the cause.
      break;
    }
  }
  EXPECT_EQ(elf.ticks, pe.ticks);
}

// --- refusals --------------------------------------------------------------------------------

uint32_t u32_at(const std::string &f, size_t at) {
  // memcpy because a field in the file need not be aligned for a uint32_t. The file's numbers are
  // little-endian, as is the i386 host that runs this. Four bytes must follow the offset.
  uint32_t v;
  std::memcpy(&v, f.data() + at, 4);
  return v;
}
// These overwrite in place and leave the length alone, so all other offsets in the file stay
// right.
void put16(std::string &f, size_t at, uint16_t v) { std::memcpy(&f[at], &v, 2); }
void put32(std::string &f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); }

// Where an RVA of the image lies in the file.
size_t file_offset(const std::string &f, uint32_t rva) {
  // The field at 0x3c holds the offset of the PE signature. After its 4 bytes comes the 20-byte
  // file header, with the section count at pe + 6 and the optional header's size at pe + 20; the
  // section table follows the optional header.
  size_t pe = u32_at(f, 0x3c);
  uint16_t sections = 0, optional = 0;
  std::memcpy(&sections, f.data() + pe + 6, 2);
  std::memcpy(&optional, f.data() + pe + 20, 2);
  for (size_t i = 0; i < sections; ++i) {
    // Section entries are 40 bytes long, with the address in memory at 12, the size in the file at
    // 16 and the place in the file at 20. A section at RVA 0x1000 stored at 0x400 puts RVA 0x1010
    // at 0x410.
    size_t s = pe + 24 + optional + i * 40;
    uint32_t va = u32_at(f, s + 12), raw = u32_at(f, s + 16), at = u32_at(f, s + 20);
    // Tested against the size in the file, not the size in memory, so an address in the
    // zero-filled tail of a section ends in the exception below and not in a wrong offset.
    if (rva >= va && rva < va + raw) return at + (rva - va);
  }
  throw std::runtime_error("rva outside the file");
}

// Replaces the first occurrence of a zero-terminated name inside the file.
void rename_in(std::string &f, const std::string &from, const std::string &to) {
  // The size plus one takes in the terminating zero, so "Sleep" does not match the start of a
  // longer name.
  size_t at = f.find(std::string(from.c_str(), from.size() + 1));
  // A failed ASSERT leaves this function but not the test that called it, which therefore asks
  // HasFatalFailure after each patch. The lengths must be equal, or everything behind the name
  // would move and the file would be broken in other ways too.
  ASSERT_NE(at, std::string::npos) << from;
  ASSERT_EQ(from.size(), to.size());
  f.replace(at, to.size(), to);
}

struct Refusal {
  const char *what;
  // Gets a fresh copy of the good file and spoils one thing in it, so the error can be put down to
  // that change.
  std::function<void(std::string &)> patch;
  std::vector<std::string> says;  // every one of these appears in the error
};

TEST(WindowsPlugIns, RefusalsNameTheFileAndWhatIsAtFault) {
  SKIP_WITHOUT_WINDOWS_FILES();
  const std::string good = read_file(windows_gauge("oxytest"));
  // Offsets of the PE signature and of the optional header, which starts after the signature's 4
  // bytes and the file header's 20. The patches capture them by reference.
  const size_t pe = u32_at(good, 0x3c);
  const size_t optional = pe + 24;
  // Where a patch changes a field, the value tells the case: machine 0x8664 at pe + 4, magic 0x20b
  // at the start of the optional header, and characteristics 0x0102 at pe + 22, which lack the DLL
  // bit 0x2000. The renames change one letter, so the name keeps its length but no longer matches.
  const Refusal refusals[] = {
      {"truncated in its headers", [](std::string &f) { f.resize(0x100); }, {"truncated"}},
      {"truncated in a section", [](std::string &f) { f.resize(f.size() / 2); },
       {"truncated: section"}},
      {"no PE signature", [&](std::string &f) { f[pe] = 'X'; }, {"not a PE image"}},
      {"a PE32+ image", [&](std::string &f) { put16(f, optional, 0x20b); }, {"PE32+"}},
      {"an x86-64 machine", [&](std::string &f) { put16(f, pe + 4, 0x8664); },
       {"not an i386 image", "0x8664"}},
      {"a program, not a DLL",
       [&](std::string &f) { put16(f, pe + 22, static_cast<uint16_t>(0x0102)); },
       {"not a DLL"}},
      {"no Linkage export", [](std::string &f) { rename_in(f, "Linkage", "Linkagf"); },
       {"does not export Linkage"}},
      {"no ImportTable export",
       [](std::string &f) { rename_in(f, "ImportTable", "ImportTablf"); },
       {"does not export ImportTable"}},
      {"an unknown KERNEL32 function", [](std::string &f) { rename_in(f, "Sleep", "Sleeq"); },
       {"KERNEL32.dll!Sleeq", "does not provide"}},
      {"an unknown msvcrt function", [](std::string &f) { rename_in(f, "strncpy", "strncpz"); },
       {"msvcrt.dll!strncpz", "does not provide"}},
      {"an unknown DLL", [](std::string &f) { rename_in(f, "KERNEL32.dll", "KERNEL33.dll"); },
       {"KERNEL33.dll", "does not provide"}},
      {"an import by ordinal",
       [&](std::string &f) {
         // In PE32 the data directories begin 96 bytes into the optional header, 8 bytes each; the
         // import directory is number 1. The first field of its first descriptor is the RVA of the
         // lookup table, whose first entry is replaced.
         uint32_t imports = u32_at(f, optional + 96 + 8);
         size_t descriptor = file_offset(f, imports);
         size_t lookup = file_offset(f, u32_at(f, descriptor));
         // In a 32-bit lookup entry the top bit means import by ordinal, with the number in the
         // low 16 bits, so this asks for ordinal 42 where a name stood.
         put32(f, lookup, 0x80000000u | 42);
       },
       {"KERNEL32.dll ordinal 42", "by name only"}},
      {"a relocation of an unknown type",
       [&](std::string &f) {
         // Directory number 5 holds the base relocations. A block opens with 8 bytes, its page and
         // its size, and then lists 16-bit entries.
         uint32_t relocs = u32_at(f, optional + 96 + 5 * 8);
         size_t block = file_offset(f, relocs);
         // The top four bits of an entry are its type and the low twelve its offset in the page.
         // The offset is kept and the type becomes 0xA, which is 10: an entry 0x3010 would turn
         // into 0xA010.
         put16(f, block + 8, static_cast<uint16_t>(0xA000 | (u32_at(f, block + 8) & 0xfff)));
       },
       {"relocation type 10"}},
  };
  const std::string dir = temp_dir();
  // One host for all the cases, so anything a refused file left behind would trouble the cases
  // after it.
  host::Host h{options()};
  for (const auto &r : refusals) {
    SCOPED_TRACE(r.what);
    std::string bytes = good;
    r.patch(bytes);
    if (::testing::Test::HasFatalFailure()) return;
    // The same file name each time, which is also the module name looked up below, so a module
    // left over from a refused load would be found.
    std::string path = dir + "/oxytest.gau";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the host opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    try {
      h.load(path);
      ADD_FAILURE() << "loaded";
      // Reached when a spoiled file loaded after all: it is taken out again so that the next case
      // starts from an empty host.
      h.unload("oxytest");
    } catch (const host::LoadError &e) {
      std::string what = e.what();
      // Finding the text at position 0 means that the message begins with the path.
      EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
      for (const auto &s : r.says) EXPECT_NE(what.find(s), std::string::npos) << what;
    }
    EXPECT_TRUE(h.gauges().empty());
    EXPECT_EQ(pe::module_named("oxytest.gau"), nullptr) << "nothing is left loaded";
  }
  // Nothing half-way either: the good file loads and runs after all of them.
  h.load(windows_gauge("oxytest"));
  h.run(2);
  EXPECT_EQ(h.gauges().size(), 1u);
}

TEST(WindowsPlugIns, ImageIsRelocatedAndProtectedAsWindowsWould) {
  SKIP_WITHOUT_WINDOWS_FILES();
  host::Host h{options()};
  host::Gauge &g = h.load(windows_gauge("oxytest"));
  // The header record lies inside the mapped image, so its address is enough to find the module.
  pe::Module *m = pe::module_at(g.header());
  ASSERT_NE(m, nullptr);
  pe::Image &image = m->image();
  // The host maps images where the system puts them; relocations make any address work.
  EXPECT_NE(pe::address_of(image.base()), image.preferred_base());
  // Code may run but not be written, constants may just be read, and data may be written but not
  // run. Protections are looked up by the first address of a section.
  const std::map<std::string, uint32_t> expected = {{".text", pe::kPageExecuteRead},
                                                     {".data", pe::kPageReadWrite},
                                                     {".bss", pe::kPageReadWrite},
                                                     {".rdata", pe::kPageReadOnly}};
  int checked = 0;
  for (const auto &s : image.sections()) {
    auto it = expected.find(s.name);
    // Sections without an expectation are passed over, so the count after the loop is what shows
    // that all four named ones were there.
    if (it == expected.end()) continue;
    EXPECT_EQ(image.protection(s.rva), it->second) << s.name;
    ++checked;
  }
  EXPECT_EQ(checked, 4);
  EXPECT_EQ(image.protection(0), pe::kPageReadOnly) << "the headers";
}

// --- the stand-ins for the system DLLs ---------------------------------------------------------

template <typename Fn>
Fn import(const char *dll, const char *name) {
  // Gives null for an unknown library as well as for an unknown function. Fn has to be a function
  // pointer type with the right signature and calling convention, as nothing checks the cast. The
  // const_cast is there because reinterpret_cast may not drop the const.
  const pe::Library *l = pe::find_library(dll);
  if (!l) return nullptr;
  return reinterpret_cast<Fn>(const_cast<void *>(pe::find_export(*l, name)));
}

// Every function the Windows plug-ins import is provided, by the DLL they name.
TEST(WindowsPlugIns, EveryImportOfEveryPlugInIsProvided) {
  SKIP_WITHOUT_WINDOWS_FILES();
  // Pairs of the DLL and the function. The DLL matters: a function provided by another library
  // than the one named here counts as absent.
  const char *const imports[][2] = {
      {"KERNEL32.dll", "DeleteCriticalSection"}, {"KERNEL32.dll", "EnterCriticalSection"},
      {"KERNEL32.dll", "FreeLibrary"},           {"KERNEL32.dll", "GetCurrentDirectoryA"},
      {"KERNEL32.dll", "GetLastError"},          {"KERNEL32.dll", "GetModuleHandleA"},
      {"KERNEL32.dll", "GetModuleHandleW"},      {"KERNEL32.dll", "GetPrivateProfileStringA"},
      {"KERNEL32.dll", "GetProcAddress"},        {"KERNEL32.dll", "InitializeCriticalSection"},
      {"KERNEL32.dll", "IsDBCSLeadByteEx"},      {"KERNEL32.dll", "LeaveCriticalSection"},
      {"KERNEL32.dll", "LoadLibraryA"},          {"KERNEL32.dll", "MultiByteToWideChar"},
      {"KERNEL32.dll", "Sleep"},                 {"KERNEL32.dll", "TlsGetValue"},
      {"KERNEL32.dll", "VirtualProtect"},        {"KERNEL32.dll", "VirtualQuery"},
      {"KERNEL32.dll", "WideCharToMultiByte"},   {"USER32.dll", "FindWindowA"},
      {"USER32.dll", "FindWindowExA"},           {"USER32.dll", "GetDC"},
      {"USER32.dll", "GetWindowRect"},           {"USER32.dll", "PostMessageA"},
      {"USER32.dll", "ReleaseDC"},               {"USER32.dll", "keybd_event"},
      {"GDI32.dll", "GetDeviceCaps"},            {"msvcrt.dll", "__mb_cur_max"},
      {"msvcrt.dll", "_amsg_exit"},              {"msvcrt.dll", "_errno"},
      {"msvcrt.dll", "_initterm"},               {"msvcrt.dll", "_iob"},
      {"msvcrt.dll", "_lock"},                   {"msvcrt.dll", "_unlock"},
      {"msvcrt.dll", "abort"},                   {"msvcrt.dll", "atoi"},
      {"msvcrt.dll", "calloc"},                  {"msvcrt.dll", "fputc"},
      {"msvcrt.dll", "free"},                    {"msvcrt.dll", "fwrite"},
      {"msvcrt.dll", "localeconv"},              {"msvcrt.dll", "malloc"},
      {"msvcrt.dll", "memcpy"},                  {"msvcrt.dll", "memset"},
      {"msvcrt.dll", "realloc"},                 {"msvcrt.dll", "setlocale"},
      {"msvcrt.dll", "strchr"},                  {"msvcrt.dll", "strerror"},
      {"msvcrt.dll", "strlen"},                  {"msvcrt.dll", "strncmp"},
      {"msvcrt.dll", "strncpy"},                 {"msvcrt.dll", "vfprintf"},
      {"msvcrt.dll", "wcslen"},
  };
  for (const auto &i : imports)
    EXPECT_NE(import<const void *>(i[0], i[1]), nullptr) << i[0] << "!" << i[1];
  // The other way round: a function and a library that are not provided give null, which shows
  // that the checks above can fail. Library names match without regard to case and with or without
  // ".dll".
  EXPECT_EQ(import<const void *>("KERNEL32.dll", "CreateFileW"), nullptr);
  EXPECT_EQ(pe::find_library("ADVAPI32.dll"), nullptr);
  EXPECT_EQ(pe::find_library("kernel32"), pe::find_library("KERNEL32.DLL"));
}

// A variadic function uses the ordinary C convention, so this type needs no stdcall, unlike the
// KERNEL32 ones further down.
typedef int (*Sprintf)(char *, const char *, ...);

template <typename... Args>
std::string msvcrt_sprintf(const char *format, Args... args) {
  // One static for each combination of argument types, as each is its own instance of the
  // template. The buffer takes results of up to 511 characters. sprintf returns the length without
  // the terminator, which is checked on every call.
  static Sprintf fn = import<Sprintf>("msvcrt.dll", "sprintf");
  char buf[512];
  int n = fn(buf, format, args...);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf))) << format;
  return buf;
}

TEST(Msvcrt, PrintfFormatsAsMsvcrtDoes) {
  // Spelled out as 16-bit units because an L"" literal has 32-bit characters on Linux.
  const uint16_t wide[] = {'w', 'i', 'd', 'e', 0};
  struct Case {
    const char *expected;
    std::string got;
  } cases[] = {
      // What the plug-ins write.
      {"42", msvcrt_sprintf("%d", 42)},
      {"-7", msvcrt_sprintf("%d", -7)},
      {"07", msvcrt_sprintf("%02d", 7)},
      {"123", msvcrt_sprintf("%.0f", 123.0)},
      {"3.14", msvcrt_sprintf("%.2f", 3.14159)},
      {"FL350", msvcrt_sprintf("FL%.0f", 350.0)},
      {"270/", msvcrt_sprintf("%.0f/", 270.0)},
      {"CPA 251", msvcrt_sprintf("%s", "CPA 251")},
      {"misc\\city12.wav", msvcrt_sprintf("misc\\city%d.wav", 12)},
      {"fa7.wav", msvcrt_sprintf("fa%u.wav", 7u)},
      // msvcrt rounds the decimal digits half away from zero.
      {"1", msvcrt_sprintf("%.0f", 0.5)},
      {"3", msvcrt_sprintf("%.0f", 2.5)},
      {"-3", msvcrt_sprintf("%.0f", -2.5)},
      {"0.13", msvcrt_sprintf("%.2f", 0.125)},
      {"0.3", msvcrt_sprintf("%.1f", 0.25)},
      {"1.00", msvcrt_sprintf("%.2f", 1.005)},
      {"0.01", msvcrt_sprintf("%.2f", 0.006)},
      {"0.00", msvcrt_sprintf("%.2f", 0.004)},
      {"100", msvcrt_sprintf("%.0f", 99.5)},
      // 17 significant digits, then zeros.
      {"0.10000000000000001000", msvcrt_sprintf("%.20f", 0.1)},
      {"123456789012345680000.000000", msvcrt_sprintf("%f", 1.2345678901234568e20)},
      // Three exponent digits.
      {"1.234500e+003", msvcrt_sprintf("%e", 1234.5)},
      {"1.2E-005", msvcrt_sprintf("%.1E", 1.2e-5)},
      {"0.000000e+000", msvcrt_sprintf("%e", 0.0)},
      {"1e+010", msvcrt_sprintf("%g", 1e10)},
      {"0.0001", msvcrt_sprintf("%g", 0.0001)},
      {"1E-005", msvcrt_sprintf("%G", 0.00001)},
      {"123457", msvcrt_sprintf("%g", 123456.7)},
      {"1.23457e+006", msvcrt_sprintf("%g", 1234567.0)},
      {"2.5", msvcrt_sprintf("%g", 2.5)},
      {"2.50000", msvcrt_sprintf("%#g", 2.5)},
      // long double is double: %Lf takes 8 bytes, and the next argument follows them.
      {"1.500000 9", msvcrt_sprintf("%Lf %d", 1.5, 9)},
      // Sizes of msvcrt's own.
      {"-1099511627776", msvcrt_sprintf("%I64d", -(1LL << 40))},
      {"18446744073709551615", msvcrt_sprintf("%I64u", ~0ULL)},
      {"ffffffff 5", msvcrt_sprintf("%I32x %d", 0xffffffffu, 5)},
      {"4464", msvcrt_sprintf("%hd", 70000)},
      // Pointers as 8 upper-case hex digits; wide strings of 16-bit characters.
      {"0000BEEF", msvcrt_sprintf("%p", reinterpret_cast<void *>(0xbeef))},
      {"wide|wi", msvcrt_sprintf("%ls|%.2S", wide, wide)},
      // Infinities and NaNs.
      {"1.#INF00", msvcrt_sprintf("%f", HUGE_VAL)},
      {"-1.#INF00", msvcrt_sprintf("%f", -HUGE_VAL)},
      {"1.#J", msvcrt_sprintf("%.2f", HUGE_VAL)},
      {"1.#QNAN0", msvcrt_sprintf("%f", std::nan(""))},
      {"-1.#IND00", msvcrt_sprintf("%f", -std::nan(""))},
      {"1.#INF00e+000", msvcrt_sprintf("%e", HUGE_VAL)},
      {"1.#INF", msvcrt_sprintf("%g", HUGE_VAL)},
      // Flags, widths and precisions as C has them.
      {"   ab|cd   |", msvcrt_sprintf("%5s|%-5s|", "ab", "cd")},
      {"abc", msvcrt_sprintf("%.3s", "abcdef")},
      {"(null)", msvcrt_sprintf("%s", static_cast<const char *>(nullptr))},
      {"5   |", msvcrt_sprintf("%*d|", -4, 5)},
      {"+5| 5|00005|  005", msvcrt_sprintf("%+d|% d|%05d|%5.3d", 5, 5, 5, 5)},
      {"0XFF 0xff 010 0", msvcrt_sprintf("%#X %#x %#o %#x", 255, 255, 8, 0)},
      {"  3.1|-00003.1", msvcrt_sprintf("%5.1f|%08.1f", 3.14159, -3.14159)},
      {"x  a|%", msvcrt_sprintf("%c%3c|%%", 'x', 'a')},
  };
  for (const auto &c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Msvcrt, BoundedFormsAndNumbersKeepMsvcrtsRules) {
  typedef int (*Bounded)(char *, size_t, const char *, ...);
  // The DLL has both forms: _snprintf, with the older rules of its own, and snprintf, which
  // follows C99. The checks that follow show where they differ.
  auto _snprintf = import<Bounded>("msvcrt.dll", "_snprintf");
  auto snprintf99 = import<Bounded>("msvcrt.dll", "snprintf");
  char buf[8];
  // The filling makes it visible which bytes the call left alone, a missing terminator included.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(_snprintf(buf, 4, "%s", "abcdef"), -1) << "too long: -1";
  EXPECT_EQ(std::string(buf, 5), "abcd#") << "and no terminator";
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(_snprintf(buf, 3, "abc"), 3);
  EXPECT_EQ(std::string(buf, 4), "abc#") << "filled exactly: still no terminator";
  // The C99 form returns the length the whole text needs, 6, and gives up one of the 4 places for
  // the terminator.
  EXPECT_EQ(snprintf99(buf, 4, "%s", "abcdef"), 6);
  EXPECT_STREQ(buf, "abc");

  typedef double (*Strtod)(const char *, char **);
  auto strtod = import<Strtod>("msvcrt.dll", "strtod");
  // used is how many characters were taken, leading spaces included: "  -2.25" takes 7. A d is
  // read as an exponent letter, so "1d2" is 100. An exponent without digits is given back, leaving
  // 1 for "7e". Hex and "inf" are not understood: "0x1p3" stops after the 0, and "inf" takes
  // nothing.
  struct Number {
    const char *text;
    double value;
    size_t used;
  } numbers[] = {
      {"1.5e3x", 1500, 5}, {"  -2.25", -2.25, 7}, {"1d2", 100, 3}, {"7e", 7, 1},
      {"0x1p3", 0, 1},     {"inf", 0, 0},        {".5", 0.5, 2},  {"+.e1", 0, 0},
  };
  for (const auto &n : numbers) {
    char *end = nullptr;
    // Compared exactly, which works because all of these values can be held exactly in a double.
    EXPECT_EQ(strtod(n.text, &end), n.value) << n.text;
    EXPECT_EQ(static_cast<size_t>(end - n.text), n.used) << n.text;
  }

  typedef char *(*Setlocale)(int, const char *);
  auto setlocale = import<Setlocale>("msvcrt.dll", "setlocale");
  EXPECT_STREQ(setlocale(0, nullptr), "C");
  EXPECT_EQ(setlocale(6, nullptr), nullptr) << "msvcrt's categories end at LC_TIME (5)";
  typedef char **(*Localeconv)();
  // The decimal point is the first member of the structure localeconv returns, so a pointer to the
  // structure can be read as a pointer to that string.
  EXPECT_STREQ(*import<Localeconv>("msvcrt.dll", "localeconv")(), ".");
  typedef char *(*Strerror)(int);
  auto strerror = import<Strerror>("msvcrt.dll", "strerror");
  EXPECT_STREQ(strerror(2), "No such file or directory");
  // Numbers and texts are msvcrt's and not the Linux library's, so passing the call on to the
  // host's own strerror would fail here.
  EXPECT_STREQ(strerror(12), "Not enough space");
  EXPECT_STREQ(strerror(38), "Filename too long");

  typedef void (*Srand)(unsigned);
  typedef int (*Rand)();
  import<Srand>("msvcrt.dll", "srand")(1);
  auto rand = import<Rand>("msvcrt.dll", "rand");
  // The three calls happen from left to right, as the language guarantees inside braces; as
  // function arguments their order would be open. The values are the sequence msvcrt gives for
  // seed 1.
  int first[3] = {rand(), rand(), rand()};
  EXPECT_EQ(first[0], 41);
  EXPECT_EQ(first[1], 18467);
  EXPECT_EQ(first[2], 6334);
}

TEST(Kernel32, TextConversionsAndThreadSlots) {
  // These functions are stdcall: the function called removes the arguments from the stack. The
  // attribute must be in the type, or the caller would remove them as well and upset the stack.
  typedef int(__attribute__((stdcall)) * ToWide)(uint32_t, uint32_t, const char *, int,
                                                 uint16_t *, int);
  typedef int(__attribute__((stdcall)) * ToNarrow)(uint32_t, uint32_t, const uint16_t *, int,
                                                   char *, int, const char *, int32_t *);
  auto to_wide = import<ToWide>("KERNEL32.dll", "MultiByteToWideChar");
  auto to_narrow = import<ToNarrow>("KERNEL32.dll", "WideCharToMultiByte");
  uint16_t w[16] = {};
  // Length -1 means that the text ends at its zero, which is then converted and counted: a, the
  // euro sign, z and the terminator make 4. Buffer size 0 asks for the size and writes nothing.
  EXPECT_EQ(to_wide(0, 0, "a\x80z", -1, nullptr, 0), 4) << "the size needed, terminator too";
  EXPECT_EQ(to_wide(0, 0, "a\x80z", -1, w, 16), 4);
  EXPECT_EQ(w[1], 0x20AC) << "code page 1252's euro sign";
  // 65001 is UTF-8. With the length given as 3 no terminator is added, so three bytes become one
  // character.
  EXPECT_EQ(to_wide(65001, 0, "\xE2\x82\xAC", 3, w, 16), 1);
  EXPECT_EQ(w[0], 0x20AC);
  char n[16] = {};
  // The euro sign has a place in code page 1252, as 0x80, but 0x4E2D has none: it becomes a
  // question mark and sets the flag that a default character was used. With the terminator that
  // makes 5 bytes.
  const uint16_t text[] = {'o', 'k', 0x20AC, 0x4E2D, 0};
  int32_t used = 0;
  EXPECT_EQ(to_narrow(0, 0, text, -1, n, 16, nullptr, &used), 5);
  EXPECT_STREQ(n, "ok\x80?");
  EXPECT_EQ(used, 1);
  EXPECT_EQ(to_narrow(0, 0, text, -1, n, 2, nullptr, nullptr), 0) << "too small a buffer";

  typedef uint32_t(__attribute__((stdcall)) * TlsAlloc)();
  typedef void *(__attribute__((stdcall)) * TlsGet)(uint32_t);
  typedef int32_t(__attribute__((stdcall)) * TlsSet)(uint32_t, void *);
  typedef int32_t(__attribute__((stdcall)) * TlsFree)(uint32_t);
  // A plug-in's thread-local data takes its slot from the same 64. A new slot reads as null until
  // it is set, and it is freed at the end so that later tests find it available.
  uint32_t slot = import<TlsAlloc>("KERNEL32.dll", "TlsAlloc")();
  ASSERT_LT(slot, 64u);
  int cell = 0;
  EXPECT_EQ(import<TlsGet>("KERNEL32.dll", "TlsGetValue")(slot), nullptr);
  EXPECT_EQ(import<TlsSet>("KERNEL32.dll", "TlsSetValue")(slot, &cell), 1);
  EXPECT_EQ(import<TlsGet>("KERNEL32.dll", "TlsGetValue")(slot), &cell);
  EXPECT_EQ(import<TlsFree>("KERNEL32.dll", "TlsFree")(slot), 1);
}

TEST(Kernel32, ModuleLookupsAnswerForTheSoundLibraryAndTheStandIns) {
  SKIP_WITHOUT_WINDOWS_FILES();
  host::Options o = options();
  // Without tracing, the note looked for at the end of this test would not be written, and the
  // search for stray notes would have nothing to look at.
  o.trace_sound_binding = true;
  host::Host h{o};
  typedef HMODULE(__attribute__((stdcall)) * ByName)(const char *);
  typedef void *(__attribute__((stdcall)) * Proc)(HMODULE, const char *);
  auto load = import<ByName>("KERNEL32.dll", "LoadLibraryA");
  auto handle = import<ByName>("KERNEL32.dll", "GetModuleHandleA");
  auto proc = import<Proc>("KERNEL32.dll", "GetProcAddress");
  // The runtime's probes for libraries the host does not have find nothing, and stay out of
  // the sound library's binding notes.
  h.load(windows_gauge("oxytest"));
  EXPECT_EQ(handle("libgcc_s_dw2-1.dll"), nullptr);
  for (const auto &note : h.journal().of(host::Kind::Note))
    EXPECT_EQ(note.text.find("libgcc"), std::string::npos) << note.text;
  HMODULE kernel32 = handle("kernel32.dll");
  ASSERT_NE(kernel32, nullptr);
  EXPECT_EQ(proc(kernel32, "GetProcAddress"), reinterpret_cast<void *>(proc));
  EXPECT_EQ(proc(kernel32, "NoSuchFunction"), nullptr);
  EXPECT_NE(handle("oxytest.gau"), nullptr);
  EXPECT_EQ(proc(handle("oxytest.gau"), "Linkage"), pe::module_named("oxytest.gau")->symbol("Linkage"));
  // The sound library is the seam's: the same handle and functions as an ELF plug-in gets.
  HMODULE sound = load("GaugeSound");
  EXPECT_EQ(sound, LoadLibraryA("GaugeSound"));
  EXPECT_EQ(proc(sound, "GaugePlaySound"), GetProcAddress(sound, "GaugePlaySound"));
  EXPECT_FALSE(h.journal().of(host::Kind::Note).empty()) << "traced as the seam traces";
}

#endif  // TARVOX_PE_LOADER

}  // namespace
