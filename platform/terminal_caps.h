// What the real terminal can do: the control strings the renderer sends, read
// from terminfo once, and the strings made from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tf::platform {

// The characters that can show the graphics screen in a terminal, coarsest
// first: half blocks (1 x 2 dots a cell), quadrant blocks (2 x 2), braille
// patterns (2 x 4).
enum class GraphicsGlyphs { None, HalfBlocks, Quadrants, Braille };

// The control strings of a terminal that the renderer uses, read from
// terminfo once.  cup, setaf and setab are parameterised formats for tiparm.
struct TerminalCaps {
  std::string clear;
  std::string cup;
  std::string sgr0;
  std::string setaf;
  std::string setab;
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string civis;
  std::string cnorm;
  int colors = 0;
  // Writing the bottom-right cell scrolls a terminal with automatic margins
  // unless it defers the wrap (xenl).
  bool autoMargins = true;
  bool deferredWrap = true;
  // Whether the glyph of each code page 437 byte takes one column in this
  // terminal; after one that does not, the cursor position is re-sent.
  std::array<bool, 256> singleColumn = [] {
    std::array<bool, 256> a{};
    a.fill(true);
    return a;
  }();
  GraphicsGlyphs graphicsGlyphs = GraphicsGlyphs::None;
  // The columns this terminal gives a Unicode character (wcwidth: 1, 2, 0
  // for a combining mark, -1 for one it does not know), for the cells that
  // hold characters beyond code page 437; nullptr when unknown, and then
  // each is taken to fill its cells.  A character the terminal would draw
  // wider than its cells shows as "?", a mark it would not draw on the
  // character before is left out.
  int (*columnsOf)(char32_t) = nullptr;
  // What every control string goes through on its way to the terminal: the
  // padding terminfo writes into it ("$<5>" after vt100's cup, "$<2>" after
  // its sgr0) turned into what the terminal needs, as terminfo's tputs does,
  // so that it never shows as text.  nullptr: the strings carry no padding.
  std::string (*padding)(const std::string& control) = nullptr;
};

// A parameterised control string with its parameters put in; "" for a
// capability the terminal lacks.  Needs no terminfo entry loaded.
std::string formatCapability(const std::string& format, int a);
std::string formatCapability(const std::string& format, int a, int b);

// A control string of the terminfo entry that setupterm loaded, through
// tputs: padding the terminal needs becomes its pad characters (or a pause),
// padding it does not need is left out.
std::string terminfoPadding(const std::string& control);

// control as caps sends it: through caps.padding when there is one.
std::string padded(const TerminalCaps& caps, const std::string& control);

// The control string that sets a PC attribute (bit 7 blink, bits 4-6
// background, bits 0-3 foreground), starting from sgr0.  DOS colour order
// (1 blue, 4 red, 3 cyan, 6 brown) is mapped to the terminal's ANSI order;
// bright foregrounds use colours 8-15 where the terminal has 16, else bold.
// Without colours a coloured background shows as reverse video.
std::string attributeSgr(const TerminalCaps& caps, uint8_t attr);

}  // namespace tf::platform
