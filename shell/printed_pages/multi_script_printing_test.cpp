// A document in many scripts on the virtual laser printer: the print job's
// own fonts downloaded after the laser font, each character drawn at its
// cell in the glyph its font has, and what no font has as its stand-in.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "platform/cp437.h"
#include "print/bitmap_fonts.h"
#include "print/print_job.h"
#include "print/printer_text.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "tests/support/test_app.h"
#include "virtual_printer/render_printer_stream.h"

namespace tf {
namespace {

namespace fs = std::filesystem;

const std::string kFontDir = "/usr/share/fonts/X11/misc";
const std::string kTiny3 =
    (fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "TINY3.SFP").string();

// The crunched file of a multi-script document as the crunch writes it: in
// the order the paper shows, right-to-left lines already turned, Arabic in
// its joined forms.
const char* const kLines[] = {
    " Tersefile Page 1  -- SCRIPTS.TXT",
    "",
    "Latin: café, Dvořák, Łódź, œuvre, Ångström, naïve, ǘ",
    "Greek: Καλημέρα κόσμε, αβγδ",
    "Cyrillic: Съешь же ещё этих булок",
    "Hebrew: םלוע םולש",
    "Arabic: \uFEE2\uFEFC\uFEB3\uFEDF\uFE8D",
    "CJK: 中文字符 日本語 한국어",
    "Box: ┌─┬─┐ ╔═╗ ╭━╮ ░▒▓█",
    "Symbols: € ™ → ∞ ≠ ♥ ✓ “quotes” — …",
    "Combining: q\u0303 x\u0301 e\u0301\u0323",
    "Emoji: \U0001F600 done",
};

// The bytes of a code's character block in a soft font download.
DotGlyph laserFontGlyph(const std::string& font, int code) {
  const std::string key = "\x1b*c" + std::to_string(code) + "E\x1b(s";
  size_t at = font.find(key);
  DotGlyph g;
  if (at == std::string::npos) return g;
  at += key.size();
  const size_t w = font.find('W', at);
  const std::string d = font.substr(w + 1, std::stoul(font.substr(at, w - at)));
  auto be16 = [&](size_t i) {
    return static_cast<int16_t>((static_cast<uint8_t>(d[i]) << 8) | static_cast<uint8_t>(d[i + 1]));
  };
  g.left = be16(6);
  g.top = be16(8);
  g.width = be16(10);
  g.height = be16(12);
  g.advanceDots = be16(14) / 4;
  g.rows.assign(d.begin() + 16, d.end());
  return g;
}

struct Sheet {
  explicit Sheet(const std::string& path) : png(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Sheet() { cairo_surface_destroy(png); }
  bool dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(png) || y >= cairo_image_surface_get_height(png))
      return false;
    uint32_t argb;
    std::memcpy(&argb, cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png) + x * 4,
                4);
    const int green = (argb >> 8) & 0xFF, alpha = argb >> 24;
    const bool opaque = cairo_image_surface_get_format(png) == CAIRO_FORMAT_RGB24;
    return (opaque || alpha > 127) && green < (opaque ? 128 : alpha / 2);
  }
  cairo_surface_t* png;
};

TEST(MultiScriptOnTheVirtualPrinter, EveryCharacterIsItsFontsGlyphAtItsCell) {
  for (const BitmapFontFile& f : laserGlyphFonts(kFontDir))
    if (!fs::exists(f.path)) GTEST_SKIP() << f.path << " not installed (" << f.package << ")";
  testing::TempDir dir;
  testing::TestApp t;
  t.startLikeProgram();
  Settings& s = t.settings;
  const std::string tiny3 = testing::readFile(kTiny3);
  dir.write("TINY3.SFP", tiny3);
  s.saved.dataPath = dir.str() + "/";
  s.run.printerType.printerSelection = "4";
  s.run.printerType.laserFlag = "Y";
  setBuiltInCodes(s);
  s.run.autoMode = 1;
  s.run.linesPerPage = 55;
  std::string crunched;
  for (const char* line : kLines) crunched += std::string(line) + "\r\n";
  s.run.tempFilePath = dir.write("TERSEFIL.TMP", crunched);
  downloadLaserFont(t.app);
  ASSERT_TRUE(printCrunchedFile(t.app));
  EXPECT_EQ(s.run.printStandIns.characters, 1);  // the emoji
  EXPECT_EQ(s.run.printStandIns.noGlyph, std::vector<char32_t>{0x1F600});

  const std::string stream = dir.write("stream.prn", t.printed.data);
  std::string error;
  std::vector<std::string> reports;
  ASSERT_TRUE(renderPrinterStream(
      stream, dir.str() + "/sheet.png", PrinterModel::laser,
      [&](const std::string& m) { reports.push_back(m); }, error))
      << error;
  EXPECT_TRUE(reports.empty()) << reports.front();
  Sheet sheet(dir.str() + "/sheet-1.png");
  ASSERT_EQ(cairo_surface_status(sheet.png), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(sheet.png);

  // Each line as it should look: every character's glyph at its cell, 12
  // dots a cell from the logical page's left edge (75 dots in), baselines
  // 25 dots apart from the first, 3/4 of a line below the top margin.
  BitmapFonts glyphs(laserGlyphFonts(kFontDir));
  int line = 0, dots = 0, wrong = 0;
  for (const char* text : kLines) {
    SCOPED_TRACE(text);
    const int baseline = 169 + 25 * line++;
    std::vector<std::vector<bool>> expected(20, std::vector<bool>(2600, false));
    auto place = [&](const DotGlyph& g, int x) {
      for (int y = 0; y < g.height; ++y)
        for (int dx = 0; dx < g.width; ++dx)
          if (g.dot(dx, y))
            expected.at(static_cast<size_t>(16 - g.top + y)).at(static_cast<size_t>(x + g.left + dx)) = true;
    };
    int cell = 0;
    const std::string_view view(text);
    for (size_t pos = 0; pos < view.size();) {
      const char32_t ch = *platform::decodeUtf8(view, pos);
      const int x = 75 + kLaserCellDots * cell;
      const int cells = cellWidth(ch);
      std::string form;
      DotGlyph g;
      // The laser font's own characters; beta, which only shares a byte
      // with the sharp s, comes from the job's fonts.
      if ((ch < 0x80 || platform::unicodeToCp437(ch)) && !printsFromFont(ch)) {
        appendClosestForm(ch, form);
        place(laserFontGlyph(tiny3, static_cast<uint8_t>(form[0])), x);
      } else if (glyphs.glyph(ch, cells, g)) {
        place(g, x);
      } else {
        // No font has it: a "?" in the laser font for each of its cells.
        for (int c = 0; c < cells; ++c) place(laserFontGlyph(tiny3, '?'), x + kLaserCellDots * c);
      }
      cell += cells;
    }
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 2600; ++x) {
        const bool want = expected[static_cast<size_t>(y)][static_cast<size_t>(x)];
        dots += want;
        wrong += want != sheet.dark(x, baseline - 16 + y);
      }
    }
  }
  EXPECT_GT(dots, 5000);
  EXPECT_EQ(wrong, 0) << wrong << " dots differ from the glyphs' bitmaps (" << dots << " inked)";
}

}  // namespace
}  // namespace tf
