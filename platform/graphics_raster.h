// The graphics screen in terminal cells: each cell shows a block of pixels as
// a braille pattern or a block character, in the colour of most of them, and
// a text cell shows its character.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graphics_screen.h"
#include "platform/terminal_caps.h"

namespace tf::platform {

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

// Lit pixels show light, dark ones dark; text as on the PC's graphics
// screen, light on dark.
inline constexpr uint8_t kGraphicsDarkAttr = 0x07;
inline constexpr uint8_t kGraphicsLitAttr = 0x70;

// What one terminal cell shows of the graphics screen: a character and a PC
// attribute, either kGraphicsDarkAttr or kGraphicsLitAttr.
struct RasterCell {
  char32_t ch = 0;
  uint8_t attr = 0;
  bool operator==(const RasterCell&) const = default;
};

// The terminal cell at 0-based row0, col0 in the layout.  A dot is lit only
// when every pixel it stands for is lit; the cell takes the colour of most
// of its pixels and raises the dots of the other colour.  A text character
// whose glyph is not one column wide (singleColumn, by code page 437 byte)
// shows as '?'.
RasterCell rasterCell(const GraphicsScreen& screen, const GraphicsLayout& layout,
                      const std::array<bool, 256>& singleColumn, int row0, int col0);

}  // namespace tf::platform
