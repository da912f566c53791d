// The simulator's panel configuration format (panel.cfg), read once for every reader of it: the
// emulated host takes the windows, the installer's merge also takes the lines as they lie in
// the file, so that it can add to a file and keep every other byte of it.
//
//   [Window Titles]
//   Window00=Tarvox Overhead
//   [Window00]
//   ident=23500
//   window_pos=0.10,0.05        screen fractions (or pixels when above 1)
//   window_size=1600,1200       screen fractions (or pixels when above 1)
//   visible=0
//   undocked=1                  the host's addition: the window floats (FS98FLOAT)
//   gauge00=oxytest!oxytest, 0,0,412,323
//
// Comments start with // or ;. Section names and keys are read without case. Bytes above 127
// (Latin-1 titles) are kept as they are.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace panelcfg {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class LineKind { Blank, Comment, Section, Entry };

// One line of the file, where it lies and what it says.
struct Line {
  LineKind kind = LineKind::Blank;
  int number = 0;          // from 1
  size_t begin = 0;        // first byte of the line
  size_t end = 0;          // one past its last byte, line ending left out
  size_t next = 0;         // where the next line starts (past the ending)
  std::string name;        // Section: the name as written, trimmed
  std::string section;     // Section: its name in lower case; Entry: that of its section
  std::string key;         // Entry: lower case, trimmed
  std::string value;       // Entry: trimmed, a trailing // comment left out
};

// Every line of `text` ("\n" ends a line; a "\r" before it belongs to the ending). Throws Error
// with "<source>:<line>: <reason>" for a line that is neither blank, a comment, a section
// header nor key=value inside a section.
std::vector<Line> read_lines(const std::string &text, const std::string &source = "panel.cfg");

struct GaugeLine {
  std::string module;  // file name without ".gau"
  std::string gauge;   // gauge name inside it
  int x = 0, y = 0, w = 0, h = 0;
};

struct WindowSpec {
  std::string section;  // "Window00"
  std::string title;
  int ident = 0;
  double pos_x = 0, pos_y = 0;    // fractions of the screen, or pixels when above 1
  double size_w = 0, size_h = 0;  // fractions of the screen, or pixels when above 1
  bool visible = false;
  bool undocked = false;
  std::vector<GaugeLine> gauges;
};

struct PanelConfig {
  std::vector<WindowSpec> windows;
  const WindowSpec *by_ident(int ident) const;
  const WindowSpec *by_title(const std::string &title) const;
};

// How values are taken. The host refuses any value it cannot use. The installer reads the
// aircraft's own file, whose windows it only needs to count and compare: there a value it cannot
// read (a named ident such as MAIN_PANEL, a gauge line with a parameter) is left at its default
// (an ident of 0, no gauge), as the simulator reads more than the host does.
enum class Values { Strict, Tolerant };

// The windows of a configuration, in the order their sections first appear. Throws Error with
// "<source>:<line>: <reason>" for a malformed line, or a malformed value when Strict.
PanelConfig parse(const std::string &text, const std::string &source = "panel.cfg",
                  Values values = Values::Strict);
PanelConfig parse_lines(const std::vector<Line> &lines, const std::string &source = "panel.cfg",
                        Values values = Values::Strict);
PanelConfig read_file(const std::string &path);

// The emulated aircraft's configuration: the crew's panel windows and the aircraft's own windows
// that the crew opens or clicks into.
const std::string &builtin_panel();

}  // namespace panelcfg
