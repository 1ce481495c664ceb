// A sheet of the virtual printer as a PNG file: grey pixels, 0 black (ink)
// to 255 white (paper), written with every pixel as it is.  A sheet of black
// and white only (soft-font text) is written with one bit a pixel, any other
// with eight; both are compressed for speed more than for size, since a
// sheet of 300 dots per inch holds over eight million pixels.
#pragma once

#include <cstdint>
#include <string>

namespace tf {

// The rows of a sheet that hold ink, from first to last; none when first is
// past last.
struct InkedRows {
  int first = 0;
  int last = -1;
};

// Writes the width x height pixels (rows of stride bytes apart) to path;
// false, with the reason in error, when the file cannot be written.  inked,
// when given, gets the rows that are not all paper.
bool writePngSheet(const std::string& path, const uint8_t* pixels, int width, int height, int stride,
                   std::string& error, InkedRows* inked = nullptr);

// True when every pixel is 0 or 255.
bool blackAndWhite(const uint8_t* pixels, int width, int height, int stride);

}  // namespace tf
