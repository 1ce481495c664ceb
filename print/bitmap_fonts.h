// The bitmap fonts the laser printer's extra soft fonts take their glyphs
// from, read with FreeType: the 6x10 "fixed" font that the laser font itself
// was made from, each pixel 2 x 2 printer dots, then GNU Unifont, one dot a
// pixel, for what 6x10 lacks.  A font file is opened when a glyph is first
// looked for in it, and FreeType reads a glyph's bitmap only when it is
// asked for, so a job holds the glyphs it prints and not the fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tf {

// The laser font's character cell, in printer dots (300 a inch): a
// character advances 12 dots (a wide one 24); the baseline lies 16 dots
// below the top of a 20-dot cell.
inline constexpr int kLaserCellDots = 12;
inline constexpr int kLaserCellHeightDots = 20;
inline constexpr int kLaserBaselineDots = 16;

// A font file and the Debian package that installs it.
struct BitmapFontFile {
  std::string path;
  std::string package;
  int dotsPerPixel = 1;
  // Only for characters of one cell or none: its glyphs are too narrow for
  // the wide ones, which take two.
  bool narrowOnly = false;
  // The last character it can have: these fonts hold Unicode's first plane.
  char32_t lastCharacter = 0xFFFF;
};

// Where the fonts are: TFFONTDIR when it is set and not empty, else the
// directory Debian's X11 bitmap font packages install into.
std::string bitmapFontDirectory(const std::optional<std::string>& tffontdir);

// The fonts glyphs are looked for in, in order: 6x10 of xfonts-base, then
// Unifont of xfonts-unifont, both in directory.
std::vector<BitmapFontFile> laserGlyphFonts(const std::string& directory);

// A glyph in printer dots, placed as a PCL character descriptor places it:
// the bitmap's top-left corner left dots right of the reference point (the
// cursor on the baseline) and top dots above it.  Only the inked box is
// kept; a glyph with no ink is one blank dot at the reference point.
struct DotGlyph {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
  int advanceDots = kLaserCellDots;
  // Rows top first, (width + 7) / 8 bytes each, the leftmost dot in the
  // high bit of the first byte.
  std::vector<uint8_t> rows = {0};

  bool dot(int x, int y) const {
    const size_t stride = static_cast<size_t>(width + 7) / 8;
    return (rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
  }
};

class BitmapFonts {
 public:
  explicit BitmapFonts(std::vector<BitmapFontFile> files);
  ~BitmapFonts();
  BitmapFonts(const BitmapFonts&) = delete;
  BitmapFonts& operator=(const BitmapFonts&) = delete;

  // The glyph of ch for a character of cells cells, from the first font
  // that has one, centred in its cells; cells 0 (a mark that stands on the
  // character before it) places it over the cell before and advances
  // nothing.  False when no font that could be read has it.  Looking glyphs
  // up in increasing order of characters reads each font file once from its
  // start to its end.
  bool glyph(char32_t ch, int cells, DotGlyph& out);

  // The packages of the fonts that might have held ch but could not be read
  // (missing, unreadable or malformed), joined by " and "; "" when every
  // such font was read.
  std::string missingPackagesFor(char32_t ch, int cells);

 private:
  struct Face;
  bool serves(const Face& face, char32_t ch, int cells) const;
  bool open(Face& face);

  struct Library;
  std::unique_ptr<Library> library_;
  std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace tf
