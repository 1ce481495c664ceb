/*
 * Keeps the cells, cursor and colours that output changes, for a text surface and a graphics one.
 * Text goes through putChar or putCharacter, which first make a pending line break, then write and
 * move the cursor on; a line break on the window's bottom row scrolls. Text mode calls unwide
 * before a write, so that no half of a wide character is left without its other half.
 */
#include "ui/screen_buffer.h"

#include <utf8proc.h>

#include <algorithm>

#include "core/unicode_text.h"
#include "platform/cp437.h"

namespace tf {

namespace {

uint8_t makeAttribute(int fg, int bg) {
  fg &= 31;
  bg &= 15;
  // Blink is bit 7, the background bits 4-6 and the foreground bits 0-3: colours 20 on 9 give 0x80
  // | 0x10 | 4 = 0x94.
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
  // The clamped top is the lower limit here, so the window has at least one row even when bottom
  // lies above top.
  bottom = std::clamp(bottom, top, kRows);
  windowTop_ = top;
  windowBottom_ = bottom;
  row_ = top;
  col_ = 1;
}

void ScreenBuffer::putChar(uint8_t ch) {
  // The wrap waits for the next character, so filling row 25 to column 80 does not scroll by
  // itself.
  if (col_ > kCols) lineBreak();
  if (graphicsMode_) {
    graphics_.putText(row_, col_, ch);
  } else {
    unwide(row_, col_, 1);
    cell(row_, col_) = {ch, attr_};
  }
  ++col_;
}

void ScreenBuffer::writeCell(int row, int col, uint8_t ch) {
  unwide(row, col, 1);
  cell(row, col) = {ch, attr_};
}

void ScreenBuffer::print(std::string_view text) {
  for (char ch : text) putChar(static_cast<uint8_t>(ch));
}

void ScreenBuffer::unwide(int row, int col, int width) {
  platform::Cell* cells = &cell(row, 1);
  // Indexes from 0 of the first and last cells to be written. A left half just before them, or one
  // in the last of them, has its partner outside or inside the cut; the cell that stays becomes a
  // blank and keeps its attribute.
  const int first = col - 1, last = col - 1 + width - 1;
  if (first > 0 && platform::leftHalf(cells, first - 1)) cells[first - 1] = {' ', cells[first - 1].attr};
  if (platform::leftHalf(cells, last)) cells[last + 1] = {' ', cells[last + 1].attr};
}

int ScreenBuffer::putCharacter(char32_t ch, int width) {
  if (col_ > kCols) lineBreak();
  if (width == 2 && col_ == kCols) {
    // The blank fills column 80 and moves the cursor to 81; the break then puts both halves on the
    // next row.
    putChar(' ');
    lineBreak();
  }
  if (graphicsMode_) {
    for (int i = 0; i < width; ++i) graphics_.putText(row_, col_ + i, '?');
    col_ += width;
    return -1;
  }
  unwide(row_, col_, width);
  const int index = (row_ - 1) * kCols + (col_ - 1);
  // The byte is what the code page would show in its place.
  cells_[index] = {platform::unicodeToCp437(ch).value_or('?'), attr_, ch};
  if (width == 2) cells_[index + 1] = {' ', attr_, platform::kRightHalf};
  col_ += width;
  return index;
}

void ScreenBuffer::putText(std::string_view text) {
  // The cell of the character that a combining mark stands on.
  int base = -1;
  // The cursor already stands one past the character, hence col_ - 2: after a write into column 1
  // it is 2, and the index is 0. A scroll comes before the write, so the index still fits.
  auto lastWritten = [&] { return graphicsMode_ ? -1 : (row_ - 1) * kCols + (col_ - 2); };
  for (size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<uint8_t>(text[pos]);
    // A successful decode moves pos past the character; only the failed path below steps by one
    // byte itself.
    const std::optional<char32_t> decoded = byte < 0x80 ? std::nullopt : platform::decodeUtf8(text, pos);
    if (!decoded) {
      putChar(byte);
      ++pos;
      base = lastWritten();
      continue;
    }
    const char32_t ch = *decoded;
    if (ch <= 0x9F) {  // a C1 control
      putChar('?');
      base = lastWritten();
      continue;
    }
    const int width = cellWidth(ch);
    if (width == 0) {
      const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(ch));
      const bool mark = category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
                        category == UTF8PROC_CATEGORY_ME;
      if (!mark || graphicsMode_) continue;
      if (base < 0) {
        putChar(' ');
        base = lastWritten();
      }
      // The mark takes the first free slot; when the slots are full it is dropped.
      for (char32_t& slot : cells_[base].marks) {
        if (slot == 0) {
          slot = ch;
          break;
        }
      }
      continue;
    }
    const auto own = platform::unicodeToCp437(ch);
    // The byte must map back to the same character. Beta maps to 0xE1, which stands for sharp s,
    // so it goes to putCharacter and keeps its own code.
    if (width == 1 && own && platform::cp437ToUnicode(*own) == ch) {
      putChar(*own);
      base = lastWritten();
    } else {
      base = putCharacter(ch, width);
    }
  }
}

void ScreenBuffer::lineBreak() {
  col_ = 1;
  // A cursor below the window does not scroll it: it moves down as far as row 25 and stays there.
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
  // From the top down, so each row is copied before it is overwritten.
  for (int r = windowTop_; r < windowBottom_; ++r)
    for (int c = 1; c <= kCols; ++c) cell(r, c) = cell(r + 1, c);
  for (int c = 1; c <= kCols; ++c) cell(windowBottom_, c) = {' ', attr_};
}

void ScreenBuffer::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

platform::CursorState ScreenBuffer::cursorState() const {
  // Column 81, the pending wrap, is shown as column 80.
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
