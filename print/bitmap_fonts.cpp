#include "print/bitmap_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <utility>

namespace tf {

struct BitmapFonts::Library {
  FT_Library handle = nullptr;
  bool failed = false;
  ~Library() {
    if (handle) FT_Done_FreeType(handle);
  }
};

struct BitmapFonts::Face {
  BitmapFontFile file;
  FT_Face handle = nullptr;
  bool tried = false;
  bool broken = false;  // missing, unreadable or malformed
  ~Face() {
    if (handle) FT_Done_Face(handle);
  }
};

std::string bitmapFontDirectory(const std::optional<std::string>& tffontdir) {
  if (tffontdir && !tffontdir->empty()) return *tffontdir;
  return "/usr/share/fonts/X11/misc";
}

std::vector<BitmapFontFile> laserGlyphFonts(const std::string& directory) {
  const std::string dir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  return {
      {dir + "6x10.pcf.gz", "xfonts-base", 2, true},
      {dir + "unifont.pcf.gz", "xfonts-unifont", 1, false},
  };
}

BitmapFonts::BitmapFonts(std::vector<BitmapFontFile> files) : library_(std::make_unique<Library>()) {
  for (BitmapFontFile& file : files) {
    faces_.push_back(std::make_unique<Face>());
    faces_.back()->file = std::move(file);
  }
}

BitmapFonts::~BitmapFonts() {
  // The faces go before the library that made them.
  faces_.clear();
}

bool BitmapFonts::serves(const Face& face, char32_t ch, int cells) const {
  return ch <= face.file.lastCharacter && !(face.file.narrowOnly && cells > 1);
}

bool BitmapFonts::open(Face& face) {
  if (face.tried) return !face.broken;
  face.tried = true;
  face.broken = true;
  if (!library_->handle && !library_->failed && FT_Init_FreeType(&library_->handle) != 0) {
    library_->handle = nullptr;
    library_->failed = true;
  }
  if (!library_->handle) return false;
  FT_Face handle = nullptr;
  if (FT_New_Face(library_->handle, face.file.path.c_str(), 0, &handle) != 0) return false;
  face.handle = handle;
  // A bitmap font of one size, with Unicode's character codes.
  if (handle->num_fixed_sizes < 1 || FT_Select_Size(handle, 0) != 0 ||
      FT_Select_Charmap(handle, FT_ENCODING_UNICODE) != 0)
    return false;
  face.broken = false;
  return true;
}

namespace {

// The slot's bitmap, its inked box only, each pixel scale x scale dots;
// offsets as the font places the bitmap.  False when the slot holds no
// one-bit bitmap.
bool inkedBox(const FT_GlyphSlot slot, int scale, DotGlyph& out) {
  const FT_Bitmap& bitmap = slot->bitmap;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP || bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
  // Rows lie top first in memory for a positive pitch, bottom first for a
  // negative one.
  const ptrdiff_t pitch = bitmap.pitch;
  auto pixel = [&](int x, int y) {
    const ptrdiff_t row = pitch >= 0 ? y * pitch : (height - 1 - y) * -pitch;
    return (bitmap.buffer[row + x / 8] >> (7 - x % 8)) & 1;
  };
  int firstRow = height, lastRow = -1, firstCol = width, lastCol = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!pixel(x, y)) continue;
      firstRow = std::min(firstRow, y);
      lastRow = std::max(lastRow, y);
      firstCol = std::min(firstCol, x);
      lastCol = std::max(lastCol, x);
    }
  }
  out = DotGlyph{};
  if (lastRow < 0) return true;  // no ink: one blank dot
  out.width = (lastCol - firstCol + 1) * scale;
  out.height = (lastRow - firstRow + 1) * scale;
  out.left = (slot->bitmap_left + firstCol) * scale;
  out.top = (slot->bitmap_top - firstRow) * scale;
  const size_t stride = static_cast<size_t>(out.width + 7) / 8;
  out.rows.assign(stride * static_cast<size_t>(out.height), 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      if (pixel(firstCol + x / scale, firstRow + y / scale))
        out.rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return true;
}

}  // namespace

bool BitmapFonts::glyph(char32_t ch, int cells, DotGlyph& out) {
  for (const std::unique_ptr<Face>& face : faces_) {
    if (!serves(*face, ch, cells) || !open(*face)) continue;
    const FT_UInt index = FT_Get_Char_Index(face->handle, ch);
    if (index == 0) continue;
    if (FT_Load_Glyph(face->handle, index, FT_LOAD_DEFAULT) != 0) {
      // A font whose glyphs cannot be read is taken as missing from here on.
      face->broken = true;
      continue;
    }
    const FT_GlyphSlot slot = face->handle->glyph;
    const int scale = face->file.dotsPerPixel;
    if (!inkedBox(slot, scale, out)) continue;
    // Centred in its cells; a mark of no cells over the cell before.
    const int room = std::max(cells, 1) * kLaserCellDots;
    const int advance = static_cast<int>(slot->advance.x >> 6) * scale;
    out.left += (room - advance) / 2 - (cells == 0 ? kLaserCellDots : 0);
    out.advanceDots = cells * kLaserCellDots;
    return true;
  }
  return false;
}

std::string BitmapFonts::missingPackagesFor(char32_t ch, int cells) {
  std::string packages;
  for (const std::unique_ptr<Face>& face : faces_) {
    if (!serves(*face, ch, cells) || open(*face)) continue;
    if (packages.find(face->file.package) != std::string::npos) continue;
    packages += (packages.empty() ? "" : " and ") + face->file.package;
  }
  return packages;
}

}  // namespace tf
