#include "ui/screen_buffer.h"

#include <algorithm>

namespace tf {

namespace {

uint8_t makeAttribute(int fg, int bg) {
  fg &= 31;
  bg &= 15;
  return static_cast<uint8_t>((fg >= 16 ? 0x80 : 0) | ((bg & 7) << 4) | (fg & 15));
}

}  // namespace

ScreenBuffer::ScreenBuffer() {
  for (auto& c : cells_) c = {' ', 7};
}

void ScreenBuffer::useTextMode() {
  graphicsMode_ = false;
  windowTop_ = 1;
  windowBottom_ = kRows;
}

void ScreenBuffer::useGraphicsMode() {
  graphicsMode_ = true;
  windowTop_ = 1;
  windowBottom_ = kRows;
  row_ = col_ = 1;
}

void ScreenBuffer::setColor(int fg, int bg) { attr_ = makeAttribute(fg, bg); }

void ScreenBuffer::clear() {
  if (graphicsMode_) {
    graphics_.clear();
    row_ = col_ = 1;
    return;
  }
  for (int r = windowTop_; r <= windowBottom_; ++r)
    for (int c = 1; c <= kCols; ++c) cell(r, c) = {' ', attr_};
  row_ = windowTop_;
  col_ = 1;
}

void ScreenBuffer::setTextWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  windowTop_ = top;
  windowBottom_ = bottom;
  row_ = top;
  col_ = 1;
}

void ScreenBuffer::putChar(uint8_t ch) {
  if (col_ > kCols) lineBreak();
  if (graphicsMode_)
    graphics_.putText(row_, col_, ch);
  else
    cell(row_, col_) = {ch, attr_};
  ++col_;
}

void ScreenBuffer::print(std::string_view text) {
  for (char ch : text) putChar(static_cast<uint8_t>(ch));
}

void ScreenBuffer::lineBreak() {
  col_ = 1;
  if (row_ == windowBottom_)
    scrollWindow();
  else if (row_ < kRows)
    ++row_;
}

void ScreenBuffer::scrollWindow() {
  if (graphicsMode_) {
    graphics_.scrollUp();
    return;
  }
  for (int r = windowTop_; r < windowBottom_; ++r)
    for (int c = 1; c <= kCols; ++c) cell(r, c) = cell(r + 1, c);
  for (int c = 1; c <= kCols; ++c) cell(windowBottom_, c) = {' ', attr_};
}

void ScreenBuffer::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

platform::CursorState ScreenBuffer::cursorState() const {
  return {cursorShown_, row_, std::min(col_, kCols)};
}

uint8_t ScreenBuffer::cellChar(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return ' ';
  return cell(row, col).ch;
}

uint8_t ScreenBuffer::cellAttribute(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return 0;
  return cell(row, col).attr;
}

}  // namespace tf
