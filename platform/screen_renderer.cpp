#include "platform/screen_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace tf::platform {

FrameRenderer::FrameRenderer(TerminalCaps caps) : caps_(std::move(caps)) {
  for (int a = 0; a < 256; ++a) sgr_[a] = attributeSgr(caps_, static_cast<uint8_t>(a));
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

bool FrameRenderer::writeCell(std::string& out, int row0, int col0, char32_t glyph, uint8_t attr,
                              bool oneColumn) {
  // The terminal's last cell scrolls it on a terminal without deferred
  // wrap; leave it alone there.
  if (row0 == rows_ - 1 && col0 == cols_ - 1 && caps_.autoMargins && !caps_.deferredWrap) return false;
  if (cursorRow_ != row0 || cursorCol_ != col0) out += formatCapability(caps_.cup, row0, col0);
  if (attr_ != attr) {
    out += sgr_[attr];
    attr_ = attr;
  }
  appendUtf8(out, glyph);
  cursorRow_ = row0;
  cursorCol_ = col0 + 1;
  // At the right margin the terminal's cursor waits to wrap; where it
  // stands then differs between terminals.
  if (cursorCol_ >= cols_ || !oneColumn) cursorRow_ = cursorCol_ = -1;
  return true;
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
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int index = r * kScreenCols + c;
      Cell cell = frame[index];
      if (pointer.visible && pointer.row0 == r && pointer.col0 == c) cell.attr ^= 0x77;
      if (!full && shown_[index] == cell) continue;
      if (writeCell(out, r, c, cp437ToUnicode(cell.ch), cell.attr, caps_.singleColumn[cell.ch]))
        shown_[index] = cell;
    }
  }
  const int cr = cursor.row - 1, cc = cursor.col - 1;
  if (cursor.visible && cr >= 0 && cr < rows && cc >= 0 && cc < cols) {
    if (cursorRow_ != cr || cursorCol_ != cc) out += formatCapability(caps_.cup, cr, cc);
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
  std::string out;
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
      if (writeCell(out, r, c, cell.ch, cell.attr, true)) shown = cell;
    }
  }
  hideCursor(out);
  return out;
}

}  // namespace tf::platform
