/*
 * Cuts the part of a sheet's raster that a zoom takes in and averages it into a grey picture
 * covering whole terminal cells. sheetPicture settles the cells and the dots first, then pulls the
 * caller's view centre inside the sheet, and only then has scaleSheet fill the pixels. moveView
 * shifts that centre without checking bounds, so the next sheetPicture call is what brings it
 * back.
 */
#include "viewer/sheet_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tf {
namespace {

int roundedAtLeastOne(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

// The first dot of piece i of n pieces of length dots from start.
int pieceStart(int start, int length, int i, int n) {
  // Multiplied before dividing, in 64 bits, so that each piece ends where the next starts and
  // piece n would start at start + length: 2550 dots in 640 pieces start at 0, 3, 7.
  return start + static_cast<int>(static_cast<int64_t>(length) * i / n);
}

}  // namespace

platform::GreyImage scaleSheet(const SheetRaster& sheet, int left, int top, int width, int height,
                               int toWidth, int toHeight) {
  platform::GreyImage out(toWidth, toHeight);
  if (sheet.pixels == nullptr || width <= 0 || height <= 0) return out;
  // Where each column of the picture begins and ends in the sheet.
  std::vector<int> from(static_cast<size_t>(toWidth)), to(static_cast<size_t>(toWidth));
  for (int x = 0; x < toWidth; ++x) {
    from[static_cast<size_t>(x)] = pieceStart(left, width, x, toWidth);
    // When enlarging, a piece can be empty: 4 dots over 8 pixels give pixel 0 the range 0 to 0.
    // Widening it to one dot repeats the nearest dot and keeps the divisor below from being zero.
    to[static_cast<size_t>(x)] =
        std::max(pieceStart(left, width, x + 1, toWidth), from[static_cast<size_t>(x)] + 1);
  }
  std::vector<uint32_t> columns(static_cast<size_t>(width));
  for (int y = 0; y < toHeight; ++y) {
    const int y0 = pieceStart(top, height, y, toHeight);
    const int y1 = std::max(pieceStart(top, height, y + 1, toHeight), y0 + 1);
    // The dots of the rows this row covers, added up column by column.
    std::fill(columns.begin(), columns.end(), 0);
    for (int sy = y0; sy < y1; ++sy) {
      // Rows are stride bytes apart, which may exceed the width. The part must lie inside the
      // sheet, as nothing here checks it.
      const unsigned char* row = sheet.pixels + static_cast<int64_t>(sy) * sheet.stride + left;
      for (int sx = 0; sx < width; ++sx) columns[static_cast<size_t>(sx)] += row[sx];
    }
    uint8_t* line = &out.at(0, y);
    for (int x = 0; x < toWidth; ++x) {
      uint32_t sum = 0;
      const int x0 = from[static_cast<size_t>(x)], x1 = to[static_cast<size_t>(x)];
      for (int sx = x0; sx < x1; ++sx) sum += columns[static_cast<size_t>(sx - left)];
      const uint32_t dots = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
      // Half the divisor rounds to nearest: dots 200, 255, 255, 255 sum to 965, and 967 / 4 gives
      // 241.
      line[x] = static_cast<uint8_t>((sum + dots / 2) / dots);
    }
  }
  return out;
}

SheetPicture sheetPicture(const SheetRaster& sheet, SheetView& view, const platform::WindowSize& window,
                          int rows) {
  SheetPicture p;
  const int cols = window.cols;
  const int cw = window.cellWidth(), ch = window.cellHeight();
  const double W = sheet.width, H = sheet.height;
  if (sheet.pixels == nullptr || W <= 0 || H <= 0 || rows <= 0 || cols <= 0) return p;
  const double roomW = static_cast<double>(cols) * cw, roomH = static_cast<double>(rows) * ch;
  int pictureCols = cols, pictureRows = rows;
  double shownW = W, shownH = H;  // in dots
  switch (view.zoom) {
    case Zoom::wholeSheet: {
      // Letter, 2550 x 3300, in 640 x 384 pixels is held by its height: 297 pixels across, so 37
      // columns of 8.
      const double scale = std::min(roomW / W, roomH / H);
      pictureCols = std::min(cols, roundedAtLeastOne(W * scale / cw));
      pictureRows = std::min(rows, roundedAtLeastOne(H * scale / ch));
      break;
    }
    case Zoom::sheetWidth: {
      const double scale = roomW / W;
      if (H * scale <= roomH)
        pictureRows = std::min(rows, roundedAtLeastOne(H * scale / ch));
      else
        shownH = std::min(H, roomH / scale);
      break;
    }
    case Zoom::dots:
      shownW = std::min(W, roomW);
      shownH = std::min(H, roomH);
      pictureCols = std::min(cols, static_cast<int>(std::ceil(shownW / cw)));
      pictureRows = std::min(rows, static_cast<int>(std::ceil(shownH / ch)));
      break;
  }
  p.width = std::max(1, static_cast<int>(std::lround(shownW)));
  p.height = std::max(1, static_cast<int>(std::lround(shownH)));
  // The view's centre, kept where the view stays inside the sheet.
  view.centreX = std::clamp(view.centreX, p.width / 2.0, W - p.width / 2.0);
  // The shown height never exceeds the sheet's, so the bounds stay in order. A centre of 0 with
  // 1530 dots shown becomes 765, which is the sheet's top.
  view.centreY = std::clamp(view.centreY, p.height / 2.0, H - p.height / 2.0);
  p.left = std::clamp(static_cast<int>(std::lround(view.centreX - p.width / 2.0)), 0, sheet.width - p.width);
  p.top =
      std::clamp(static_cast<int>(std::lround(view.centreY - p.height / 2.0)), 0, sheet.height - p.height);
  // Cells count from 1: 37 of 80 columns start at 1 + 21 = 22.
  p.area = {1, view.zoom == Zoom::dots ? 1 : 1 + (cols - pictureCols) / 2, pictureRows, pictureCols};
  p.image = scaleSheet(sheet, p.left, p.top, p.width, p.height, pictureCols * cw, pictureRows * ch);
  return p;
}

void moveView(SheetView& view, const SheetPicture& shown, double across, double down) {
  if (view.zoom == Zoom::wholeSheet) return;
  // shown.width is in sheet dots, so a quarter of 640 moves 160.
  if (view.zoom == Zoom::dots) view.centreX += across * shown.width;
  view.centreY += down * shown.height;
}

}  // namespace tf
