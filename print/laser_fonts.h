// The laser printer's extra soft fonts: the characters of a crunched file
// that code page 437 lacks, in PCL 5 bitmap soft fonts that the print job
// makes for itself and downloads after the laser font (font 1333).  The
// text selects them by identifier for each run of their characters.
//
// Each font is a PCL 5 bitmap font of header format 0, font type 2 (8-bit),
// proportionally spaced, with the laser font's pitch, height and baseline,
// holding up to 222 characters at codes 33-126 and 128-255 (never a control
// code, the blank or DEL).  After its 64-byte descriptor the header block
// carries a comment that printers pass over: "Unicode:", then for each code
// from 33 to 255 in order " " and the code's character in hexadecimal, or
// " -" for a code the font leaves empty, so that a reader of the stream can
// tell which character each code prints.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "print/bitmap_fonts.h"

namespace tf {

inline constexpr int kLaserFontId = 1333;
inline constexpr int kFirstExtraFontId = 1334;
inline constexpr size_t kCodesPerFont = 222;

// The code of a font's index-th character (0-221): 33-126, then 128-255.
uint8_t extraFontCode(size_t index);

// Where a character prints: a code of an extra font, and the cells it takes.
struct LaserCode {
  int fontId = 0;
  uint8_t code = 0;
  uint8_t cells = 1;
};

// One character of an extra font and its glyph.
struct FontCharacter {
  char32_t ch = 0;
  DotGlyph glyph;
};

// The download of one extra font: ESC "*c" id "D", the header block, then
// for each character its code (extraFontCode of its place) and its
// character block, as the laser font's own file has them.
std::string extraFontDownload(int id, const std::vector<FontCharacter>& characters);

class LaserFonts {
 public:
  // The characters, distinct and in increasing order, each with the glyph
  // glyphs has for it in the cells it takes; a character no font has is
  // left out.  Fonts take the characters in that order, 222 each.
  LaserFonts(const std::vector<char32_t>& characters, BitmapFonts& glyphs);

  // Where ch prints; nullptr when no font had it.
  const LaserCode* find(char32_t ch) const {
    auto it =
        std::lower_bound(codes_.begin(), codes_.end(), ch,
                         [](const std::pair<char32_t, LaserCode>& e, char32_t c) { return e.first < c; });
    return it != codes_.end() && it->first == ch ? &it->second : nullptr;
  }
  int fonts() const { return fonts_; }
  // The download of every font, in the order of their identifiers; empty
  // when there is none.  Handed over once.
  std::string takeDownload() { return std::move(download_); }

 private:
  std::vector<std::pair<char32_t, LaserCode>> codes_;  // in increasing order of characters
  std::string download_;
  int fonts_ = 0;
};

}  // namespace tf
