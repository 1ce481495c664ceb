/*
 * Holds the picture as one bit per pixel, row after row from the top left, and the text as one
 * entry per cell, with -1 for a cell without a character. The drawing methods change both, so that
 * a cell's character and its pixels never show together.
 */
#include "platform/graphics_screen.h"

#include <algorithm>

namespace tf::platform {

void GraphicsScreen::clear() {
  lit_.reset();
  text_.fill(-1);
}

void GraphicsScreen::setPixel(int x, int y, bool lit) {
  if (!inside(x, y)) return;
  lit_[static_cast<size_t>(y * kGraphicsWidth + x)] = lit;
  dropText(x, y);
}

void GraphicsScreen::fillRectangle(int x1, int y1, int x2, int y2, bool lit) {
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kGraphicsWidth - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kGraphicsHeight - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) lit_[static_cast<size_t>(y * kGraphicsWidth + x)] = lit;
  if (left > right || top > bottom) return;
  // Starting on a cell boundary makes steps of 8 reach each touched cell. For x from 5 to 9 the
  // loop visits 0 and 8; starting at 5 it would go on to 13 and miss the second cell.
  for (int y = top - top % kGraphicsCellSize; y <= bottom; y += kGraphicsCellSize)
    for (int x = left - left % kGraphicsCellSize; x <= right; x += kGraphicsCellSize) dropText(x, y);
}

int GraphicsScreen::textAt(int row, int col) const {
  if (row < 1 || row > kGraphicsTextRows || col < 1 || col > kGraphicsTextCols) return -1;
  return text_[static_cast<size_t>((row - 1) * kGraphicsTextCols + (col - 1))];
}

void GraphicsScreen::putText(int row, int col, uint8_t ch) {
  if (row < 1 || row > kGraphicsTextRows || col < 1 || col > kGraphicsTextCols) return;
  const int x0 = (col - 1) * kGraphicsCellSize, y0 = (row - 1) * kGraphicsCellSize;
  for (int y = y0; y < y0 + kGraphicsCellSize; ++y)
    for (int x = x0; x < x0 + kGraphicsCellSize; ++x)
      lit_[static_cast<size_t>(y * kGraphicsWidth + x)] = false;
  text_[static_cast<size_t>((row - 1) * kGraphicsTextCols + (col - 1))] = ch;
}

void GraphicsScreen::scrollUp() {
  const size_t rowPixels = static_cast<size_t>(kGraphicsWidth) * kGraphicsCellSize;
  // The shift brings in zeros at the high end, which leaves the bottom 8 pixel rows dark.
  lit_ >>= rowPixels;  // bit i takes bit i + one text row: the picture moves up
  std::copy(text_.begin() + kGraphicsTextCols, text_.end(), text_.begin());
  std::fill(text_.end() - kGraphicsTextCols, text_.end(), int16_t{-1});
}

}  // namespace tf::platform
