#include "platform/screen_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace tf::platform {
namespace {

// Whether a character may go out to the terminal as part of a cell's glyph.
// Never: the controls (C0, DEL, C1), which move the cursor or change the
// terminal's modes; the formatting characters that reorder or join what the
// terminal shows (directional marks, embeddings and isolates, zero-width
// spaces and joiners, the byte order mark); surrogates and values beyond
// Unicode, which have no UTF-8.
bool sendable(char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) return false;
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return false;
  return !(ch == 0x061C || ch == 0xFEFF || (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x2028 && ch <= 0x202E) ||
           (ch >= 0x2060 && ch <= 0x206F) || (ch >= 0xFFF9 && ch <= 0xFFFB));
}

}  // namespace

FrameRenderer::FrameRenderer(TerminalCaps caps) : caps_(std::move(caps)) {
  for (int a = 0; a < 256; ++a) sgr_[a] = padded(caps_, attributeSgr(caps_, static_cast<uint8_t>(a)));
  // The strings without parameters are padded once; a cursor move is padded
  // as it is made.
  for (std::string* control : {&caps_.clear, &caps_.sgr0, &caps_.civis, &caps_.cnorm})
    *control = padded(caps_, *control);
}

std::string FrameRenderer::moveTo(int row0, int col0) const {
  return padded(caps_, formatCapability(caps_.cup, row0, col0));
}

void FrameRenderer::setSize(int rows, int cols) {
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  fullRepaint_ = true;
}

void FrameRenderer::forgetModes() {
  attr_ = -1;
  cursorRow_ = cursorCol_ = -1;
  cursorVisible_ = -1;
}

void FrameRenderer::clearScreen(std::string& out) {
  // sgr0 first, so the cleared area outside the frame has the terminal's
  // own colours.
  out += caps_.sgr0;
  out += caps_.clear;
  attr_ = -1;
  cursorRow_ = cursorCol_ = 0;  // clear homes the cursor
  fullRepaint_ = false;
}

bool FrameRenderer::writeCell(std::string& out, int row0, int col0, std::string_view glyph, int columns,
                              uint8_t attr, bool cursorKnown) {
  // The terminal's last cell scrolls it on a terminal without deferred
  // wrap; leave it alone there.
  if (row0 == rows_ - 1 && col0 + columns >= cols_ && caps_.autoMargins && !caps_.deferredWrap) return false;
  if (cursorRow_ != row0 || cursorCol_ != col0) out += moveTo(row0, col0);
  if (attr_ != attr) {
    out += sgr_[attr];
    attr_ = attr;
  }
  out += glyph;
  cursorRow_ = row0;
  cursorCol_ = col0 + columns;
  // At the right margin the terminal's cursor waits to wrap; where it
  // stands then differs between terminals.
  if (cursorCol_ >= cols_ || !cursorKnown) cursorRow_ = cursorCol_ = -1;
  return true;
}

void FrameRenderer::appendGlyph(std::string& out, const Cell& cell, int columns, bool& cursorKnown) const {
  cursorKnown = true;
  if (cell.rightHalf()) {
    out += ' ';  // a right half with no wide character before it
    return;
  }
  const bool marked = cell.marks[0] != 0 || cell.marks[1] != 0;
  if (cell.unicode == 0 && !marked) {
    appendUtf8(out, cp437ToUnicode(cell.ch));
    cursorKnown = caps_.singleColumn[cell.ch];
    return;
  }
  const char32_t base = cell.unicode != 0 ? cell.unicode : cp437ToUnicode(cell.ch);
  const int drawn = caps_.columnsOf ? caps_.columnsOf(base) : columns;
  if (!sendable(base) || drawn < 1 || drawn > columns) {
    out.append(static_cast<size_t>(columns), '?');
    return;
  }
  appendUtf8(out, base);
  for (char32_t mark : cell.marks)
    if (mark != 0 && sendable(mark) && (!caps_.columnsOf || caps_.columnsOf(mark) == 0))
      appendUtf8(out, mark);
  // A wide character that this terminal draws one column wide: a blank
  // fills its right half.
  if (drawn < columns) out += ' ';
}

void FrameRenderer::hideCursor(std::string& out) {
  if (cursorVisible_ != 0) out += caps_.civis;
  cursorVisible_ = 0;
}

std::string FrameRenderer::render(const Frame& frame, const CursorState& cursor,
                                  const PointerState& pointer) {
  std::string out;
  const bool full = fullRepaint_ || graphicsShown_;
  graphicsShown_ = false;
  if (full) clearScreen(out);
  const int rows = std::min(rows_, kScreenRows);
  const int cols = std::min(cols_, kScreenCols);
  std::string glyph;
  for (int r = 0; r < rows; ++r) {
    std::array<Cell, kScreenCols> row;
    std::copy_n(frame.begin() + r * kScreenCols, kScreenCols, row.begin());
    if (pointer.visible && pointer.row0 == r && pointer.col0 >= 0 && pointer.col0 < kScreenCols) {
      // The pointer covers the whole of a wide character.
      int c = pointer.col0;
      if (c > 0 && leftHalf(row.data(), c - 1)) --c;
      row[c].attr ^= 0x77;
      if (leftHalf(row.data(), c)) row[c + 1].attr ^= 0x77;
    }
    Cell* shown = &shown_[static_cast<size_t>(r * kScreenCols)];
    std::array<bool, kScreenCols> send{};
    for (int c = 0; c < cols; ++c) send[c] = full || !(shown[c] == row[c]);
    // Writing into either half of a wide character on the terminal erases
    // all of it, and a wide character goes out whole: a cell sent takes
    // with it the other half of the wide character it shows or replaces.
    for (bool more = true; more;) {
      more = false;
      auto also = [&](int k) {
        if (k >= 0 && k < cols && !send[k]) send[k] = more = true;
      };
      for (int c = 0; c < cols; ++c) {
        if (!send[c]) continue;
        if (leftHalf(shown, c) || leftHalf(row.data(), c)) also(c + 1);
        if (c > 0 && (leftHalf(shown, c - 1) || leftHalf(row.data(), c - 1))) also(c - 1);
      }
    }
    for (int c = 0; c < cols; ++c) {
      if (!send[c]) continue;
      const Cell& cell = row[c];
      const bool wide = leftHalf(row.data(), c);
      const int columns = wide && c + 1 < cols ? 2 : 1;
      glyph.clear();
      bool cursorKnown = true;
      if (wide && columns == 1)
        glyph += ' ';  // no room for it at the terminal's right edge
      else
        appendGlyph(glyph, cell, columns, cursorKnown);
      if (writeCell(out, r, c, glyph, columns, cell.attr, cursorKnown)) {
        shown[c] = cell;
        if (columns == 2) shown[c + 1] = row[c + 1];
      }
      if (columns == 2) ++c;
    }
  }
  const int cr = cursor.row - 1, cc = cursor.col - 1;
  if (cursor.visible && cr >= 0 && cr < rows && cc >= 0 && cc < cols) {
    if (cursorRow_ != cr || cursorCol_ != cc) out += moveTo(cr, cc);
    cursorRow_ = cr;
    cursorCol_ = cc;
    if (cursorVisible_ != 1) out += caps_.cnorm;
    cursorVisible_ = 1;
  } else {
    hideCursor(out);
  }
  return out;
}

bool FrameRenderer::canShowGraphics() const {
  return graphicsLayout(caps_.graphicsGlyphs, rows_, cols_).fits;
}

std::string FrameRenderer::renderGraphics(const GraphicsScreen& screen) {
  const GraphicsLayout layout = graphicsLayout(caps_.graphicsGlyphs, rows_, cols_);
  if (layout.glyphs == GraphicsGlyphs::None) return {};
  const int rows = std::min(layout.rows(), rows_), cols = std::min(layout.cols(), cols_);
  std::string out, glyph;
  const bool full =
      fullRepaint_ || !graphicsShown_ || shownGraphics_.size() != static_cast<size_t>(rows * cols);
  if (full) {
    clearScreen(out);
    shownGraphics_.assign(static_cast<size_t>(rows * cols), RasterCell{});
  }
  graphicsShown_ = true;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      RasterCell cell = rasterCell(screen, layout, caps_.singleColumn, r, c);
      RasterCell& shown = shownGraphics_[static_cast<size_t>(r * cols + c)];
      if (!full && shown == cell) continue;
      // Every graphics glyph is one column wide: the raster shows a text
      // character that is not as '?'.
      glyph.clear();
      appendUtf8(glyph, cell.ch);
      if (writeCell(out, r, c, glyph, 1, cell.attr, true)) shown = cell;
    }
  }
  hideCursor(out);
  return out;
}

}  // namespace tf::platform
