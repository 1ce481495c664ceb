#include "virtual_printer/pcl_soft_font.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace tf {
namespace {

constexpr size_t kMaxGlyphBytes = 65535;
constexpr size_t kMaxFontBytes = 16u << 20;
// Enough for the laser font and fonts of 222 characters that hold every
// character of Unicode's first plane, as a print job may download.
constexpr size_t kMaxFonts = 300;
// A character's bitmap lies within an inch of its reference point, and a
// font's cell and pitch are at most two inches: a 144-point character, far
// beyond any font the program prints with.  A descriptor or header that puts
// more on the page is not a font a printer's text can use.
constexpr int kMaxReachDots = 300;
constexpr int kMaxCellDots = 2 * kMaxReachDots;

uint16_t be16(const std::string& d, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(d[at]) << 8) | static_cast<uint8_t>(d[at + 1]));
}

// Compressed rows: a repeat count, then runs of white and black dots in turn.
bool decompress(const std::string& d, size_t at, SoftGlyph& g) {
  const size_t stride = static_cast<size_t>(g.width + 7) / 8;
  int row = 0;
  while (row < g.height && at < d.size()) {
    const int repeat = static_cast<uint8_t>(d[at++]);
    std::vector<uint8_t> line(stride, 0);
    int x = 0;
    bool black = false;
    while (x < g.width && at < d.size()) {
      const int run = static_cast<uint8_t>(d[at++]);
      if (black) {
        for (int i = x; i < std::min(g.width, x + run); ++i)
          line[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
      }
      x += run;
      black = !black;
    }
    for (int r = 0; r <= repeat && row < g.height; ++r, ++row) {
      std::copy(line.begin(), line.end(),
                g.rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * stride));
    }
  }
  return row >= g.height;
}

// A character a font's comment may name: a Unicode scalar value that is
// neither a control character nor a noncharacter.
bool printableCharacter(uint32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) &&
         !(c >= 0xFDD0 && c <= 0xFDEF) && (c & 0xFFFE) != 0xFFFE && c <= 0x10FFFF;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::shared_ptr<const FontCharacters> parseFontCharacters(std::string_view segment) {
  constexpr std::string_view kTag = "Unicode:";
  constexpr int kFirstCode = 33;
  if (segment.substr(0, kTag.size()) != kTag) return nullptr;
  auto table = std::make_shared<FontCharacters>();
  size_t at = kTag.size();
  for (int code = kFirstCode; code <= 255; ++code) {
    if (at >= segment.size() || segment[at] != ' ') return nullptr;
    ++at;
    if (at < segment.size() && segment[at] == '-') {
      ++at;
      continue;
    }
    uint32_t value = 0;
    size_t digits = 0;
    for (int d; at < segment.size() && digits < 7 && (d = hexDigit(segment[at])) >= 0; ++at, ++digits)
      value = value * 16 + static_cast<uint32_t>(d);
    if (digits < 4 || digits > 6 || !printableCharacter(value)) return nullptr;
    (*table)[static_cast<size_t>(code)] = static_cast<char32_t>(value);
  }
  if (at != segment.size()) return nullptr;
  return table;
}

void PclSoftFonts::malformed(int id, const std::string& what) {
  report_(id, "font " + std::to_string(id) + ": " + what);
}

void PclSoftFonts::defineFont(int id, const std::string& header) {
  const std::string& d = header;
  if (d.size() < 64 || be16(d, 0) < 64 || be16(d, 0) > d.size()) {
    malformed(id, "its header is " + std::to_string(d.size()) +
                      " bytes, too short for a font header; font ignored");
    return;
  }
  if (fonts_.count(id) == 0 && fonts_.size() >= kMaxFonts) {
    malformed(id, "too many soft fonts; font ignored");
    return;
  }
  removeFont(id);
  Slot slot;
  slot.font = std::make_shared<SoftFont>();
  SoftFont& f = *slot.font;
  f.id = id;
  const uint8_t format = static_cast<uint8_t>(d[2]);
  slot.bitmap = format == 0 || format == 20;
  f.proportional = d[13] != 0;
  f.baselineDots = be16(d, 6);
  f.cellWidthDots = be16(d, 8);
  f.cellHeightDots = be16(d, 10);
  f.pitchDots = be16(d, 16) / 4.0;
  if (!slot.bitmap) {
    malformed(id, "header format " + std::to_string(format) +
                      " is not a bitmap font; its text is drawn in the built-in face");
  }
  if (f.cellHeightDots <= 0 || f.cellHeightDots > kMaxCellDots || f.cellWidthDots > kMaxCellDots) {
    malformed(id, "its header gives no usable cell size");
    f.cellHeightDots = static_cast<int>(kPclDefaultEm);
    if (f.cellWidthDots > kMaxCellDots) f.cellWidthDots = 0;
  }
  if (f.baselineDots > f.cellHeightDots) f.baselineDots = f.cellHeightDots * 4 / 5;
  if (!f.proportional && (f.pitchDots <= 0 || f.pitchDots > kMaxCellDots)) {
    malformed(id, "a fixed-pitch font without a pitch");
    f.pitchDots = f.cellWidthDots > 0 ? f.cellWidthDots : kPclDefaultHmi;
  }
  if (f.pitchDots <= 0 || f.pitchDots > kMaxCellDots) f.pitchDots = kPclDefaultHmi;
  f.characters = parseFontCharacters(std::string_view(d).substr(be16(d, 0)));
  fonts_[id] = std::move(slot);
  pendingFont_ = -1;
}

void PclSoftFonts::defineCharacter(int id, int code, const std::string& data) {
  const std::string& d = data;
  auto it = fonts_.find(id);
  if (it == fonts_.end()) {
    malformed(id, "a character came before the font's header; ignored");
    return;
  }
  Slot& slot = it->second;
  if (d.size() < 2 || static_cast<uint8_t>(d[0]) != 4) {
    malformed(id, "a character descriptor of an unknown format; ignored");
    return;
  }
  if (d[1] != 0) {  // continuation of the character before
    if (pendingFont_ != id || pendingCode_ < 0) {
      malformed(id, "a continuation block without a character to continue; ignored");
      return;
    }
    SoftGlyph& g = writableGlyph(slot, pendingCode_);
    const size_t n = std::min(d.size() - 2, g.rows.size() - pendingFilled_);
    std::copy(d.begin() + 2, d.begin() + 2 + static_cast<std::ptrdiff_t>(n),
              g.rows.begin() + static_cast<std::ptrdiff_t>(pendingFilled_));
    pendingFilled_ += n;
    if (pendingFilled_ >= g.rows.size()) pendingFont_ = -1;
    return;
  }
  endPendingCharacter();
  if (d.size() < 16) {
    malformed(id, "a character descriptor of " + std::to_string(d.size()) + " bytes; ignored");
    return;
  }
  if (!slot.bitmap || code < 0 || code > 255) return;
  const size_t descriptorSize = static_cast<uint8_t>(d[2]);
  const int klass = static_cast<uint8_t>(d[3]);
  auto glyph = std::make_shared<SoftGlyph>();
  glyph->left = static_cast<int16_t>(be16(d, 6));
  glyph->top = static_cast<int16_t>(be16(d, 8));
  glyph->width = be16(d, 10);
  glyph->height = be16(d, 12);
  glyph->deltaXQuarterDots = static_cast<int16_t>(be16(d, 14));
  const size_t stride = static_cast<size_t>(glyph->width + 7) / 8;
  const size_t bytes = stride * static_cast<size_t>(glyph->height);
  // The bitmap, from left to left + width across and from top above the
  // reference point down to top - height, within reach of the point; the
  // next character at most as far on as a cell is wide.
  const auto withinReach = [](int from, int to) { return from >= -kMaxReachDots && to <= kMaxReachDots; };
  if (descriptorSize < 14 || glyph->width < 1 || glyph->height < 1 ||
      !withinReach(glyph->left, glyph->left + glyph->width) ||
      !withinReach(-glyph->top, glyph->height - glyph->top) || glyph->deltaXQuarterDots < 0 ||
      glyph->deltaXQuarterDots > 4 * kMaxCellDots || bytes > kMaxGlyphBytes || (klass != 1 && klass != 2)) {
    malformed(id, "character " + std::to_string(code) + " has a descriptor that does not hold; ignored");
    return;
  }
  if (slot.bytes + bytes > kMaxFontBytes || totalFontBytes() + bytes > kMaxFontBytes) {
    malformed(id, "the soft fonts outgrow the printer's memory; character ignored");
    return;
  }
  glyph->rows.assign(bytes, 0);
  const size_t start = std::min(d.size(), 2 + descriptorSize);
  size_t filled = 0;
  if (klass == 1) {
    filled = std::min(d.size() - start, bytes);
    std::copy(d.begin() + static_cast<std::ptrdiff_t>(start),
              d.begin() + static_cast<std::ptrdiff_t>(start + filled), glyph->rows.begin());
  } else if (!decompress(d, start, *glyph)) {
    malformed(id, "character " + std::to_string(code) + " has compressed data that does not fit it");
  }
  slot.bytes += bytes;
  if (klass == 1 && filled < bytes) {
    pendingFont_ = id;
    pendingCode_ = code;
    pendingFilled_ = filled;
  }
  writableFont(slot).glyphs[static_cast<size_t>(code)] = std::move(glyph);
}

void PclSoftFonts::endPendingCharacter() {
  if (pendingFont_ < 0) return;
  malformed(pendingFont_, "character " + std::to_string(pendingCode_) + " is short of its bitmap data");
  pendingFont_ = -1;
}

size_t PclSoftFonts::totalFontBytes() const {
  size_t total = 0;
  for (const auto& [id, slot] : fonts_) total += slot.bytes;
  return total;
}

SoftFont& PclSoftFonts::writableFont(Slot& slot) {
  if (slot.handedOut) {
    slot.font = std::make_shared<SoftFont>(*slot.font);
    slot.handedOut = false;
  }
  return *slot.font;
}

SoftGlyph& PclSoftFonts::writableGlyph(Slot& slot, int code) {
  SoftFont& f = writableFont(slot);
  auto copy = std::make_shared<SoftGlyph>(*f.glyphs[static_cast<size_t>(code)]);
  SoftGlyph& g = *copy;
  f.glyphs[static_cast<size_t>(code)] = std::move(copy);
  return g;
}

void PclSoftFonts::removeFont(int id) {
  found_ = nullptr;
  fonts_.erase(id);
  if (pendingFont_ == id) pendingFont_ = -1;
}

void PclSoftFonts::removeTemporaryFonts() {
  found_ = nullptr;
  for (auto it = fonts_.begin(); it != fonts_.end();)
    it = it->second.permanent ? std::next(it) : fonts_.erase(it);
}

// 0 deletes every font, 1 the temporary ones, 2 font id, 3 its character
// code; 4 makes font id temporary, 5 permanent.
void PclSoftFonts::control(int operation, int id, int code) {
  if (operation == 0) {
    found_ = nullptr;
    fonts_.clear();
    pendingFont_ = -1;
  } else if (operation == 1) {
    removeTemporaryFonts();
  } else if (operation == 2) {
    removeFont(id);
  } else if (operation == 3) {
    auto it = fonts_.find(id);
    if (it != fonts_.end() && code >= 0 && code <= 255)
      writableFont(it->second).glyphs[static_cast<size_t>(code)].reset();
  } else if (operation == 4 || operation == 5) {
    auto it = fonts_.find(id);
    if (it != fonts_.end()) it->second.permanent = operation == 5;
  }
}

void PclSoftFonts::reset() {
  removeTemporaryFonts();
  pendingFont_ = -1;
}

PclSoftFonts::Slot* PclSoftFonts::find(int id) {
  // Every character asks for its font: the one asked for last is kept at
  // hand (a map's slot stays where it is until the font is removed).
  if (found_ != nullptr && foundId_ == id) return found_;
  auto it = fonts_.find(id);
  if (it == fonts_.end()) return nullptr;
  foundId_ = id;
  return found_ = &it->second;
}

}  // namespace tf
