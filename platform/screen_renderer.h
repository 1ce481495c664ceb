// The renderer of the real terminal: it keeps its own copy of what the
// terminal shows and turns a new frame, or the graphics screen, into the
// bytes that change only the cells that differ.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics_raster.h"
#include "platform/graphics_screen.h"
#include "platform/terminal.h"
#include "platform/terminal_caps.h"

namespace tf::platform {

// What the terminal shows, and the bytes that turn it into a new frame.
class FrameRenderer {
 public:
  explicit FrameRenderer(TerminalCaps caps);

  // The terminal's size; a smaller terminal shows the top-left part of the
  // frame.  The next render repaints everything.
  void setSize(int rows, int cols);
  // The next render clears the terminal and sends every cell.
  void invalidate() { fullRepaint_ = true; }
  // Whether the next render of a frame clears the terminal first.
  bool repaintsAll() const { return fullRepaint_ || graphicsShown_; }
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
  // sgr0 and clear, after which the attribute is unknown and the cursor home.
  void clearScreen(std::string& out);
  // Moves the cursor to the 0-based cell where needed, sets the attribute
  // where it differs and sends the glyph, which takes the given columns;
  // cursorKnown says whether the terminal's cursor then stands right after
  // them.  False, sending nothing, where the glyph would end in the
  // terminal's last cell and writing it would scroll the terminal.
  bool writeCell(std::string& out, int row0, int col0, std::string_view glyph, int columns, uint8_t attr,
                 bool cursorKnown);
  // Appends the UTF-8 that shows a frame cell in the given columns (2 for
  // the left half of a wide character) and says whether the terminal's
  // cursor then stands right after them.
  void appendGlyph(std::string& out, const Cell& cell, int columns, bool& cursorKnown) const;
  void hideCursor(std::string& out);
  // The cursor move to a 0-based cell.
  std::string moveTo(int row0, int col0) const;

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
  std::vector<RasterCell> shownGraphics_;
};

}  // namespace tf::platform
