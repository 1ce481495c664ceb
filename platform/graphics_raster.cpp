#include "platform/graphics_raster.h"

#include "platform/cp437.h"

namespace tf::platform {
namespace {

struct GlyphShape {
  int dotsAcross, dotsDown;
};

GlyphShape shapeOf(GraphicsGlyphs glyphs) {
  switch (glyphs) {
    case GraphicsGlyphs::Braille: return {2, 4};
    case GraphicsGlyphs::Quadrants: return {2, 2};
    case GraphicsGlyphs::HalfBlocks: return {1, 2};
    case GraphicsGlyphs::None: break;
  }
  return {1, 1};
}

// The bit of dot (i across, j down) in a cell's pattern.
int dotBit(GraphicsGlyphs glyphs, int i, int j) {
  switch (glyphs) {
    case GraphicsGlyphs::Braille: return j < 3 ? 1 << (i * 3 + j) : (i == 0 ? 0x40 : 0x80);
    case GraphicsGlyphs::Quadrants: return 1 << (j * 2 + i);
    default: return 1 << j;
  }
}

// The character that raises the dots of a pattern.
char32_t patternGlyph(GraphicsGlyphs glyphs, int pattern) {
  static constexpr char32_t kQuadrants[16] = {
      U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
      U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
  static constexpr char32_t kHalves[4] = {U' ', U'\u2580', U'\u2584', U'\u2588'};
  if (pattern == 0) return U' ';
  switch (glyphs) {
    case GraphicsGlyphs::Braille: return static_cast<char32_t>(0x2800 + pattern);
    case GraphicsGlyphs::Quadrants: return kQuadrants[pattern & 15];
    default: return kHalves[pattern & 3];
  }
}

// The smallest block of pixels a dot can stand for, given the dots of a cell
// and the cells there are; a text cell of 8 pixels must cover whole terminal
// cells, so a dot is 1, 2, 4 or 8 pixels and a cell at most 8.
int pixelsPerDot(int screenPixels, int dotsPerCell, int cells, bool& fits) {
  int coarsest = 8 / dotsPerCell;
  for (int p = 1; p <= coarsest; p *= 2)
    if (screenPixels / (dotsPerCell * p) <= cells) return p;
  fits = false;
  return coarsest;
}

}  // namespace

GraphicsLayout graphicsLayout(GraphicsGlyphs glyphs, int rows, int cols) {
  GraphicsLayout layout;
  if (glyphs == GraphicsGlyphs::None) return layout;
  GlyphShape shape = shapeOf(glyphs);
  layout.glyphs = glyphs;
  layout.dotsAcross = shape.dotsAcross;
  layout.dotsDown = shape.dotsDown;
  layout.fits = true;
  layout.pixelsAcross = pixelsPerDot(kGraphicsWidth, shape.dotsAcross, cols, layout.fits);
  layout.pixelsDown = pixelsPerDot(kGraphicsHeight, shape.dotsDown, rows, layout.fits);
  return layout;
}

RasterCell rasterCell(const GraphicsScreen& screen, const GraphicsLayout& layout,
                      const std::array<bool, 256>& singleColumn, int row0, int col0) {
  const int x0 = col0 * layout.cellWidth(), y0 = row0 * layout.cellHeight();
  const int textRow = y0 / kGraphicsCellSize + 1, textCol = x0 / kGraphicsCellSize + 1;
  if (screen.textAt(textRow, textCol) >= 0) {
    // Where a text cell is larger than a terminal cell, a run of text cells
    // shows its characters side by side from the run's first terminal cell,
    // on the top terminal row of the text row, so a text reads as a text.
    if (y0 % kGraphicsCellSize != 0) return {U' ', kGraphicsDarkAttr};
    int first = textCol;
    while (first > 1 && screen.textAt(textRow, first - 1) >= 0) --first;
    const int cellsPerText = kGraphicsCellSize / layout.cellWidth();
    const int shown = first + (col0 - (first - 1) * cellsPerText);
    const int text = shown <= kGraphicsTextCols ? screen.textAt(textRow, shown) : -1;
    for (int c = textCol + 1; text >= 0 && c <= shown; ++c)
      if (screen.textAt(textRow, c) < 0) return {U' ', kGraphicsDarkAttr};  // past the run's end
    if (text < 0) return {U' ', kGraphicsDarkAttr};
    const uint8_t byte = static_cast<uint8_t>(text);
    return {singleColumn[byte] ? cp437ToUnicode(byte) : U'?', kGraphicsDarkAttr};
  }
  // A dot is lit only when every pixel it stands for is lit, so a single
  // dark pixel on a lit area (a character of the preview) is never lost.
  int litMask = 0, litPixels = 0;
  const int dots = layout.dotsAcross * layout.dotsDown;
  for (int j = 0; j < layout.dotsDown; ++j) {
    for (int i = 0; i < layout.dotsAcross; ++i) {
      int lit = 0;
      const int px = x0 + i * layout.pixelsAcross, py = y0 + j * layout.pixelsDown;
      for (int y = py; y < py + layout.pixelsDown; ++y)
        for (int x = px; x < px + layout.pixelsAcross; ++x) lit += screen.pixel(x, y);
      if (lit == layout.pixelsAcross * layout.pixelsDown) litMask |= dotBit(layout.glyphs, i, j);
      litPixels += lit;
    }
  }
  // A cell shows the colour of most of its pixels as background and raises
  // the dots of the other colour: dark dots on the lit sheet, however many
  // characters it holds, and lit dots on the dark screen.
  const bool mostlyLit = litPixels * 2 > layout.cellWidth() * layout.cellHeight();
  const int allDots = (1 << dots) - 1;
  const int raised = mostlyLit ? (~litMask & allDots) : litMask;
  return {patternGlyph(layout.glyphs, raised), mostlyLit ? kGraphicsLitAttr : kGraphicsDarkAttr};
}

}  // namespace tf::platform
