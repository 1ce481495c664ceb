// The program's own print job on the virtual printer: the stream a run in
// automatic mode sends for each printer type, drawn as sheets.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "print/print_job.h"
#include "print/printer_selection.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "tests/support/test_app.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/testing/recording_canvas.h"
#include "virtual_printer/testing/rendered_files.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {
namespace {

using testing::find;
using testing::Image;
using testing::kPx;
using testing::pdfPageCount;
using testing::Placed;
using testing::render;
using testing::Rendered;
using testing::renderToFile;
using testing::TempDir;
using testing::TestApp;

// --- the program's own print job -------------------------------------------------

struct Layout {
  std::string type;
  int wrap;
  int lines;
  int separator;
};
const Layout kLayouts[] = {{"1", 64, 49, 136}, {"2", 59, 49, 120}, {"3", 59, 49, 120}, {"4", 90, 55, 179}};

// A crunched file of blocks.  In two columns every joined line is "L<k>"
// padded, " | ", "R<k>", as the page assembly writes them; in one, a line
// of the sheet's width.
std::string crunchedFile(const Layout& l, int blocks, bool twoColumns = true) {
  std::string out;
  for (int b = 1; b <= blocks; ++b) {
    out += " Tersefile Page " + std::to_string(twoColumns ? 2 * b - 1 : b) + " -- DOC.TXT\r\n\r\n";
    for (int k = 1; k < l.lines; ++k) {
      std::string left = "L" + std::to_string(k) + " left text";
      if (!twoColumns) {
        while (left.size() + 8 < static_cast<size_t>(l.separator)) left += " and more, " + std::to_string(k);
        out += left + "\r\n";
        continue;
      }
      left.resize(static_cast<size_t>(l.wrap + 4), ' ');
      out += left + " | R" + std::to_string(k) + " right\r\n";
    }
    out += std::string(static_cast<size_t>(l.separator), '-') + "\r\n\r\n\r\n";
  }
  return out;
}

std::string sourceDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

// What the printer receives from a run in automatic mode: for the laser the
// font download at start-up, the print job, and the reset at the end.
std::string printStream(const Layout& l, int blocks, bool twoColumns = true, Paper paper = Paper::letter) {
  TestApp t;
  TempDir dir;
  t.startLikeProgram();
  selectPrinterType(t.settings.run.printerType, l.type);
  setBuiltInCodes(t.settings);
  t.settings.run.paper = paper;
  t.settings.run.autoMode = 1;
  t.settings.run.linesPerPage = static_cast<int16_t>(l.lines);
  t.settings.run.tempFilePath = dir.write("TERSEFIL.TMP", crunchedFile(l, blocks, twoColumns));
  std::string stream;
  if (l.type == "4") stream += testing::readFile(sourceDir() + "/data/TINY3.SFP");
  EXPECT_TRUE(printCrunchedFile(t.app));
  stream += t.printed.data;
  if (l.type == "4") stream += "\033E\r\n";
  return stream;
}

PrinterModel modelOf(const std::string& type) { return *printerModelForNumber(type); }

TEST(VirtualPrinter, PrintJobGivesOnePagePerSheetWithTheRuleInOneColumn) {
  for (const Layout& l : kLayouts) {
    for (const int blocks : {1, 2, 3, 5}) {
      SCOPED_TRACE("type " + l.type + ", blocks " + std::to_string(blocks));
      const Rendered r = render(modelOf(l.type), printStream(l, blocks));
      EXPECT_EQ(r.pages, (blocks + 1) / 2);
      EXPECT_TRUE(r.reports.empty()) << r.reports.front();
      // Every joined line has its bar, all of a sheet's bars at one x.
      std::map<int64_t, std::set<double>> barX;
      std::map<int64_t, int> bars;
      for (const Placed& p : r.placed) {
        if (p.byte != '|') continue;
        barX[p.page].insert(p.x);
        ++bars[p.page];
      }
      for (int64_t page = 0; page < r.pages; ++page) {
        const int blocksOnSheet = std::min(2, blocks - 2 * static_cast<int>(page));
        EXPECT_EQ(bars[page], blocksOnSheet * (l.lines - 1)) << "page " << page;
        EXPECT_EQ(barX[page].size(), 1u) << "page " << page;
      }
    }
  }
}

// On each paper the print job, with the paper's automatic lines per
// mini-page, fills one sheet of it with two blocks: the laser's page size
// and the dot-matrix printers' form length agree with the sheets, and every
// line lands whole on a sheet.
TEST(VirtualPrinter, PrintJobFillsASheetOfEachPaper) {
  struct Lines {
    Paper paper;
    int dotMatrix, laser;
  };
  const Lines papers[] = {{Paper::letter, 49, 55}, {Paper::a4, 52, 59}, {Paper::legal, 64, 73}};
  for (const Lines& p : papers) {
    const PaperSize sheet = paperSize(p.paper);
    for (Layout l : kLayouts) {
      l.lines = l.type == "4" ? p.laser : p.dotMatrix;
      SCOPED_TRACE("type " + l.type + " on " + paperName(p.paper));
      const int blocks = 5;
      const Rendered r =
          render(modelOf(l.type), printStream(l, blocks, true, p.paper), 0, kDefaultSheetLimit, p.paper);
      EXPECT_EQ(r.pages, 3);
      EXPECT_TRUE(r.reports.empty()) << r.reports.front();
      std::map<int64_t, int> bars, rules;
      for (const Placed& c : r.placed) {
        const double top = c.soft ? c.baseline - 16 * 72.0 / 300 : c.top;
        const double bottom = c.soft ? c.baseline + 4 * 72.0 / 300 : c.top + c.height;
        EXPECT_GE(top, 0) << c.byte << " on sheet " << c.page;
        EXPECT_LE(bottom, sheet.height + 1e-9) << c.byte << " on sheet " << c.page;
        EXPECT_LE(c.x, sheet.width) << c.byte << " on sheet " << c.page;
        if (c.byte == '|') ++bars[c.page];
        if (c.byte == '-') ++rules[c.page];
      }
      // Each block whole on its sheet: its joined lines and its rule.
      for (int64_t page = 0; page < r.pages; ++page) {
        const int blocksOnSheet = std::min(2, blocks - 2 * static_cast<int>(page));
        EXPECT_EQ(bars[page], blocksOnSheet * (l.lines - 1)) << "page " << page;
        EXPECT_EQ(rules[page], blocksOnSheet * (l.separator + 2))
            << "page " << page;  // and the header's "--"
      }
    }
  }
}

TEST(VirtualPrinter, FirstLinesLandWherePitchAndSpacingPutThem) {
  // Column of the bar, counted from 0: the left text and its pad fill W + 4
  // columns, then the blank.
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE("type " + l.type);
    const Rendered r = render(modelOf(l.type), printStream(l, 2));
    const int barColumn = l.wrap + 5;
    if (l.type == "4") {
      // TINY3: 12 dots a character on a 300-dot inch, 12 lines an inch, the
      // first baseline 3/4 of a line below the half-inch top margin.
      const double dot = 72.0 / 300;
      const double firstBaseline = std::round(150 + 0.75 * 25) * dot;
      EXPECT_EQ(r.line(0, firstBaseline).substr(0, 14), "TersefilePage1");
      EXPECT_EQ(r.line(0, firstBaseline + 2 * 25 * dot).substr(0, 2), "L1");
      const Placed* bar = find(r, '|');
      ASSERT_NE(bar, nullptr);
      EXPECT_TRUE(bar->soft);
      EXPECT_DOUBLE_EQ(bar->x, (75 + 12 * barColumn) * dot);
      EXPECT_DOUBLE_EQ(bar->baseline, firstBaseline + 2 * 25 * dot);
    } else {
      // Elite condensed is 20 per inch; without elite (type 2) condensed is
      // 120/7 per inch.  Lines 7/72 inch apart, the first 1/6 inch down.
      const double pitch = l.type == "2" ? 72 * 7 / 120.0 : 72 / 20.0;
      const double lowered = l.type == "1" ? 0 : 4.5;
      EXPECT_EQ(r.line(0, 12 + lowered).substr(0, 14), "TersefilePage1");
      EXPECT_EQ(r.line(0, 12 + 2 * 7 + lowered).substr(0, 2), "L1");
      const Placed* bar = find(r, '|');
      ASSERT_NE(bar, nullptr);
      EXPECT_NEAR(bar->x, 18 + pitch * barColumn, 1e-9);
      // Superscript (type 1) sits in the upper half of the line, subscript
      // (types 2 and 3) in the lower half; both are half height.
      EXPECT_DOUBLE_EQ(bar->height, 4.5);
      EXPECT_DOUBLE_EQ(bar->top, l.type == "1" ? 12 + 14 : 12 + 14 + 4.5);
      const Placed* first = find(r, 'T');
      ASSERT_NE(first, nullptr);
      EXPECT_DOUBLE_EQ(first->x, 18 + pitch);  // after the header's blank
    }
  }
}

TEST(VirtualPrinterOutput, PngShowsTheRuleAsOneVerticalLine) {
  TempDir dir;
  const Layout& l = kLayouts[0];
  ASSERT_EQ(renderToFile(PrinterModel::dotMatrix9Pin, printStream(l, 2), dir.str() + "/crunch.png"), 1);
  Image page(dir.str() + "/crunch-1.png");
  ASSERT_TRUE(page.ok());
  const double barX = 18 + 3.6 * (l.wrap + 5);
  const int x0 = static_cast<int>((barX - 3.6) * kPx), x1 = static_cast<int>((barX + 7.2) * kPx);
  // Each joined line of the first block: the bar's ink in the same columns.
  std::set<int> first;
  for (int k = 0; k < l.lines - 1; ++k) {
    const double top = 12 + 7 * (2 + k);
    const std::set<int> columns =
        page.inkColumns(x0, x1, static_cast<int>(top * kPx), static_cast<int>((top + 7) * kPx));
    ASSERT_FALSE(columns.empty()) << "line " << k;
    if (k == 0) first = columns;
    EXPECT_EQ(columns, first) << "line " << k;
  }
}

TEST(VirtualPrinterOutput, PdfHasOnePagePerSheet) {
  TempDir dir;
  const std::string path = dir.str() + "/out.pdf";
  EXPECT_EQ(renderToFile(PrinterModel::laser, printStream(kLayouts[3], 5), path), 3);
  EXPECT_EQ(pdfPageCount(testing::readFile(path)), 3);
  EXPECT_EQ(testing::readFile(path).substr(0, 5), "%PDF-");
}

// --- the PDF and the PNG of the same stream ----------------------------------------

// The virtual printer's two outputs of the same stream agree: its PDF page,
// rasterised at 300 dots per inch by pdftocairo (poppler-utils), against its
// PNG sheet, for each printer type in one and two columns and for a document
// in many scripts.
//
// A soft font's glyphs are image masks of one sample a dot placed on whole
// dots, so a laser sheet rasterises onto the PNG's dot grid exactly: the
// two agree pixel for pixel.  (pdftoppm's own rasteriser moves glyphs by a
// part of a pixel, so it cannot be the yardstick.)  The built-in face of the
// dot-matrix types is an outline that each rasteriser antialiases in its
// own way at the glyph's edges, so there the two agree character cell by
// character cell: the ink of every cell within a tenth (and two pixels) of
// the other's, while a glyph that is missing, misplaced or another changes
// its cell's ink by far more; and the pixels either side of half ink differ
// on less than one in twenty of the inked ones.

// A sheet as grey levels, 0 ink to 255 paper.
struct Grey {
  explicit Grey(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {
    cairo_surface_flush(surface);
  }
  ~Grey() { cairo_surface_destroy(surface); }
  bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
  int at(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8) return row[x];
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    return (pixel >> 8) & 0xFF;
  }
  cairo_surface_t* surface;
};

// The character cells of the first page, in pixels.
struct Cell {
  int x0, y0, x1, y1;
};
struct CellCanvas : PageCanvas {
  void drawText(const TextRun& run) override {
    if (page > 0 || run.font) return;
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      if (run.bytes[i] == ' ') continue;
      // The face reaches a quarter of the cell above and below it (accents,
      // descenders); neighbouring lines' cells may overlap, the same in both.
      cells.push_back({static_cast<int>(run.xs[i] * kPx), static_cast<int>((run.top - run.height / 4) * kPx),
                       static_cast<int>((run.xs[i] + run.advance) * kPx),
                       static_cast<int>(std::ceil((run.top + run.height * 1.25) * kPx))});
    }
  }
  void endPage() override { ++page; }
  int page = 0;
  std::vector<Cell> cells;
};

// The crunched file of the multi-script document: its lines under a header.
std::string multiScriptCrunched() {
  std::string crunched = " Tersefile Page 1  -- MULTI-SCRIPT.TXT\r\n\r\n";
  const std::string sample = testing::readFile(sourceDir() + "/samples/multi-script.txt");
  for (size_t at = 0; at < sample.size();) {
    const size_t end = sample.find('\n', at);
    crunched += sample.substr(at, end - at) + "\r\n";
    at = end == std::string::npos ? sample.size() : end + 1;
  }
  return crunched;
}

// What a run in automatic mode sends for the multi-script document: on the
// laser the laser font, then the print job with its own fonts.
std::string multiScriptStream(const std::string& type) {
  TempDir dir;
  testing::TestApp t;
  t.startLikeProgram();
  Settings& s = t.settings;
  s.saved.dataPath = dir.str() + "/";
  selectPrinterType(s.run.printerType, type);
  setBuiltInCodes(s);
  s.run.autoMode = 1;
  s.run.linesPerPage = 55;
  s.run.tempFilePath = dir.write("TERSEFIL.TMP", multiScriptCrunched());
  if (type == "4") {
    dir.write("TINY3.SFP", testing::readFile(sourceDir() + "/data/TINY3.SFP"));
    downloadLaserFont(t.app);
  }
  EXPECT_TRUE(printCrunchedFile(t.app));
  return t.printed.data;
}

struct Case {
  std::string name;
  std::string type;
  std::string stream;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const auto& layout : kLayouts) {
    all.push_back({"type " + layout.type + ", two columns", layout.type, printStream(layout, 1)});
    all.push_back({"type " + layout.type + ", one column", layout.type, printStream(layout, 1, false)});
  }
  all.push_back({"multi-script, type 1", "1", multiScriptStream("1")});
  all.push_back({"multi-script, type 4", "4", multiScriptStream("4")});
  return all;
}

TEST(PdfAndPngAgree, EachSheetRasterisedAgainstItsPng) {
  if (std::system("command -v pdftocairo > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftocairo is not installed (poppler-utils)";
  TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const PrinterModel model = *printerModelForNumber(c.type);
    const std::string pdf = dir.str() + "/sheet.pdf", png = dir.str() + "/sheet.png";
    ASSERT_GE(renderToFile(model, c.stream, pdf), 1);
    ASSERT_GE(renderToFile(model, c.stream, png), 1);
    const std::string raster = dir.str() + "/raster";
    ASSERT_EQ(
        std::system(
            ("pdftocairo -png -gray -r 300 -f 1 -l 1 -singlefile '" + pdf + "' '" + raster + "'").c_str()),
        0);
    const Grey fromPdf(raster + ".png"), sheet(dir.str() + "/sheet-1.png");
    ASSERT_TRUE(fromPdf.ok() && sheet.ok());
    ASSERT_EQ(fromPdf.width(), sheet.width());
    ASSERT_EQ(fromPdf.height(), sheet.height());

    int64_t inked = 0, differ = 0;
    for (int y = 0; y < sheet.height(); ++y) {
      for (int x = 0; x < sheet.width(); ++x) {
        const bool a = sheet.at(x, y) < 128, b = fromPdf.at(x, y) < 128;
        inked += a;
        differ += a != b;
      }
    }
    EXPECT_GT(inked, 10000);
    if (model == PrinterModel::laser) {
      EXPECT_EQ(differ, 0) << differ << " of " << inked << " inked pixels differ";
      continue;
    }
    EXPECT_LT(differ * 20, inked) << differ << " of " << inked << " inked pixels differ";
    CellCanvas canvas;
    VirtualPrinter printer(model, canvas);
    printer.feed(c.stream);
    printer.finish();
    ASSERT_GT(canvas.cells.size(), 300u);
    int wrong = 0;
    for (const Cell& cell : canvas.cells) {
      double a = 0, b = 0;
      for (int y = std::max(0, cell.y0); y < std::min(sheet.height(), cell.y1); ++y) {
        for (int x = std::max(0, cell.x0); x < std::min(sheet.width(), cell.x1); ++x) {
          a += 255 - sheet.at(x, y);
          b += 255 - fromPdf.at(x, y);
        }
      }
      if (std::fabs(a - b) > 0.1 * std::max(a, b) + 2 * 255) {
        if (++wrong <= 3)
          ADD_FAILURE() << "the cell at " << cell.x0 << "," << cell.y0 << " has ink " << a << " on the PNG, "
                        << b << " on the PDF";
      }
    }
    EXPECT_EQ(wrong, 0) << "of " << canvas.cells.size() << " cells";
  }
}

}  // namespace
}  // namespace tf
