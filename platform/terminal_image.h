// Pictures over the terminal's cells (the sheet viewer's sheets): a grey
// image, the cells it covers, the window it is drawn in and the ways a
// terminal can draw it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tf::platform {

// Grey pixels, row by row from the top: 0 black (ink) to 255 white (paper).
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height

  GreyImage() = default;
  GreyImage(int w, int h, uint8_t fill = 255)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
  bool operator==(const GreyImage&) const = default;
};

// Cells of the window, 1-based: rows x cols from row, col.  They may reach
// beyond the program's 80 x 25 frame, up to the window's size.
struct CellArea {
  int row = 1;
  int col = 1;
  int rows = 0;
  int cols = 0;
  bool operator==(const CellArea&) const = default;
};

// The window in cells, and in pixels where the terminal tells them (0 where
// it does not).
struct WindowSize {
  int rows = 25;
  int cols = 80;
  int pixelWidth = 0;
  int pixelHeight = 0;
  bool operator==(const WindowSize&) const = default;

  // A cell's size in pixels: the terminal's, else that of a common 8 x 16
  // font.
  int cellWidth() const { return pixelWidth > 0 && cols > 0 ? std::max(1, pixelWidth / cols) : 8; }
  int cellHeight() const { return pixelHeight > 0 && rows > 0 ? std::max(1, pixelHeight / rows) : 16; }
};

// How a terminal draws an image, best first: its own graphics protocols
// (kitty's, with the image as PNG; sixel), else characters whose shapes
// make the picture, braille patterns (2 x 4 dots a cell) or block elements
// for a font without braille.
enum class ImageProtocol { kitty, sixel, braille, blocks };

inline bool drawsInCharacters(ImageProtocol p) {
  return p == ImageProtocol::braille || p == ImageProtocol::blocks;
}

}  // namespace tf::platform
