// What the console's screen holds, apart from any terminal: the 80 x 25 code
// page 437 cells, or in graphics mode the 640 x 200 graphics screen, and the
// cursor, colours and text window that writing moves through.  Both modes
// write text at the same cursor and scroll the same way; only the surface
// differs.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/graphics_screen.h"
#include "platform/terminal.h"

namespace tf {

class ScreenBuffer {
 public:
  static constexpr int kRows = platform::kScreenRows;
  static constexpr int kCols = platform::kScreenCols;

  ScreenBuffer();

  // --- modes
  // Text mode with the whole screen as text window; the screen is not cleared.
  void useTextMode();
  // Graphics mode with the whole screen as text window and the cursor at the
  // top left; the graphics screen is not cleared.
  void useGraphicsMode();
  bool graphicsMode() const { return graphicsMode_; }
  platform::GraphicsScreen& graphics() { return graphics_; }
  const platform::GraphicsScreen& graphics() const { return graphics_; }

  // --- writing
  // Colours of later output and clearing: fg 0-31 (16-31 blink), bg 0-15 of
  // which 8-15 show as 0-7.
  void setColor(int fg, int bg);
  uint8_t attribute() const { return attr_; }
  // The text window in the current colours, or the whole graphics screen;
  // the cursor goes to the window's top.
  void clear();
  void setTextWindow(int top, int bottom);
  bool windowIsWholeScreen() const { return windowTop_ == 1 && windowBottom_ == kRows; }
  void putChar(uint8_t ch);  // wraps at column 80
  void print(std::string_view text);
  void lineBreak();  // scrolls the window when the cursor is on its bottom row

  // --- the cursor
  void locate(int row, int col);  // clamped to the screen
  // Unclamped, for a place found by counting cells: column 81 stands after a
  // write into column 80, where the next character wraps.
  void placeCursor(int row, int col) { row_ = row, col_ = col; }
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  void showCursor(bool shown) { cursorShown_ = shown; }
  bool cursorShown() const { return cursorShown_; }
  // The cursor as a terminal shows it.
  platform::CursorState cursorState() const;

  // --- the text cells
  // Writes a text cell in the current colours without moving the cursor, in
  // either mode.
  void writeCell(int row, int col, uint8_t ch) { cell(row, col) = {ch, attr_}; }
  // A text cell as it is, and put back as it was; row and column must be on
  // the screen.
  platform::Cell cellAt(int row, int col) const { return cell(row, col); }
  void setCell(int row, int col, platform::Cell c) { cell(row, col) = c; }
  // Outside the screen: a blank of attribute 0.
  uint8_t cellChar(int row, int col) const;
  uint8_t cellAttribute(int row, int col) const;
  const platform::Frame& cells() const { return cells_; }

 private:
  platform::Cell& cell(int row, int col) { return cells_[(row - 1) * kCols + (col - 1)]; }
  const platform::Cell& cell(int row, int col) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  void scrollWindow();

  platform::Frame cells_{};
  platform::GraphicsScreen graphics_;
  bool graphicsMode_ = false;
  int row_ = 1;
  int col_ = 1;  // 81 after a write into column 80: the next character wraps
  uint8_t attr_ = 7;
  int windowTop_ = 1;
  int windowBottom_ = kRows;
  bool cursorShown_ = false;
};

}  // namespace tf
