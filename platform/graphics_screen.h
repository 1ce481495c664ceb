// The 640 x 200 two-colour graphics screen: one bit per pixel, lit or dark,
// and over it the 80 x 25 text cells of 8 x 8 pixels that text written in
// graphics mode goes into.  A cell shows either its character or its pixels:
// writing a character blanks the cell's pixels, and drawing a pixel into a
// cell that holds a character ends the character.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace tf::platform {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 200;
inline constexpr int kGraphicsCellSize = 8;  // pixels across and down a text cell
inline constexpr int kGraphicsTextRows = kGraphicsHeight / kGraphicsCellSize;
inline constexpr int kGraphicsTextCols = kGraphicsWidth / kGraphicsCellSize;

class GraphicsScreen {
 public:
  GraphicsScreen() { clear(); }

  // Every pixel dark, no text.
  void clear();

  // Whether the pixel is lit; a point outside the screen is dark.
  bool pixel(int x, int y) const { return inside(x, y) && lit_[static_cast<size_t>(y * kGraphicsWidth + x)]; }
  // A point outside the screen is ignored.
  void setPixel(int x, int y, bool lit);
  // The rectangle between the two corners, both included, in any order;
  // the part outside the screen is ignored.
  void fillRectangle(int x1, int y1, int x2, int y2, bool lit);

  // The character of a 1-based text cell, or -1 when the cell shows pixels.
  int textAt(int row, int col) const;
  void putText(int row, int col, uint8_t ch);
  // Everything moves up one text row; the bottom row becomes dark.
  void scrollUp();

  bool operator==(const GraphicsScreen&) const = default;

 private:
  static bool inside(int x, int y) { return x >= 0 && x < kGraphicsWidth && y >= 0 && y < kGraphicsHeight; }
  void dropText(int x, int y) {
    text_[static_cast<size_t>((y / kGraphicsCellSize) * kGraphicsTextCols + x / kGraphicsCellSize)] = -1;
  }

  std::bitset<kGraphicsWidth * kGraphicsHeight> lit_;
  std::array<int16_t, kGraphicsTextRows * kGraphicsTextCols> text_{};
};

}  // namespace tf::platform
