// What the console's screen holds, apart from any terminal: the 80 x 25 code
// page 437 cells (or cells of other characters, wide ones in two), or in
// graphics mode the 640 x 200 graphics screen, and the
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
  // Writes a UTF-8 text at the cursor, wrapping at column 80, each character
  // in the cells it takes (cellWidth of core/unicode_text).  A character of
  // code page 437 is its byte, as print writes it; any other character is a
  // cell of its own, a wide one two cells, and one that would start in
  // column 80 leaves that column blank and starts the next row.  A combining
  // mark stands on the character before it (on a blank at the start of the
  // text); other characters of no width (formatting characters) are left
  // out.  Control characters never reach the screen as such: C0 controls are
  // their code page 437 bytes as print writes them, C1 controls "?".  A byte
  // that is not part of valid UTF-8 is its code page 437 character.  In
  // graphics mode every other character is "?" in each cell it takes.
  void putText(std::string_view utf8);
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
  void writeCell(int row, int col, uint8_t ch);
  // A text cell as it is, and put back as it was (both halves of a wide
  // character go back together); row and column must be on the screen.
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
  // The cells of a row from col, width of them, are about to be written in
  // text mode: the other half of a wide character they cut through becomes
  // a blank, as on a terminal.
  void unwide(int row, int col, int width);
  // Writes a character that code page 437 lacks (or one whose cell its
  // marks need) at the cursor in width cells; the index of its cell, or -1
  // in graphics mode.
  int putCharacter(char32_t ch, int width);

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
