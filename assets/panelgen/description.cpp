/*
 * Reads a line-based text that describes bitmaps and paints them. parse_description cuts the text
 * into lines, has a LineParser split and convert the words of each, and collects a Description:
 * bitmaps in file order, each with its steps. A bitmap line opens a bitmap and the drawing lines
 * after it add to that one. Bad input stops the parse with a DescriptionError that names file and
 * line. render then runs the steps in order and relies on the parser's checks, above all that a
 * lit step names an earlier bitmap of the same size.
 */
#include "description.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "text.h"

namespace picture {

// The base class is built first, while file and reason are still whole; only then are they moved
// into the members.
DescriptionError::DescriptionError(std::string file, int line, std::string reason)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason),
      file_(std::move(file)), line_(line), reason_(std::move(reason)) {}

namespace {

// Bitmap ids are resource ids: 16 bits, never 0.
constexpr uint32_t kMaxId = 0xFFFF;
constexpr int kMaxSide = 4096;

// `quoted` tells a text from a bare word with the same letters, so "12" in quotes is refused as a
// number, and an empty text still counts as an argument.
struct Token {
  std::string value;
  bool quoted = false;
};

// The cast matters: isxdigit is undefined for the negative values a plain char can hold.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
// The carriage return counts as space, so files with Windows line ends parse the same.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string hex_id(uint32_t id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", id);
  return buf;
}

// Made afresh for each line, so that every error it throws carries the right line number. It keeps
// only a reference to the file name, which must outlive it.
class LineParser {
 public:
  LineParser(const std::string &file, int line) : file_(file), line_(line) {}

  [[noreturn]] void error(const std::string &reason) const {
    throw DescriptionError(file_, line_, reason);
  }

  // Splits a line into words and quoted texts. A `#` that opens a word begins a comment unless
  // the word is a colour (# and six hex digits); the first word of a line is never a colour.
  std::vector<Token> split(std::string_view s) const {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
      if (is_space(s[i])) {
        ++i;
        continue;
      }
      if (s[i] == '"') {
        Token t{"", true};
        ++i;
        bool closed = false;
        while (i < s.size()) {
          char c = s[i++];
          if (c == '"') {
            closed = true;
            break;
          }
          // A backslash escapes only a quote or another backslash; before any other letter it
          // stays in the text as it is.
          if (c == '\\' && i < s.size() && (s[i] == '"' || s[i] == '\\')) c = s[i++];
          t.value.push_back(c);
        }
        if (!closed) error("text has no closing quote");
        // After a closing quote only space, a # or the end of the line may follow, so a missing
        // space or a stray quote is reported and not read as another word.
        if (i < s.size() && !is_space(s[i]) && s[i] != '#')
          error("text \"" + t.value + "\" runs into '" + std::string(1, s[i]) + "'");
        tokens.push_back(std::move(t));
        continue;
      }
      // A word ends at space or at a quote, but not at a #: 12#x is one word.
      size_t end = i;
      while (end < s.size() && !is_space(s[end]) && s[end] != '"') ++end;
      std::string_view word = s.substr(i, end - i);
      if (word[0] == '#') {
        // After a command, #12AB34 is a colour, while #123 has the wrong length and starts a
        // comment that drops the rest of the line.
        bool colour = !tokens.empty() && word.size() == 7;
        for (size_t k = 1; colour && k < 7; ++k) colour = is_hex(word[k]);
        if (!colour) break;  // comment
      }
      tokens.push_back({std::string(word), false});
      i = end;
    }
    return tokens;
  }

  // from_chars stops at the first character it can't use, so p != e catches "12px"; it accepts a
  // minus sign, hence the test for v < 0. Zero passes here, and the callers refuse it where it
  // makes no sense.
  int number(const Token &t, const char *what) const {
    int v = 0;
    const char *b = t.value.data(), *e = b + t.value.size();
    auto [p, ec] = std::from_chars(b, e, v, 10);
    if (t.quoted || t.value.empty() || ec != std::errc() || p != e || v < 0)
      error(std::string(what) + " '" + t.value + "' is not a whole number of pixels");
    return v;
  }

  // Takes hex with 0x and decimal without: 0x1100 is 4352, 1100 is 0x44C. The prefix is cut off
  // because from_chars doesn't know it. Parsing into 64 bits lets 0x1FFFF be reported as outside
  // the range and not as malformed.
  uint32_t id(const Token &t) const {
    std::string_view s = t.value;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      s.remove_prefix(2);
      base = 16;
    }
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (t.quoted || s.empty() || ec != std::errc() || p != s.data() + s.size())
      error("'" + t.value + "' is not a bitmap id (such as 0x1100)");
    if (v == 0 || v > kMaxId) error("bitmap id " + t.value + " is outside 0x1 to 0xFFFF");
    return static_cast<uint32_t>(v);
  }

  // All six digits are checked before stoi sees them, so it cannot throw. #1A2B3C gives 26, 43 and
  // 60.
  Colour colour(const Token &t) const {
    bool ok = !t.quoted && t.value.size() == 7 && t.value[0] == '#';
    for (size_t k = 1; ok && k < 7; ++k) ok = is_hex(t.value[k]);
    if (!ok) error("'" + t.value + "' is not a colour (#rrggbb)");
    auto channel = [&](size_t at) {
      return static_cast<uint8_t>(std::stoi(t.value.substr(at, 2), nullptr, 16));
    };
    return {channel(1), channel(3), channel(5)};
  }

  std::string text(const Token &t, const char *what) const {
    if (!t.quoted) error(std::string(what) + " must be in double quotes, not '" + t.value + "'");
    return t.value;
  }

 private:
  const std::string &file_;
  int line_;
};

// "bitmap" is not here, as parse_description handles it before it looks a command up. A new
// command needs an entry here, a line in usage() and a case in both switches.
const std::map<std::string, Command, std::less<>> kCommands = {
    {"fill", Command::Fill}, {"box", Command::Box},     {"outline", Command::Outline},
    {"text", Command::Text}, {"cross", Command::Cross}, {"lit", Command::Lit}};

const char *usage(std::string_view command) {
  if (command == "bitmap") return "bitmap 0xID WIDTH HEIGHT \"DESCRIPTION\"";
  if (command == "fill") return "fill #rrggbb";
  if (command == "box") return "box X Y W H #rrggbb [\"LABEL\"]";
  if (command == "outline") return "outline X Y W H #rrggbb";
  if (command == "text") return "text X Y W H #rrggbb \"TEXT\"";
  if (command == "cross") return "cross X Y W H #rrggbb";
  return "lit 0xID #rrggbb";
}

}  // namespace

// Goes through the text once, so a line can refer only to bitmaps above it. Blank and comment
// lines are counted but give no tokens, which keeps the line numbers in errors true.
Description parse_description(std::string_view text, const std::string &file) {
  Description d;
  d.file = file;
  std::map<uint32_t, size_t> index;  // id -> position in d.bitmaps
  int line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // The last line may lack a newline; it then runs to the end of the text.
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++line_no;
    LineParser p(file, line_no);
    std::vector<Token> t = p.split(line);
    if (t.empty()) continue;
    const std::string &name = t[0].value;
    if (t[0].quoted) p.error("a line must start with a command, not a text");

    // Counts the words after the command. It must run before a branch touches t[1] and up, since
    // nothing else checks those indexes.
    auto arguments = [&](size_t least, size_t most) {
      size_t n = t.size() - 1;
      if (n < least || n > most)
        p.error("'" + name + "' takes " + std::to_string(least) +
                (most > least ? " or " + std::to_string(most) : std::string()) +
                (most == 1 ? " argument" : " arguments") + ", not " + std::to_string(n) + ": " +
                usage(name));
    };

    if (name == "bitmap") {
      arguments(3, 4);
      BitmapSpec b;
      b.id = p.id(t[1]);
      b.width = p.number(t[2], "width");
      b.height = p.number(t[3], "height");
      if (t.size() == 5) b.description = p.text(t[4], "the description");
      b.line = line_no;
      if (b.width < 1 || b.height < 1 || b.width > kMaxSide || b.height > kMaxSide)
        p.error("bitmap size " + std::to_string(b.width) + "x" + std::to_string(b.height) +
                " is outside 1 to " + std::to_string(kMaxSide));
      // Ids must be unique, because lit steps and render find a bitmap by its id alone.
      if (auto it = index.find(b.id); it != index.end())
        p.error("bitmap " + hex_id(b.id) + " is already described on line " +
                std::to_string(d.bitmaps[it->second].line));
      index[b.id] = d.bitmaps.size();
      d.bitmaps.push_back(std::move(b));
      continue;
    }

    auto known = kCommands.find(name);
    if (known == kCommands.end()) p.error("unknown command '" + name + "'");
    if (d.bitmaps.empty()) p.error("'" + name + "' comes before any bitmap");
    // Steps belong to the latest bitmap. The reference holds for the rest of this pass, as only a
    // bitmap line grows d.bitmaps and that has already moved on.
    BitmapSpec &b = d.bitmaps.back();
    Step s;
    s.command = known->second;
    s.line = line_no;

    // Shared by the commands that take X Y W H and a colour, and so reads t[1] to t[5]. An
    // optional label or text is left to the caller.
    auto read_box = [&] {
      s.box = {p.number(t[1], "x"), p.number(t[2], "y"), p.number(t[3], "width"),
               p.number(t[4], "height")};
      const Box &x = s.box;
      if (x.w == 0 || x.h == 0) p.error("the box has no area");
      // A box may touch the edge but not cross it: on a bitmap 100 wide, x 90 with width 10 fits
      // and x 91 does not.
      if (static_cast<long>(x.x) + x.w > b.width || static_cast<long>(x.y) + x.h > b.height)
        p.error("box " + std::to_string(x.x) + "," + std::to_string(x.y) + " " +
                std::to_string(x.w) + "x" + std::to_string(x.h) + " reaches past the " +
                std::to_string(b.width) + "x" + std::to_string(b.height) + " bitmap " +
                hex_id(b.id));
      s.colour = p.colour(t[5]);
    };

    switch (s.command) {
      case Command::Fill:
        arguments(1, 1);
        s.colour = p.colour(t[1]);
        break;
      case Command::Box:
        arguments(5, 6);
        read_box();
        if (t.size() == 7) s.text = p.text(t[6], "the label");
        break;
      case Command::Text:
        arguments(6, 6);
        read_box();
        s.text = p.text(t[6], "the text");
        break;
      case Command::Outline:
      case Command::Cross:
        arguments(5, 5);
        read_box();
        break;
      case Command::Lit: {
        arguments(2, 2);
        s.source = p.id(t[1]);
        s.colour = p.colour(t[2]);
        // The open bitmap is already in the index and matches its own size, so the checks below
        // would let it through; render would then look for a picture it hasn't finished.
        if (s.source == b.id) p.error("bitmap " + hex_id(b.id) + " cannot be a lit copy of itself");
        auto it = index.find(s.source);
        if (it == index.end())
          p.error("lit copies bitmap " + hex_id(s.source) +
                  ", which is not described before this line");
        const BitmapSpec &src = d.bitmaps[it->second];
        if (src.width != b.width || src.height != b.height)
          p.error("lit copies bitmap " + hex_id(src.id) + " of " + std::to_string(src.width) +
                  "x" + std::to_string(src.height) + " into " + hex_id(b.id) + " of " +
                  std::to_string(b.width) + "x" + std::to_string(b.height));
        break;
      }
    }
    b.steps.push_back(std::move(s));
  }
  if (d.bitmaps.empty()) throw DescriptionError(file, std::max(line_no, 1), "describes no bitmap");
  return d;
}

Description read_description(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DescriptionError(path, 0, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return parse_description(text.str(), path);
}

// Paints the bitmaps in the order described, later steps over earlier ones. Each picture joins
// `out` and the index only when all its steps are done, so a lit step copies a finished picture.
std::vector<Picture> render(const Description &description, const Font &font) {
  std::vector<Picture> out;
  std::map<uint32_t, size_t> index;
  for (const BitmapSpec &b : description.bitmaps) {
    Picture pic{b.id, Raster(b.width, b.height)};
    for (const Step &s : b.steps) {
      switch (s.command) {
        case Command::Fill:
          pic.raster.fill(s.colour);
          break;
        case Command::Box:
          pic.raster.fill_box(s.box, s.colour);
          if (!s.text.empty()) {
            // The label in black or white, whichever stands out from the box.
            int luma = s.colour.r * 299 + s.colour.g * 587 + s.colour.b * 114;
            // The weights add up to 1000, so luma runs from 0 to 255000. Pure green gives 149685
            // and gets dark ink; pure red gives 76245 and gets light ink.
            Colour ink = luma > 140000 ? Colour{0x14, 0x14, 0x14} : Colour{0xF4, 0xF4, 0xF4};
            font.draw_fitted(pic.raster, s.box, ink, s.text);
          }
          break;
        case Command::Outline:
          pic.raster.outline(s.box, s.colour);
          break;
        case Command::Text:
          font.draw_fitted(pic.raster, s.box, s.colour, s.text);
          break;
        case Command::Cross:
          pic.raster.cross(s.box, s.colour);
          break;
        case Command::Lit:
          // Replaces the whole raster, so whatever this bitmap's earlier steps drew is gone; steps
          // after it draw on the tinted copy.
          pic.raster = out[index.at(s.source)].raster.tinted(s.colour);
          break;
      }
    }
    index[b.id] = out.size();
    out.push_back(std::move(pic));
  }
  return out;
}

// Upper-case hex without the 0x: id 0x1a becomes 1A.bmp.
std::string bitmap_file_name(uint32_t id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X.bmp", id);
  return buf;
}

}  // namespace picture
