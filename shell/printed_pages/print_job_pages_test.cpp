// The program's own print job on the virtual printer: the stream a run in
// automatic mode sends for each printer type, drawn as sheets.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "print/print_job.h"
#include "print/printer_selection.h"
#include "print/printer_types.h"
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

// A two-column crunched file of blocks: every joined line is "L<k>" padded,
// " | ", "R<k>", as the page assembly writes them.
std::string crunchedFile(const Layout& l, int blocks) {
  std::string out;
  for (int b = 1; b <= blocks; ++b) {
    out += " Tersefile Page " + std::to_string(2 * b - 1) + " -- DOC.TXT\r\n\r\n";
    for (int k = 1; k < l.lines; ++k) {
      std::string left = "L" + std::to_string(k) + " left text";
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
std::string printStream(const Layout& l, int blocks, Paper paper = Paper::letter) {
  TestApp t;
  TempDir dir;
  t.startLikeProgram();
  selectPrinterType(t.settings.run.printerType, l.type);
  setBuiltInCodes(t.settings);
  t.settings.run.paper = paper;
  t.settings.run.autoMode = 1;
  t.settings.run.linesPerPage = static_cast<int16_t>(l.lines);
  t.settings.run.tempFilePath = dir.write("TERSEFIL.TMP", crunchedFile(l, blocks));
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
          render(modelOf(l.type), printStream(l, blocks, p.paper), 0, kDefaultSheetLimit, p.paper);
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

}  // namespace
}  // namespace tf
