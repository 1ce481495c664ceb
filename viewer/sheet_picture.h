// A sheet as the picture the terminal shows: the part of its 300-dpi dots
// the zoom takes in, scaled to the pixels of the window's cells that show
// it.
#pragma once

#include "platform/terminal_image.h"
#include "viewer/sheet_source.h"

namespace tf {

// How much of the sheet shows: all of it, its width (the arrows move it up
// and down), or one dot of it to a pixel of the screen (the arrows move it
// every way).
enum class Zoom { wholeSheet, sheetWidth, dots };

// What of a sheet shows: the zoom and the sheet's dot at the middle of what
// shows, kept so that the view stays inside the sheet.
struct SheetView {
  Zoom zoom = Zoom::wholeSheet;
  double centreX = 0;
  double centreY = 0;
};

struct SheetPicture {
  platform::GreyImage image;  // whole cells' pixels
  platform::CellArea area;    // the cells it covers
  // The part of the sheet it shows, in dots.
  int left = 0, top = 0, width = 0, height = 0;
};

// The picture of the sheet in the window's top rows (rows of cells, the whole
// width), cells as many pixels as the window tells (else 8 x 16): the whole
// sheet is as large as fits, centred across; the sheet's width fills the
// width, from the top down; dots are one pixel each, from the left.  The
// view's centre is moved where the view would leave the sheet.
SheetPicture sheetPicture(const SheetRaster& sheet, SheetView& view, const platform::WindowSize& window,
                          int rows);

// Moves the view by the given part of what shows across and down (the
// arrows' quarter of it), as far as the zoom lets it move.
void moveView(SheetView& view, const SheetPicture& shown, double across, double down);

// The part of the sheet, scaled to width x height pixels: each pixel the
// mean of the dots it covers (the nearest dot where it covers less than one).
platform::GreyImage scaleSheet(const SheetRaster& sheet, int left, int top, int width, int height,
                               int toWidth, int toHeight);

}  // namespace tf
