// The shipped soft font on the virtual laser printer: downloaded by the
// program, selected by the laser control strings, its own bitmaps drawn.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "print/print_job.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "tests/support/test_app.h"
#include "virtual_printer/render_printer_stream.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {
namespace {

namespace fs = std::filesystem;

const std::string kFontPath =
    (fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "TINY3.SFP").string();

struct RecordingCanvas : PageCanvas {
  std::vector<std::vector<TextRun>> pages{1};
  void drawText(const TextRun& run) override { pages.back().push_back(run); }
  void endPage() override { pages.emplace_back(); }
};

// The glyph of a code as the font file sends it: the bytes of its character
// data block after ESC "*c" code "E".
std::string characterData(const std::string& font, int code) {
  const std::string key = "\x1b*c" + std::to_string(code) + "E\x1b(s";
  size_t at = font.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  size_t w = font.find('W', at);
  const size_t size = std::stoul(font.substr(at, w - at));
  return font.substr(w + 1, size);
}

TEST(SoftFontOnTheVirtualPrinter, TheLaserPrintsTheCrunchedFileInTheDownloadedFont) {
  testing::TempDir dir;
  testing::TestApp t;
  t.startLikeProgram();
  Settings& s = t.settings;
  const std::string font = testing::readFile(kFontPath);
  dir.write("TINY3.SFP", font);
  s.saved.dataPath = dir.str() + "/";
  s.run.printerType.printerSelection = "4";
  s.run.printerType.laserFlag = "Y";
  setBuiltInCodes(s);
  s.run.autoMode = 1;
  s.run.linesPerPage = 55;
  // A crunched file of one block: header, empty line, text lines.
  const std::string longest(187, 'W');
  s.run.tempFilePath =
      dir.write("TERSEFIL.TMP", " Tersefile Page 1  -- MEMO.TXT\r\n\r\nAg\xe9x\r\nAg\r\n" + longest + "\r\n");
  downloadLaserFont(t.app);
  ASSERT_TRUE(printCrunchedFile(t.app));
  ASSERT_EQ(t.printed.data.substr(0, font.size()), font);

  RecordingCanvas canvas;
  std::vector<std::string> reports;
  VirtualPrinter printer(PrinterModel::laser, canvas, [&](const std::string& m) { reports.push_back(m); });
  printer.feed(t.printed.data);
  printer.finish();
  EXPECT_TRUE(reports.empty()) << reports.front();
  EXPECT_EQ(printer.pages(), 1);

  std::vector<TextRun> runs;
  for (const TextRun& run : canvas.pages.front()) {
    if (run.bytes.find_first_not_of(' ') != std::string::npos) runs.push_back(run);
  }
  ASSERT_EQ(runs.size(), 4u);  // the header and the three text lines
  for (const TextRun& run : runs) {
    ASSERT_TRUE(run.font) << "drawn without the soft font: " << run.bytes;
    EXPECT_EQ(run.font->id, 1333);
    EXPECT_EQ(run.font->cellWidthDots, 12);
    EXPECT_EQ(run.font->cellHeightDots, 20);
  }
  // Every glyph the printer holds is the one the file sent.
  const SoftFont& soft = *runs.front().font;
  for (int code = 32; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const std::shared_ptr<const SoftGlyph>& glyph = soft.glyphs[code];
    ASSERT_TRUE(glyph);
    const std::string data = characterData(font, code);
    ASSERT_GE(data.size(), 16u);
    EXPECT_EQ(std::string(glyph->rows.begin(), glyph->rows.end()), data.substr(16));
    EXPECT_EQ(glyph->width, (static_cast<uint8_t>(data[10]) << 8) | static_cast<uint8_t>(data[11]));
    EXPECT_EQ(glyph->height, (static_cast<uint8_t>(data[12]) << 8) | static_cast<uint8_t>(data[13]));
  }
  // 25 characters an inch (12 dots, 2.88 points) and 12 lines an inch (6 points).
  const TextRun& first = runs[1];
  EXPECT_EQ(first.bytes, "Ag\xe9x");
  ASSERT_EQ(first.xs.size(), 4u);
  for (size_t i = 1; i < first.xs.size(); ++i) EXPECT_NEAR(first.xs[i] - first.xs[i - 1], 2.88, 1e-6);
  EXPECT_NEAR(runs[2].baseline - runs[1].baseline, 6.0, 1e-6);
  EXPECT_NEAR(runs[1].baseline - runs[0].baseline, 12.0, 1e-6);  // the empty line between
  // The longest laser line stays on the 8-inch logical page.
  const TextRun& wide = runs[3];
  ASSERT_EQ(wide.xs.size(), 187u);
  EXPECT_LE(wide.xs.back() + 2.88 - wide.xs.front(), 8 * 72.0);

  // On the 300-dpi PNG sheet every dot of the first text line's glyphs is
  // where the font puts it: inked dots dark, the others light.
  const std::string stream = dir.write("stream.prn", t.printed.data);
  std::string error;
  ASSERT_TRUE(renderPrinterStream(stream, dir.str() + "/sheet.png", PrinterModel::laser, {}, error)) << error;
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir.str() + "/sheet-1.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(png);
  const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
  const int stride = cairo_image_surface_get_stride(png);
  const cairo_format_t format = cairo_image_surface_get_format(png);
  const unsigned char* pixels = cairo_image_surface_get_data(png);
  auto dark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    if (format == CAIRO_FORMAT_A8 || format == CAIRO_FORMAT_A1) {
      return format == CAIRO_FORMAT_A8 ? pixels[y * stride + x] > 127
                                       : ((pixels[y * stride + x / 32 * 4] >> (x % 32)) & 1) != 0;
    }
    uint32_t argb;
    std::memcpy(&argb, pixels + y * stride + x * 4, 4);
    // Premultiplied: a transparent pixel is 0 in every channel, so ink is
    // opaque and dark, paper light or transparent.
    const int green = (argb >> 8) & 0xFF, alpha = argb >> 24;
    return (format == CAIRO_FORMAT_RGB24 || alpha > 127) &&
           green < alpha / 2 + (format == CAIRO_FORMAT_RGB24) * 128;
  };
  const double dotsPerPoint = 300.0 / 72.0;
  int dots = 0, wrong = 0;
  for (size_t i = 0; i < first.bytes.size(); ++i) {
    const SoftGlyph& g = *soft.glyphs[static_cast<uint8_t>(first.bytes[i])];
    const int left = static_cast<int>(std::lround(first.xs[i] * dotsPerPoint)) + g.left;
    const int top = static_cast<int>(std::lround(first.baseline * dotsPerPoint)) - g.top;
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        ++dots;
        wrong += dark(left + x, top + y) != g.dot(x, y);
      }
    }
  }
  cairo_surface_destroy(png);
  EXPECT_GT(dots, 4 * 100);
  EXPECT_EQ(wrong, 0) << wrong << " of " << dots << " dots differ from the glyph bitmaps";
}

}  // namespace
}  // namespace tf
