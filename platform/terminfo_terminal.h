// The real terminal: the program's 80 x 25 frame shown in the top-left of the
// terminal through its terminfo control strings, keys and mouse reports read
// from standard input.  No curses windows: the renderer keeps its own copy of
// what the terminal shows and sends only the cells that changed, in one
// write() per frame.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics_screen.h"
#include "platform/key_decoder.h"
#include "platform/terminal.h"

namespace tf::platform {

// The characters that can show the graphics screen in a terminal, coarsest
// first: half blocks (1 x 2 dots a cell), quadrant blocks (2 x 2), braille
// patterns (2 x 4).
enum class GraphicsGlyphs { None, HalfBlocks, Quadrants, Braille };

// How the graphics screen maps onto terminal cells: a cell shows
// dotsAcross x dotsDown dots, a dot stands for pixelsAcross x pixelsDown
// pixels.  A text cell of 8 x 8 pixels covers whole terminal cells.
struct GraphicsLayout {
  GraphicsGlyphs glyphs = GraphicsGlyphs::None;
  int dotsAcross = 1, dotsDown = 1;
  int pixelsAcross = 8, pixelsDown = 8;
  bool fits = false;  // the whole screen fits the terminal
  int cellWidth() const { return dotsAcross * pixelsAcross; }
  int cellHeight() const { return dotsDown * pixelsDown; }
  int cols() const { return kGraphicsWidth / cellWidth(); }
  int rows() const { return kGraphicsHeight / cellHeight(); }
};

// The finest layout of the glyphs that shows the whole graphics screen in a
// terminal of rows x cols; when none fits, the coarsest, with fits false.
GraphicsLayout graphicsLayout(GraphicsGlyphs glyphs, int rows, int cols);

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
};

// The control string that sets a PC attribute (bit 7 blink, bits 4-6
// background, bits 0-3 foreground), starting from sgr0.  DOS colour order
// (1 blue, 4 red, 3 cyan, 6 brown) is mapped to the terminal's ANSI order;
// bright foregrounds use colours 8-15 where the terminal has 16, else bold.
// Without colours a coloured background shows as reverse video.
std::string attributeSgr(const TerminalCaps& caps, uint8_t attr);

// What the terminal shows, and the bytes that turn it into a new frame.
class FrameRenderer {
 public:
  explicit FrameRenderer(TerminalCaps caps);

  // The terminal's size; a smaller terminal shows the top-left part of the
  // frame.  The next render repaints everything.
  void setSize(int rows, int cols);
  // The next render clears the terminal and sends every cell.
  void invalidate() { fullRepaint_ = true; }
  // Another program used the terminal: its attribute, cursor position and
  // cursor visibility are unknown.  The cells last sent are kept, so the next
  // render sends only cells that differ from them and leaves the rest of
  // what the other program printed in view.
  void forgetModes();

  // The bytes that show the frame, the mouse pointer (its cell with the
  // attribute exclusive-ored with 0x77) and the cursor.
  std::string render(const Frame& frame, const CursorState& cursor, const PointerState& pointer);

  // Whether the whole graphics screen fits this terminal.
  bool canShowGraphics() const;
  // The bytes that show the graphics screen instead of the frame, in the
  // finest layout that the terminal's size allows: lit pixels light, dark
  // ones dark, text cells as text.  The next render of a frame repaints
  // everything.
  std::string renderGraphics(const GraphicsScreen& screen);

 private:
  struct GraphicsCell {
    char32_t ch = 0;
    uint8_t attr = 0;
    bool operator==(const GraphicsCell&) const = default;
  };
  GraphicsCell graphicsCell(const GraphicsScreen& screen, const GraphicsLayout& layout, int row0, int col0) const;

  TerminalCaps caps_;
  std::array<std::string, 256> sgr_;
  Frame shown_{};
  bool fullRepaint_ = true;
  int rows_ = kScreenRows;
  int cols_ = kScreenCols;
  int attr_ = -1;  // -1: unknown
  int cursorRow_ = -1;
  int cursorCol_ = -1;
  int cursorVisible_ = -1;
  bool graphicsShown_ = false;
  std::vector<GraphicsCell> shownGraphics_;
};

class TerminfoTerminal : public Terminal {
 public:
  // Takes over the terminal of standard input and output, or, when it is not
  // usable, returns nothing with a one-line reason in error and leaves the
  // terminal as it was: standard input or output not a terminal, TERM unset,
  // unknown or without cursor addressing, a locale that is not UTF-8, a
  // terminal smaller than 80 x 25.  The mouse is reported when wanted and
  // the terminal has a mouse (terminfo kmous).  The graphics screen is
  // shown in braille patterns, or in block characters where the locale
  // lacks them or TFGRAPHICS is BLOCKS; TFGRAPHICS=NO turns it off.
  static std::unique_ptr<TerminfoTerminal> open(bool mouseWanted, std::string& error);

  // Gives the terminal back as it was found.
  ~TerminfoTerminal() override;
  TerminfoTerminal(const TerminfoTerminal&) = delete;
  TerminfoTerminal& operator=(const TerminfoTerminal&) = delete;

  void present(const Frame& frame, const CursorState& cursor, const PointerState& pointer) override;
  std::vector<InputEvent> readInput() override;
  void waitForInput(double seconds) override;
  bool hasMouse() const override { return mouse_; }
  void beep() override;
  // Normal modes for another program, which prints on the same (alternate)
  // screen, as it did on the PC.
  void suspend(int row, int col) override;
  void resume() override;
  void invalidate() override { renderer_.invalidate(); }
  bool presentGraphics(const GraphicsScreen& screen) override;

 private:
  // Ends the program when the terminal has hung up.
  void checkHangup();
  double lastHangupCheck_ = 0;
  TerminfoTerminal(TerminalCaps caps, bool mouse);
  void enterModes();
  void checkResize();

  FrameRenderer renderer_;
  KeyDecoder decoder_;
  bool mouse_;
  std::string enter_;    // smcup, keypad transmit, mouse reporting on
  std::string resume_;   // keypad transmit, cursor hidden, mouse on
  std::string suspend_;  // mouse off, sgr0, rmkx
  std::string cup_;
  std::string cnorm_;
  std::string bell_;
  double lastByte_ = 0;
  bool havePresented_ = false;
  bool suspended_ = false;
  Frame lastFrame_{};
  CursorState lastCursor_{};
  PointerState lastPointer_{};
  bool showingGraphics_ = false;
  GraphicsScreen lastGraphics_;
};

}  // namespace tf::platform
