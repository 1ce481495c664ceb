// The shipped laser soft font, data/TINY3.SFP: read back as a printer reads a
// PCL bitmap soft font, and checked against the laser layout it must carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/test_app.h"

namespace tf {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path();
const std::string kFontPath = (kSourceRoot / "data" / "TINY3.SFP").string();
const char* const kSourceFont = "/usr/share/fonts/X11/misc/6x10.pcf.gz";

int u16(const std::string& b, size_t at) {
  return (static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]);
}
int s16(const std::string& b, size_t at) { return static_cast<int16_t>(u16(b, at)); }

struct Glyph {
  int left = 0, top = 0, width = 0, height = 0, deltaX = 0;
  std::vector<std::string> rows;  // '#' inked, '.' blank
  int ink() const {
    int n = 0;
    for (const auto& row : rows) n += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    return n;
  }
};

struct SoftFont {
  int fontId = -1;
  std::string descriptor;
  std::vector<int> codes;  // in the order they were sent
  std::map<int, Glyph> glyphs;
  std::vector<std::string> errors;
};

// Reads ESC "*c" n "D", ESC ")s" n "W", and pairs of ESC "*c" n "E" and
// ESC "(s" n "W"; anything else is an error.
SoftFont parse(const std::string& b) {
  SoftFont font;
  size_t pos = 0;
  int code = -1;
  auto fail = [&](const std::string& what) {
    font.errors.push_back(what + " at byte " + std::to_string(pos));
    pos = b.size();
  };
  while (pos < b.size()) {
    if (b.compare(pos, 3, "\x1b*c") == 0 || b.compare(pos, 3, "\x1b)s") == 0 ||
        b.compare(pos, 3, "\x1b(s") == 0) {
      const std::string head = b.substr(pos, 3);
      size_t p = pos + 3;
      int value = 0;
      size_t digits = 0;
      while (p < b.size() && std::isdigit(static_cast<unsigned char>(b[p])) && digits < 6) {
        value = value * 10 + (b[p++] - '0');
        ++digits;
      }
      if (digits == 0 || p >= b.size()) return fail("bad number"), font;
      const char final = b[p++];
      if (head == "\x1b*c" && final == 'D') {
        font.fontId = value;
      } else if (head == "\x1b*c" && final == 'E') {
        code = value;
      } else if (final == 'W' && p + value <= b.size()) {
        std::string data = b.substr(p, value);
        p += value;
        if (head == "\x1b)s") {
          font.descriptor = data;
        } else {
          if (code < 0) return fail("character data without a code"), font;
          if (data.size() < 16) return fail("short character data"), font;
          Glyph g;
          g.left = s16(data, 6);
          g.top = s16(data, 8);
          g.width = u16(data, 10);
          g.height = u16(data, 12);
          g.deltaX = s16(data, 14);
          const size_t stride = (g.width + 7) / 8;
          if (data[0] != 4 || data[1] != 0 || data[2] != 14 || data[3] != 1 || data[4] != 0 ||
              data.size() != 16 + stride * g.height) {
            return fail("bad character descriptor for code " + std::to_string(code)), font;
          }
          for (int y = 0; y < g.height; ++y) {
            std::string row;
            for (int x = 0; x < g.width; ++x) {
              const auto byte = static_cast<uint8_t>(data[16 + y * stride + x / 8]);
              row += (byte >> (7 - x % 8)) & 1 ? '#' : '.';
            }
            g.rows.push_back(row);
          }
          font.codes.push_back(code);
          font.glyphs[code] = g;
          code = -1;
        }
      } else {
        return fail("unexpected command"), font;
      }
      pos = p;
    } else {
      return fail("stray byte"), font;
    }
  }
  return font;
}

const SoftFont& shippedFont() {
  static const SoftFont font = parse(testing::readFile(kFontPath));
  return font;
}

TEST(SoftFontFile, IsFont1333WithAFixedPitchDescriptor) {
  const std::string bytes = testing::readFile(kFontPath);
  ASSERT_EQ(bytes.substr(0, 8), "\x1b*c1333D") << "the file must make itself font 1333 first";
  const SoftFont& font = shippedFont();
  EXPECT_TRUE(font.errors.empty()) << font.errors.front();
  EXPECT_EQ(font.fontId, 1333);
  const std::string& d = font.descriptor;
  ASSERT_EQ(d.size(), 64u);
  struct Field {
    const char* name;
    int value;
    int expected;
  } fields[] = {
      {"descriptor size", u16(d, 0), 64},
      {"header format (bitmap)", static_cast<uint8_t>(d[2]), 0},
      {"font type (8-bit, 256 codes)", static_cast<uint8_t>(d[3]), 2},
      {"baseline", u16(d, 6), 16},
      {"cell width", u16(d, 8), 12},
      {"cell height", u16(d, 10), 20},
      {"orientation", static_cast<uint8_t>(d[12]), 0},
      {"spacing (fixed)", static_cast<uint8_t>(d[13]), 0},
      {"symbol set 10U", u16(d, 14), 10 * 32 + 'U' - 64},
      {"pitch in quarter dots", u16(d, 16), 48},
      {"height in quarter dots", u16(d, 18), 80},
      {"first code", u16(d, 36), 32},
      {"last code", u16(d, 38), 255},
  };
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

TEST(SoftFontFile, FitsTwoLaserBlocksOnALetterPage) {
  const std::string& d = shippedFont().descriptor;
  ASSERT_EQ(d.size(), 64u);
  const int dpi = 300;
  const int cellWidth = u16(d, 16) / 4;  // the pitch: the cursor's step
  const int cellHeight = u16(d, 10);
  // The longest laser line (24 blanks and 160 dashes of the separator, or a
  // two-column line with its margin) is 187 characters; 8 inches of print line.
  EXPECT_LE(187 * cellWidth, 8 * dpi);
  // Lines are 1/12 inch apart: the cell must not reach into the next line.
  EXPECT_LE(cellHeight, dpi / 12);
  // A sheet holds two blocks of 55 + 4 lines inside the 10-inch text area.
  EXPECT_LE(2 * (55 + 4) * (dpi / 12), 10 * dpi);
}

TEST(SoftFontFile, HoldsEveryCharacterFrom32To255InsideItsCell) {
  const SoftFont& font = shippedFont();
  ASSERT_EQ(font.codes.size(), 224u);
  for (size_t i = 0; i < font.codes.size(); ++i) {
    const int code = font.codes[i];
    ASSERT_EQ(code, static_cast<int>(32 + i));
    const Glyph& g = font.glyphs.at(code);
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(g.deltaX, 48);
    // Inside the 12 x 20 cell whose baseline is 16 dots below its top.
    EXPECT_GE(g.left, 0);
    EXPECT_LE(g.left + g.width, 12);
    EXPECT_LE(g.top, 16);
    EXPECT_GE(g.top - g.height, -4);
  }
}

TEST(SoftFontFile, GlyphsAreTheCodePage437Characters) {
  const SoftFont& font = shippedFont();
  ASSERT_EQ(font.glyphs.size(), 224u);
  // Printable ASCII: every glyph has ink and no two are alike (in bitmap and
  // place: "-" and "_" differ only in their height above the baseline).
  std::map<std::tuple<int, int, std::vector<std::string>>, int> seen;
  for (int code = 33; code < 127; ++code) {
    const Glyph& g = font.glyphs.at(code);
    EXPECT_GT(g.ink(), 0) << "code " << code;
    auto [it, fresh] = seen.emplace(std::tuple(g.left, g.top, g.rows), code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " look alike";
  }
  EXPECT_EQ(font.glyphs.at(' ').ink(), 0);
  EXPECT_EQ(font.glyphs.at(255).ink(), 0);  // the no-break space
  // Code page 437, not Latin-1: B3 is the vertical box line (not a small
  // superscript three), running the whole cell height; DB is the full block.
  const Glyph& bar = font.glyphs.at(0xB3);
  EXPECT_EQ(bar.height, 20);
  EXPECT_EQ(bar.top, 16);
  const Glyph& block = font.glyphs.at(0xDB);
  EXPECT_EQ(block.width * block.height, 12 * 20);
  EXPECT_EQ(block.ink(), 12 * 20);
  // 82 is e acute: the e of ASCII with an accent above.
  const Glyph& e = font.glyphs.at('e');
  const Glyph& eAcute = font.glyphs.at(0x82);
  EXPECT_GT(eAcute.top, e.top);
  EXPECT_GT(eAcute.ink(), e.ink());
  // The pixels of the 6 x 10 source are 2 x 2 dots: rows come in equal pairs.
  const Glyph& a = font.glyphs.at('A');
  ASSERT_EQ(a.height % 2, 0);
  for (int y = 0; y < a.height; y += 2) EXPECT_EQ(a.rows[y], a.rows[y + 1]);
}

TEST(SoftFontFile, GeneratorMakesTheCommittedFile) {
  if (!fs::exists(kSourceFont)) GTEST_SKIP() << kSourceFont << " not installed (xfonts-base)";
  if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  testing::TempDir dir;
  const std::string out = (dir.path() / "TINY3.SFP").string();
  const std::string command =
      "python3 '" + (kSourceRoot / "tools" / "make_soft_font.py").string() + "' --output '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(testing::readFile(out) == testing::readFile(kFontPath))
      << "data/TINY3.SFP differs from what tools/make_soft_font.py makes";
}

}  // namespace
}  // namespace tf
