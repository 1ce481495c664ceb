/*
 * Checks how pixels turn into terminal cells: first the layout chosen for a terminal size, then
 * the character and attribute of single cells. The cell tests draw on a new GraphicsScreen, get a
 * layout for 25 rows by 80 columns and hand both to rasterCell with a table of character widths.
 */
#include "platform/graphics_raster.h"

#include <gtest/gtest.h>

#include <array>

namespace tf::platform {
namespace {

// Each axis is settled on its own by doubling the pixels per dot until the cells suffice. Braille
// at 159 columns needs 640 / 2 = 320 cells at one pixel, 160 at two and 80 at four, so four is
// taken. At 25 x 79 the rows still fit but the columns do not, even at the coarsest, so fits is
// false.
TEST(GraphicsLayout, FinestThatFitsTheTerminal) {
  struct Case {
    GraphicsGlyphs glyphs;
    int rows, cols;
    int pixelsAcross, pixelsDown;
    bool fits;
  } cases[] = {
      {GraphicsGlyphs::Braille, 25, 80, 4, 2, true},   // 160 x 100 dots
      {GraphicsGlyphs::Braille, 50, 160, 2, 1, true},  // 320 x 200
      {GraphicsGlyphs::Braille, 60, 400, 1, 1, true},  // every pixel
      {GraphicsGlyphs::Braille, 49, 159, 4, 2, true},   {GraphicsGlyphs::Braille, 24, 80, 4, 2, false},
      {GraphicsGlyphs::Braille, 25, 79, 4, 2, false},   {GraphicsGlyphs::Quadrants, 25, 80, 4, 4, true},
      {GraphicsGlyphs::HalfBlocks, 25, 80, 8, 4, true}, {GraphicsGlyphs::HalfBlocks, 100, 640, 1, 1, true},
  };
  for (const auto& c : cases) {
    GraphicsLayout layout = graphicsLayout(c.glyphs, c.rows, c.cols);
    EXPECT_EQ(layout.pixelsAcross, c.pixelsAcross) << c.rows << "x" << c.cols;
    EXPECT_EQ(layout.pixelsDown, c.pixelsDown) << c.rows << "x" << c.cols;
    EXPECT_EQ(layout.fits, c.fits) << c.rows << "x" << c.cols;
  }
  EXPECT_FALSE(graphicsLayout(GraphicsGlyphs::None, 100, 400).fits);
}

// One terminal cell of 8 x 8 pixels at the top left, at 80 x 25 in each
// kind of glyph, with a lit rectangle in it.
TEST(GraphicsRaster, MajorityColourAndRaisedDots) {
  // In the half lit case 32 of 64 pixels are lit, which is not a majority: the background stays
  // dark and the left dots, bits 0x47, give U+2847. With column 4 lit too there are 40, so the
  // background is lit; the right dots are only partly lit, count as dark and are raised as 0xB8,
  // giving U+28B8.
  struct Case {
    const char* name;
    GraphicsGlyphs glyphs;
    int x1, y1, x2, y2;  // lit, both corners included; x1 < 0: nothing lit
    char32_t ch;
    uint8_t attr;
  } cases[] = {
      {"all dark", GraphicsGlyphs::Braille, -1, 0, 0, 0, U' ', kGraphicsDarkAttr},
      {"all lit", GraphicsGlyphs::Braille, 0, 0, 7, 7, U' ', kGraphicsLitAttr},
      {"half lit is dark, lit dots raised", GraphicsGlyphs::Braille, 0, 0, 3, 7, U'\u2847',
       kGraphicsDarkAttr},
      {"one pixel past half is lit, dark dots raised", GraphicsGlyphs::Braille, 0, 0, 4, 7, U'\u28B8',
       kGraphicsLitAttr},
      {"a dot partly lit stays dark", GraphicsGlyphs::Braille, 0, 0, 2, 1, U' ', kGraphicsDarkAttr},
      {"quadrants: top left", GraphicsGlyphs::Quadrants, 0, 0, 3, 3, U'\u2598', kGraphicsDarkAttr},
      {"quadrants: bottom right", GraphicsGlyphs::Quadrants, 4, 4, 7, 7, U'\u2597', kGraphicsDarkAttr},
      {"half blocks: top", GraphicsGlyphs::HalfBlocks, 0, 0, 7, 3, U'\u2580', kGraphicsDarkAttr},
      {"half blocks: bottom on a lit top", GraphicsGlyphs::HalfBlocks, 0, 0, 7, 4, U'\u2584',
       kGraphicsLitAttr},
  };
  std::array<bool, 256> singleColumn{};
  singleColumn.fill(true);
  for (const auto& c : cases) {
    GraphicsScreen g;
    if (c.x1 >= 0) g.fillRectangle(c.x1, c.y1, c.x2, c.y2, true);
    const GraphicsLayout layout = graphicsLayout(c.glyphs, 25, 80);
    // The rectangles and expected characters hold only for a cell of 8 x 8 pixels, so another
    // layout ends the test here.
    ASSERT_EQ(layout.cellWidth(), 8) << c.name;
    ASSERT_EQ(layout.cellHeight(), 8) << c.name;
    EXPECT_EQ(rasterCell(g, layout, singleColumn, 0, 0), (RasterCell{c.ch, c.attr})) << c.name;
  }
}

TEST(GraphicsRaster, TextCellShowsItsCharacterOrAQuestionMark) {
  std::array<bool, 256> singleColumn{};
  singleColumn.fill(true);
  singleColumn[0x01] = false;  // say the terminal draws \u263A two columns wide
  GraphicsScreen g;
  // With everything lit beforehand, a dark attribute in the first two cells can only come from the
  // text, and the third shows that its neighbours keep their pixels.
  g.fillRectangle(0, 0, 639, 199, true);
  g.putText(1, 1, 0x82);
  g.putText(1, 2, 0x01);
  const GraphicsLayout layout = graphicsLayout(GraphicsGlyphs::Braille, 25, 80);
  // putText counts cells from 1 and rasterCell from 0, so text column 1 is read back as column 0.
  EXPECT_EQ(rasterCell(g, layout, singleColumn, 0, 0), (RasterCell{U'\u00E9', kGraphicsDarkAttr}));
  EXPECT_EQ(rasterCell(g, layout, singleColumn, 0, 1), (RasterCell{U'?', kGraphicsDarkAttr}));
  EXPECT_EQ(rasterCell(g, layout, singleColumn, 0, 2), (RasterCell{U' ', kGraphicsLitAttr}));
}

}  // namespace
}  // namespace tf::platform
