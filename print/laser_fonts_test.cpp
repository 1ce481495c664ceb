#include "print/laser_fonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kFontDir = "/usr/share/fonts/X11/misc";
const std::string kTiny3 = (fs::path(__FILE__).parent_path().parent_path() / "data" / "TINY3.SFP").string();

bool fontsInstalled() {
  for (const BitmapFontFile& f : laserGlyphFonts(kFontDir))
    if (!fs::exists(f.path)) return false;
  return true;
}

int be16(const std::string& d, size_t at) {
  return static_cast<int16_t>((static_cast<uint8_t>(d[at]) << 8) | static_cast<uint8_t>(d[at + 1]));
}

// The data block of a download command (ESC prefix n "W") found from at:
// its bytes, with at moved past it.
std::string block(const std::string& stream, const std::string& prefix, size_t& at) {
  at = stream.find(prefix, at);
  if (at == std::string::npos) return "";
  at += prefix.size();
  const size_t w = stream.find('W', at);
  const size_t size = std::stoul(stream.substr(at, w - at));
  at = w + 1 + size;
  return stream.substr(w + 1, size);
}

// A character block's glyph, as DotGlyph holds it.
DotGlyph glyphOf(const std::string& data) {
  DotGlyph g;
  g.left = be16(data, 6);
  g.top = be16(data, 8);
  g.width = be16(data, 10);
  g.height = be16(data, 12);
  g.advanceDots = be16(data, 14) / 4;
  g.rows.assign(data.begin() + 16, data.end());
  return g;
}

void expectSameGlyph(const DotGlyph& a, const DotGlyph& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.advanceDots, b.advanceDots);
  EXPECT_EQ(a.rows, b.rows);
}

// The glyphs of 6x10 come out exactly as the laser font's own, which was
// made from the same font: every character of the laser font, looked up
// through its Unicode character.
TEST(BitmapFonts, SixByTenGlyphsAreTheLaserFontsOwn) {
  if (!fontsInstalled()) GTEST_SKIP() << "xfonts-base or xfonts-unifont not installed";
  const std::string tiny3 = testing::readFile(kTiny3);
  BitmapFonts fonts(laserGlyphFonts(kFontDir));
  size_t at = 0;
  for (int code = 32; code <= 255; ++code) {
    SCOPED_TRACE(code);
    const std::string data = block(tiny3, "\x1b*c" + std::to_string(code) + "E\x1b(s", at);
    ASSERT_GE(data.size(), 16u);
    DotGlyph made;
    ASSERT_TRUE(fonts.glyph(platform::cp437ToUnicode(static_cast<uint8_t>(code)), 1, made));
    expectSameGlyph(made, glyphOf(data));
  }
}

// Unifont's glyphs, one dot a pixel, sit on the laser font's baseline,
// centred in their cells; a mark of no cells stands over the cell before.
TEST(BitmapFonts, GlyphsAreCentredInTheirCellsOnTheBaseline) {
  if (!fontsInstalled()) GTEST_SKIP() << "xfonts-base or xfonts-unifont not installed";
  BitmapFonts fonts(laserGlyphFonts(kFontDir));
  struct Case {
    char32_t ch;
    int cells;
    int left, top, width, height, advance;
  };
  const Case cases[] = {
      {U'中', 2, 4 + 2, 14, 11, 16, 24},    // Unifont, 16 pixels in 24 dots
      {U'\u0E01', 1, 2 + 1, 8, 6, 8, 12},   // Unifont, 8 pixels in 12 dots
      {U'\u0301', 0, 4 - 12, 16, 4, 4, 0},  // 6x10, 2 x 2 dots a pixel, over the cell before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.ch));
    DotGlyph g;
    ASSERT_TRUE(fonts.glyph(c.ch, c.cells, g));
    EXPECT_EQ(g.left, c.left);
    EXPECT_EQ(g.top, c.top);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.advanceDots, c.advance);
  }
  DotGlyph none;
  EXPECT_FALSE(fonts.glyph(U'\U0001F600', 2, none));
  EXPECT_EQ(fonts.missingPackagesFor(U'\U0001F600', 2), "");
  EXPECT_EQ(fonts.missingPackagesFor(U'中', 2), "");
}

// A font file that is missing, not a font, or cut short gives no glyphs
// (never a crash), and its package is named for the characters it might
// have had.
TEST(BitmapFonts, FontsThatCannotBeReadNameTheirPackage) {
  if (!fontsInstalled()) GTEST_SKIP() << "xfonts-base or xfonts-unifont not installed";
  testing::TempDir dir;
  const std::string garbage = dir.write("garbage.pcf.gz", std::string(4000, 'x'));
  // Unifont cut short: its start reads, its end not.
  std::string whole;
  {
    std::FILE* in = popen(("gzip -dc " + kFontDir + "/unifont.pcf.gz").c_str(), "r");
    ASSERT_NE(in, nullptr);
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) whole.append(buffer, n);
    ASSERT_EQ(pclose(in), 0);
  }
  for (const double kept : {0.02, 0.9}) {
    SCOPED_TRACE(kept);
    const std::string cut = dir.write("cut.pcf", whole.substr(0, static_cast<size_t>(whole.size() * kept)));
    BitmapFonts fonts({{dir.str() + "/none.pcf.gz", "pkg-missing", 2, true},
                       {garbage, "pkg-garbage", 1, false},
                       {cut, "xfonts-unifont", 1, false}});
    DotGlyph g;
    EXPECT_FALSE(fonts.glyph(U'\uFFFD', 1, g));
    EXPECT_EQ(fonts.missingPackagesFor(U'\uFFFD', 1), "pkg-missing and pkg-garbage and xfonts-unifont");
    EXPECT_EQ(fonts.missingPackagesFor(U'中', 2), "pkg-garbage and xfonts-unifont")
        << "6x10 has no wide ones";
    EXPECT_EQ(fonts.missingPackagesFor(U'\U0001F600', 2), "") << "beyond what the fonts hold";
  }
}

// A font holds 222 characters at codes 33-126 and 128-255, in the order of
// the characters; the next font takes the next identifier.  A character no
// font has gets no code.
TEST(LaserFonts, CharactersFillFontsOf222CodesInOrder) {
  if (!fontsInstalled()) GTEST_SKIP() << "xfonts-base or xfonts-unifont not installed";
  BitmapFonts glyphs(laserGlyphFonts(kFontDir));
  std::vector<char32_t> chars;
  for (char32_t ch = 0x4E00; ch < 0x4E00 + 300; ++ch) chars.push_back(ch);
  chars.push_back(0x1F600);
  LaserFonts fonts(chars, glyphs);
  EXPECT_EQ(fonts.fonts(), 2);
  struct Case {
    char32_t ch;
    int font, code;
  };
  for (const Case& c :
       {Case{0x4E00, 1334, 33}, Case{0x4E00 + 93, 1334, 126}, Case{0x4E00 + 94, 1334, 128},
        Case{0x4E00 + 221, 1334, 255}, Case{0x4E00 + 222, 1335, 33}, Case{0x4E00 + 299, 1335, 33 + 77}}) {
    const LaserCode* code = fonts.find(c.ch);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->fontId, c.font);
    EXPECT_EQ(code->code, c.code);
    EXPECT_EQ(code->cells, 2);
  }
  EXPECT_EQ(fonts.find(0x1F600), nullptr);
  EXPECT_EQ(fonts.find(0x4E00 + 300), nullptr);
  const std::string download = fonts.takeDownload();
  EXPECT_EQ(download.find("\x1b*c1334D"), 0u);
  EXPECT_NE(download.find("\x1b*c1335D"), std::string::npos);
  EXPECT_EQ(download.find("\x1b*c1336D"), std::string::npos);
  EXPECT_EQ(download.find("\x1b*c32E"), std::string::npos);
  EXPECT_EQ(download.find("\x1b*c127E"), std::string::npos);
}

// The bytes of one font: its identifier, a 64-byte descriptor of a
// proportional 8-bit bitmap font with the laser font's metrics, the comment
// with each code's character, then each character at its code.
TEST(LaserFonts, AFontIsAProportionalBitmapFontWithItsCharactersNamed) {
  DotGlyph narrow;  // one blank dot
  DotGlyph wide;
  wide.left = 4;
  wide.top = 14;
  wide.width = 9;
  wide.height = 2;
  wide.advanceDots = 24;
  wide.rows = {0xFF, 0x80, 0x81, 0x00};
  const std::string font = extraFontDownload(1340, {{0x151, narrow}, {0x1F600, wide}});
  size_t at = 0;
  ASSERT_EQ(font.find("\x1b*c1340D\x1b)s"), 0u);
  const std::string header = block(font, "\x1b)s", at);
  ASSERT_GE(header.size(), 64u);
  EXPECT_EQ(be16(header, 0), 64);    // descriptor size
  EXPECT_EQ(header[2], 0);           // bitmap
  EXPECT_EQ(header[3], 2);           // 8-bit
  EXPECT_EQ(be16(header, 6), 16);    // baseline
  EXPECT_EQ(be16(header, 10), 20);   // cell height
  EXPECT_EQ(header[13], 1);          // proportional
  EXPECT_EQ(be16(header, 16), 48);   // pitch: 12 dots
  EXPECT_EQ(be16(header, 18), 80);   // height: 20 dots
  EXPECT_EQ(be16(header, 36), 33);   // first code
  EXPECT_EQ(be16(header, 38), 255);  // last code
  std::string named = "Unicode: 0151 1F600";
  for (int code = 35; code <= 255; ++code) named += " -";
  EXPECT_EQ(header.substr(64), named);

  const std::string first = block(font, "\x1b*c33E\x1b(s", at);
  ASSERT_EQ(first.size(), 17u);
  expectSameGlyph(glyphOf(first), narrow);
  const std::string second = block(font, "\x1b*c34E\x1b(s", at);
  ASSERT_EQ(second.size(), 20u);
  EXPECT_EQ(std::string(second, 0, 4), "\x04\x00\x0e\x01"s);
  expectSameGlyph(glyphOf(second), wide);
  EXPECT_EQ(at, font.size());
}

}  // namespace
}  // namespace tf
