// A PCL soft font as the virtual laser printer holds it once downloaded, and
// as a canvas draws its characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tf {

// One bitmap character of a PCL soft font, as its character descriptor gives
// it: offsets of the bitmap's top-left corner from the reference point (the
// cursor on the baseline; top is upwards), size in dots, rows padded to bytes.
struct SoftGlyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int deltaXQuarterDots = 0;
  std::vector<uint8_t> rows;
  bool dot(int x, int y) const {
    const size_t stride = static_cast<size_t>(width + 7) / 8;
    return (rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
  }
};

// The Unicode character of each code of a font; 0 where it is not told.
using FontCharacters = std::array<char32_t, 256>;

// A soft font as it stands when text is drawn with it.  Never changed once
// text has used it: a later download makes a new one, so a canvas may keep
// it as long as its output needs the glyphs.
struct SoftFont {
  int id = 0;
  bool proportional = false;
  double pitchDots = 0;  // fixed pitch: advance per character (HMI)
  int baselineDots = 0;  // cell top to baseline
  int cellWidthDots = 0;
  int cellHeightDots = 0;
  std::array<std::shared_ptr<const SoftGlyph>, 256> glyphs;
  // The characters the font's header names for its codes (its "Unicode:"
  // comment); nothing when it names none, and then a code is the character
  // of its symbol set, taken as code page 437 (the laser font's 10U).  Only
  // the text a reader finds in the output uses it: the dots drawn never do.
  std::shared_ptr<const FontCharacters> characters;
};

}  // namespace tf
