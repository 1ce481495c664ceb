// Rectangular, blank-filled boxes on the text screen with a border style,
// colours and an optional title centred in the top border.  The file picker
// draws its listing frame with it; the dialog frames print their own texts.
#pragma once

#include <cstdint>
#include <string>

#include "ui/app.h"
#include "ui/console.h"

namespace tf {

// Border styles: 1 double, 2 single, 3 double top and bottom with single
// sides, 4 fillChar along the top and bottom with blank sides; any other
// number gives a plain blank rectangle.
inline constexpr int16_t kBoxDouble = 1;
inline constexpr int16_t kBoxSingle = 2;
inline constexpr int16_t kBoxDoubleTopSingleSides = 3;
inline constexpr int16_t kBoxFill = 4;

// Draws the box with its top-left corner at row, column (1-based), width and
// height counting the borders.  A box reaching past row 23 or column 80 is cut
// to end there.  A title longer than the top border's inside (width - 2) is
// left out; otherwise it stands in inverse colours with a blank either side,
// centred to the half column (halves to the even column).  Leaves the colours
// set to foreground on background.
void drawBox(Console& console, const std::string& title, int16_t row, int16_t column, int16_t width,
             int16_t height, int16_t style, int16_t foreground, int16_t background, int16_t fillChar);

inline void drawBox(App& app, const std::string& title, int16_t row, int16_t column, int16_t width,
                    int16_t height, int16_t style, int16_t foreground, int16_t background, int16_t fillChar) {
  drawBox(app.console, title, row, column, width, height, style, foreground, background, fillChar);
}

}  // namespace tf
