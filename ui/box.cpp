#include "ui/box.h"

#include <cmath>

#include "platform/cp437.h"

namespace tf {

namespace {

struct BorderPieces {
  char topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

BorderPieces piecesOf(int16_t style, int16_t fillChar) {
  using platform::cp437;
  auto pieces = [](const char* utf8) {
    std::string b = cp437(utf8);
    return BorderPieces{b[0], b[1], b[2], b[3], b[4], b[5]};
  };
  switch (style) {
    case kBoxDouble: return pieces("╔╗╚╝═║");
    case kBoxSingle: return pieces("┌┐└┘─│");
    case kBoxDoubleTopSingleSides: return pieces("╒╕╘╛═│");
    case kBoxFill: {
      char f = static_cast<char>(fillChar & 0xFF);
      return {f, f, f, f, f, ' '};
    }
    default: return {' ', ' ', ' ', ' ', ' ', ' '};
  }
}

}  // namespace

void drawBox(Console& console, const std::string& title, int16_t row, int16_t column, int16_t width,
             int16_t height, int16_t style, int16_t foreground, int16_t background, int16_t fillChar) {
  const BorderPieces p = piecesOf(style, fillChar);

  // The bottom border never goes below row 23 (the picker keeps rows 24 and
  // 25 for its prompts), the right border never beyond column 80.  Nothing is
  // moved at the top or left.
  int h = height, w = width;
  if (row + h > 24) h = 24 - row;
  if (column + w > 81) w = 81 - column;

  console.setColor(foreground, background);
  // A box needs both borders in each direction; callers never ask for less,
  // and a narrower or flatter request (or one cut to less) draws nothing.
  if (w < 2 || h < 2) return;

  auto put = [&](int r, const std::string& text) {
    console.locate(r, column);
    console.printText(text);
  };
  const std::string bar(w - 2, p.horizontal);
  put(row, p.topLeft + bar + p.topRight);
  const std::string middle = p.vertical + std::string(w - 2, ' ') + p.vertical;
  for (int r = row + 1; r < row + h - 1; ++r) put(r, middle);
  put(row + h - 1, p.bottomLeft + bar + p.bottomRight);

  const int length = static_cast<int>(title.size());
  if (title.empty() || length > w - 2) return;
  // Centred to the half column; the start column is rounded as a whole, a
  // half going to the even neighbour, so a 21-character title in a box from
  // column 1 of width 80 starts at 30 (29.5) and a 23-character one at 28
  // (28.5).
  const int start = static_cast<int>(std::nearbyint(column + ((w - 2) - length) / 2.0));
  console.setColor(background, foreground);
  console.locate(row, start);
  console.printText(" " + title + " ");
  console.setColor(foreground, background);
}

}  // namespace tf
