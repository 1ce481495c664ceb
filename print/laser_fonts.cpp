#include "print/laser_fonts.h"

#include <cstdio>

#include "core/unicode_text.h"

namespace tf {
namespace {

constexpr char kEsc = '\x1b';
constexpr int kFirstCode = 33;
constexpr int kLastCode = 255;
// A symbol set no standard one uses ("1Q"): the fonts are selected by
// identifier and their codes mean what the Unicode comment says.
constexpr int kSymbolSet = 1 * 32 + ('Q' - 64);

void put16(std::string& out, int value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}
void put8(std::string& out, int value) { out += static_cast<char>(value & 0xFF); }

// The 64-byte font descriptor: the laser font's metrics, proportional
// spacing, 8-bit codes.
std::string descriptor(int id) {
  std::string d;
  put16(d, 64);                            // descriptor size
  put8(d, 0);                              // header format: bitmap
  put8(d, 2);                              // font type: 8-bit
  put8(d, 0);                              // style MSB
  put8(d, 0);                              // reserved
  put16(d, kLaserBaselineDots);            // baseline position
  put16(d, 2 * kLaserCellDots);            // cell width: room for a wide character
  put16(d, kLaserCellHeightDots);          // cell height
  put8(d, 0);                              // orientation: portrait
  put8(d, 1);                              // spacing: proportional
  put16(d, kSymbolSet);                    // symbol set
  put16(d, 4 * kLaserCellDots);            // pitch, quarter dots
  put16(d, 4 * kLaserCellHeightDots);      // height, quarter dots
  put16(d, 4 * kLaserCellHeightDots / 2);  // x-height, quarter dots
  put8(d, 0);                              // width type
  put8(d, 0);                              // style LSB
  put8(d, 0);                              // stroke weight
  put8(d, 0);                              // typeface LSB
  put8(d, 0);                              // typeface MSB
  put8(d, 0);                              // serif style
  put8(d, 0);                              // quality
  put8(d, 0);                              // placement
  put8(d, -2);                             // underline distance
  put8(d, 2);                              // underline height
  put16(d, 4 * kLaserCellHeightDots);      // text height
  put16(d, 4 * kLaserCellDots);            // text width
  put16(d, kFirstCode);                    // first code
  put16(d, kLastCode);                     // last code
  put8(d, 0);                              // pitch extended
  put8(d, 0);                              // height extended
  put16(d, 0);                             // cap height
  d.append(4, '\0');                       // font number
  std::string name = "TERSEFILE " + std::to_string(id);
  name.resize(16, ' ');
  return d + name;
}

// The comment after the descriptor: each code's character.
std::string unicodeComment(const std::vector<FontCharacter>& characters) {
  std::string comment = "Unicode:";
  size_t next = 0;
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    if (next < characters.size() && extraFontCode(next) == code) {
      char hex[16];
      std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(characters[next].ch));
      comment += hex;
      ++next;
    } else {
      comment += " -";
    }
  }
  return comment;
}

std::string characterBlock(const DotGlyph& g) {
  std::string data;
  put8(data, 4);   // format: bitmap
  put8(data, 0);   // continuation: none
  put8(data, 14);  // descriptor size
  put8(data, 1);   // class: uncompressed bitmap
  put8(data, 0);   // orientation
  put8(data, 0);   // reserved
  put16(data, g.left);
  put16(data, g.top);
  put16(data, g.width);
  put16(data, g.height);
  put16(data, 4 * g.advanceDots);  // delta X, quarter dots
  data.append(g.rows.begin(), g.rows.end());
  return data;
}

}  // namespace

uint8_t extraFontCode(size_t index) {
  return static_cast<uint8_t>(index < 94 ? kFirstCode + index : 128 + (index - 94));
}

std::string extraFontDownload(int id, const std::vector<FontCharacter>& characters) {
  std::string out;
  const std::string header = descriptor(id) + unicodeComment(characters);
  out += kEsc + std::string("*c") + std::to_string(id) + "D";
  out += kEsc + std::string(")s") + std::to_string(header.size()) + "W" + header;
  for (size_t i = 0; i < characters.size() && i < kCodesPerFont; ++i) {
    const std::string data = characterBlock(characters[i].glyph);
    out += kEsc + std::string("*c") + std::to_string(extraFontCode(i)) + "E";
    out += kEsc + std::string("(s") + std::to_string(data.size()) + "W" + data;
  }
  return out;
}

LaserFonts::LaserFonts(const std::vector<char32_t>& characters, BitmapFonts& glyphs) {
  std::vector<FontCharacter> font;
  auto finishFont = [&] {
    if (font.empty()) return;
    download_ += extraFontDownload(kFirstExtraFontId + fonts_, font);
    ++fonts_;
    font.clear();
  };
  FontCharacter next;
  for (const char32_t ch : characters) {
    const int cells = cellWidth(ch);
    if (!glyphs.glyph(ch, cells, next.glyph)) continue;
    next.ch = ch;
    codes_.push_back(
        {ch, LaserCode{kFirstExtraFontId + fonts_, extraFontCode(font.size()), static_cast<uint8_t>(cells)}});
    font.push_back(std::move(next));
    next = FontCharacter{};
    if (font.size() == kCodesPerFont) finishFont();
  }
  finishFont();
}

}  // namespace tf
