#include "platform/graphics_raster.h"

#include <gtest/gtest.h>

namespace tf::platform {
namespace {

TEST(GraphicsLayout, FinestThatFitsTheTerminal) {
  struct Case {
    GraphicsGlyphs glyphs;
    int rows, cols;
    int pixelsAcross, pixelsDown;
    bool fits;
  } cases[] = {
      {GraphicsGlyphs::Braille, 25, 80, 4, 2, true},     // 160 x 100 dots
      {GraphicsGlyphs::Braille, 50, 160, 2, 1, true},    // 320 x 200
      {GraphicsGlyphs::Braille, 60, 400, 1, 1, true},    // every pixel
      {GraphicsGlyphs::Braille, 49, 159, 4, 2, true},
      {GraphicsGlyphs::Braille, 24, 80, 4, 2, false},
      {GraphicsGlyphs::Braille, 25, 79, 4, 2, false},
      {GraphicsGlyphs::Quadrants, 25, 80, 4, 4, true},
      {GraphicsGlyphs::HalfBlocks, 25, 80, 8, 4, true},
      {GraphicsGlyphs::HalfBlocks, 100, 640, 1, 1, true},
  };
  for (const auto& c : cases) {
    GraphicsLayout layout = graphicsLayout(c.glyphs, c.rows, c.cols);
    EXPECT_EQ(layout.pixelsAcross, c.pixelsAcross) << c.rows << "x" << c.cols;
    EXPECT_EQ(layout.pixelsDown, c.pixelsDown) << c.rows << "x" << c.cols;
    EXPECT_EQ(layout.fits, c.fits) << c.rows << "x" << c.cols;
  }
  EXPECT_FALSE(graphicsLayout(GraphicsGlyphs::None, 100, 400).fits);
}

}  // namespace
}  // namespace tf::platform
