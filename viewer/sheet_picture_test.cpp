#include "viewer/sheet_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tf {
namespace {

// A Letter sheet at 300 dpi with one black square, 100 dots a side, at
// (1000, 2000); its rows padded as a raster's may be.
struct LetterSheet {
  static constexpr int kW = 2550, kH = 3300, kStride = 2560;
  std::vector<unsigned char> dots = std::vector<unsigned char>(static_cast<size_t>(kStride) * kH, 255);
  LetterSheet() {
    for (int y = 2000; y < 2100; ++y)
      for (int x = 1000; x < 1100; ++x) dots[static_cast<size_t>(y) * kStride + x] = 0;
  }
  SheetRaster raster() const { return {dots.data(), kW, kH, kStride}; }
};

TEST(SheetPicture, EachZoomTakesInItsPartOfTheSheetOverWholeCells) {
  const platform::WindowSize plain{25, 80, 0, 0};  // 8 x 16 pixel cells
  const platform::WindowSize xterm{100, 165, 1320, 1700};
  struct Case {
    const char* name;
    Zoom zoom;
    platform::WindowSize window;
    double centreX, centreY;
    platform::CellArea area;
    int left, top, width, height;
  };
  const Case cases[] = {
      // As large as fits, centred across: 37 x 24 cells of the sheet's
      // proportions.
      {"whole sheet", Zoom::wholeSheet, plain, 0, 0, {1, 22, 24, 37}, 0, 0, 2550, 3300},
      {"whole sheet, pixels told", Zoom::wholeSheet, xterm, 0, 0, {1, 2, 99, 163}, 0, 0, 2550, 3300},
      // The width across the window, from the top.
      {"sheet width", Zoom::sheetWidth, plain, 0, 0, {1, 1, 24, 80}, 0, 0, 2550, 1530},
      {"sheet width, lower", Zoom::sheetWidth, plain, 0, 3000, {1, 1, 24, 80}, 0, 1770, 2550, 1530},
      // A dot a pixel, kept on the sheet.
      {"dots", Zoom::dots, plain, 1050, 2050, {1, 1, 24, 80}, 730, 1858, 640, 384},
      {"dots, past the corner", Zoom::dots, plain, 9999, 9999, {1, 1, 24, 80}, 1910, 2916, 640, 384},
      {"dots, pixels told", Zoom::dots, xterm, 0, 0, {1, 1, 99, 165}, 0, 0, 1320, 1683},
  };
  const LetterSheet sheet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SheetView view{c.zoom, c.centreX, c.centreY};
    const SheetPicture p = sheetPicture(sheet.raster(), view, c.window, c.window.rows - 1);
    EXPECT_EQ(p.area, c.area);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.image.width, c.area.cols * c.window.cellWidth());
    EXPECT_EQ(p.image.height, c.area.rows * c.window.cellHeight());
    // The square is where the part shown puts it, at the picture's scale.
    const double sx = static_cast<double>(p.image.width) / p.width;
    const double sy = static_cast<double>(p.image.height) / p.height;
    const int x = static_cast<int>((1050 - p.left) * sx), y = static_cast<int>((2050 - p.top) * sy);
    if (x >= 0 && x < p.image.width && y >= 0 && y < p.image.height) {
      EXPECT_LT(p.image.at(x, y), 64);
    }
    int ink = 0;
    for (const uint8_t v : p.image.pixels) ink += v < 128;
    const bool squareShown =
        1000 < p.left + p.width && 1100 > p.left && 2000 < p.top + p.height && 2100 > p.top;
    EXPECT_EQ(ink > 0, squareShown) << ink;
  }
}

TEST(SheetPicture, PixelsAreTheMeansOfTheirDots) {
  // 4 x 2 dots: to 2 x 1 pixels the means of two squares, to 8 x 4 each dot
  // four times.
  const std::vector<unsigned char> dots = {0, 100, 200, 255, 50, 150, 255, 255};
  const SheetRaster r{dots.data(), 4, 2, 4};
  EXPECT_EQ(scaleSheet(r, 0, 0, 4, 2, 2, 1).pixels, (std::vector<uint8_t>{75, 241}));
  EXPECT_EQ(scaleSheet(r, 1, 0, 2, 2, 1, 1).pixels, (std::vector<uint8_t>{176}));
  const platform::GreyImage up = scaleSheet(r, 0, 0, 4, 2, 8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(up.at(x, y), dots[static_cast<size_t>(y / 2 * 4 + x / 2)]);
}

TEST(SheetPicture, TheArrowsMoveAQuarterOfWhatShowsAsFarAsTheZoomLets) {
  const LetterSheet sheet;
  const platform::WindowSize window{25, 80, 0, 0};
  SheetView view{Zoom::dots, 0, 0};
  SheetPicture p = sheetPicture(sheet.raster(), view, window, 24);
  moveView(view, p, 0.25, 0.25);
  p = sheetPicture(sheet.raster(), view, window, 24);
  EXPECT_EQ(p.left, 160);
  EXPECT_EQ(p.top, 96);
  moveView(view, p, -1, -1);
  p = sheetPicture(sheet.raster(), view, window, 24);
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.top, 0);
  // The width shows all of it across: only up and down move.
  view.zoom = Zoom::sheetWidth;
  p = sheetPicture(sheet.raster(), view, window, 24);
  moveView(view, p, 0.25, 0.25);
  p = sheetPicture(sheet.raster(), view, window, 24);
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.top, 383);
  view.zoom = Zoom::wholeSheet;
  const SheetView before = view;
  moveView(view, p, 0.25, 0.25);
  EXPECT_EQ(view.centreY, before.centreY);
}

}  // namespace
}  // namespace tf
