#include "virtual_printer/virtual_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <variant>

#include "platform/cp437.h"
#include "platform/printer_device.h"
#include "tests/support/test_app.h"
#include "virtual_printer/cairo_page_output.h"
#include "virtual_printer/page_output.h"
#include "virtual_printer/pcl_soft_font.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/render_printer_stream.h"
#include "virtual_printer/testing/pcl_fonts.h"
#include "virtual_printer/testing/recording_canvas.h"
#include "virtual_printer/testing/rendered_files.h"
#include "virtual_printer/virtual_printer_sink.h"

namespace tf {
namespace {

using namespace std::string_literals;
using testing::be16;
using testing::character;
using testing::find;
using testing::fontHeader;
using testing::Image;
using testing::kGlyphA;
using testing::kGlyphB;
using testing::kPx;
using testing::pdfPageCount;
using testing::Placed;
using testing::render;
using testing::Rendered;
using testing::renderToFile;
using testing::TempDir;

TEST(VirtualPrinter, DotMatrixPitchAndSpacingCodes) {
  struct Case {
    const char* name;
    std::string setup;
    double pitch;    // points per character
    double spacing;  // points per line
  };
  const Case cases[] = {
      {"default", "", 7.2, 12},
      {"elite", "\x1bM", 6, 12},
      {"condensed pica", "\x0f", 4.2, 12},
      {"elite condensed", "\x1bM\x0f", 3.6, 12},
      {"condensed, then cancelled", "\x0f\x12", 7.2, 12},
      {"15 per inch", "\x1bg", 4.8, 12},
      {"7/72", "\0331", 7.2, 7},
      {"1/8", "\0330", 7.2, 9},
      {"n/216", "\0333\x24", 7.2, 12},
      {"n/72", "\033A\x05", 7.2, 5},
      {"n/360", "\x1b+#", 7.2, 7},
      {"reset after everything", "\x1bM\x0f\0331\x1bS0\x1b@", 7.2, 12},
      {"unknown codes pass", "\x1b\x05\x00\x1by\x1b(U\x01\x00\x0a\x1bK\x03\x00"s + "abc", 7.2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(PrinterModel::dotMatrix9Pin, c.setup + "AB\r\nC\r\n");
    ASSERT_EQ(r.placed.size(), 3u);
    EXPECT_NEAR(r.placed[1].x - r.placed[0].x, c.pitch, 1e-9);
    EXPECT_NEAR(r.placed[2].top - r.placed[0].top, c.spacing, 1e-9);
    EXPECT_EQ(r.placed[0].height, 9);
    EXPECT_EQ(r.pages, 1);
  }
  // 24 pins: ESC "3" n is n/180 inch.
  const Rendered lq = render(PrinterModel::dotMatrix24Pin, "\0333\x14"s + "A\r\nB");
  EXPECT_NEAR(lq.placed[1].top - lq.placed[0].top, 8, 1e-9);
}

TEST(VirtualPrinter, SuperscriptAndSubscriptAreHalfHeight) {
  const Rendered r = render(PrinterModel::dotMatrix9Pin, "N\x1bS0S\x1bS1s\x1bTN\r\n");
  ASSERT_EQ(r.line(0, 12), "NSN");
  const Placed* sub = find(r, 's');
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(r.placed[0].height, 9);
  EXPECT_EQ(r.placed[1].height, 4.5);
  EXPECT_EQ(r.placed[1].top, 12);
  EXPECT_EQ(sub->height, 4.5);
  EXPECT_EQ(sub->top, 12 + 4.5);
  EXPECT_EQ(r.placed[3].height, 9);
}

TEST(VirtualPrinter, ContinuousFormsAndFormFeeds) {
  // 1/6-inch lines from 1/6 inch down: 65 lines on the first 11-inch form,
  // the 66th on the next one, where printing goes on without a gap.
  std::string stream;
  for (int i = 0; i < 67; ++i) stream += "x\r\n";
  Rendered r = render(PrinterModel::dotMatrix9Pin, stream);
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.line(1, 0), "x");
  // A form feed ends the sheet even when it is the last byte; one more at
  // once gives a blank sheet; line ends alone print nothing.
  r = render(PrinterModel::dotMatrix9Pin, "a\f\fb\r\n\r\n");
  EXPECT_EQ(r.pages, 3);
  EXPECT_EQ(r.line(2, 12), "b");
  EXPECT_EQ(render(PrinterModel::dotMatrix9Pin, "\x1bM\r\n\r\n").pages, 0);
  // A line longer than the 8-inch print line goes on at the next line.
  r = render(PrinterModel::dotMatrix9Pin, std::string(81, 'w'));
  EXPECT_EQ(r.line(0, 12).size(), 80u);
  EXPECT_EQ(r.line(0, 24), "w");
}

TEST(VirtualPrinter, LaserSoftFontGlyphsAreDrawnAndMissingOnesFallBack) {
  const std::string font = fontHeader(7) + character('A', kGlyphA) + character('B', kGlyphB);
  const Rendered r = render(PrinterModel::laser, font + "\x1b(7X\x1b&a0RAB?\r\nBA\x0c\r\n\033E\r\n");
  EXPECT_TRUE(r.reports.empty());
  EXPECT_EQ(r.pages, 1);
  const double dot = 72.0 / 300;
  const double baseline = std::round(150 + 0.75 * 50) * dot;  // 6 lines an inch
  EXPECT_EQ(r.line(0, baseline), "AB");
  EXPECT_EQ(r.line(0, baseline + 50 * dot), "BA");
  const Placed& a = r.placed[0];
  EXPECT_TRUE(a.soft);
  EXPECT_DOUBLE_EQ(a.x, 75 * dot);
  EXPECT_DOUBLE_EQ(r.placed[1].x, 85 * dot);  // the header's pitch of 10 dots
  // "?" is not in the font: the built-in face in the font's cell, at its pitch.
  const Placed* q = find(r, '?');
  ASSERT_NE(q, nullptr);
  EXPECT_FALSE(q->soft);
  EXPECT_DOUBLE_EQ(q->x, 95 * dot);
  EXPECT_DOUBLE_EQ(q->height, 20 * dot);
  EXPECT_DOUBLE_EQ(q->top, baseline - 16 * dot);
}

TEST(VirtualPrinter, LaserResetDropsTheFontAndAMissingFontIsReportedOnce) {
  const std::string font = fontHeader(7) + character('A', kGlyphA);
  const Rendered r = render(PrinterModel::laser, font + "\033E\x1b(7XA\x1b(7XA\x0c");
  ASSERT_EQ(r.placed.size(), 2u);
  EXPECT_FALSE(r.placed[0].soft);
  // Never downloaded: 25 characters an inch, whatever the selection.
  EXPECT_DOUBLE_EQ(r.placed[1].x - r.placed[0].x, 12 * 72.0 / 300);
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_NE(r.reports[0].find("font 7"), std::string::npos);
}

TEST(VirtualPrinter, LaserPagePositions) {
  struct Case {
    const char* name;
    std::string commands;
    double baselineDots;
    double xDots;
  };
  const Case cases[] = {
      {"after reset", "", 187.5, 0},
      {"row 2 at 12 lines an inch", "\x1b&l12D\x1b&a2R", 150 + 18.75 + 50, 0},
      {"row then column", "\x1b&a1R\x1b&a3C", 150 + 37.5 + 50, 90},
      {"relative row", "\x1b&a1R\x1b&a+1R", 150 + 37.5 + 100, 0},
      {"dots", "\x1b*p300x400Y", 550, 300},
      {"combined parameters", "\x1b&l6d12D\x1b&a0r4C", 168.75, 120},
      {"half line feed", "\x1b=", 212.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(PrinterModel::laser, c.commands + "H");
    ASSERT_EQ(r.placed.size(), 1u);
    EXPECT_DOUBLE_EQ(r.placed[0].top, (std::round(c.baselineDots) - 0.77 * 50) * 72 / 300);
    EXPECT_DOUBLE_EQ(r.placed[0].x, (75 + c.xDots) * 72 / 300);
  }
  // Past the bottom of the 10-inch text area the page is put out.
  std::string lines;
  for (int i = 0; i < 61; ++i) lines += "x\r\n";
  EXPECT_EQ(render(PrinterModel::laser, lines).pages, 2);
  // Text beyond the right edge is clipped.
  EXPECT_EQ(render(PrinterModel::laser, std::string(90, 'c')).placed.size(), 80u);
}

// --- every line on a sheet -------------------------------------------------------------

// Lines "L<n>" numbered from first.
std::string numberedLines(int first, int count) {
  std::string s;
  for (int i = first; i < first + count; ++i) s += "L" + std::to_string(i) + "\r\n";
  return s;
}

// A soft font with the characters of numberedLines (all alike), cell 20 dots
// high with its baseline 16 dots down.
std::string digitFont(int id) {
  std::string font = fontHeader(id);
  for (const char c : std::string("L0123456789")) font += character(c, kGlyphA);
  return font;
}

// The text pdftotext finds in a PDF (characters off the page are not
// found); nothing when it is not installed.
std::optional<std::string> pdfText(const std::string& pdf, const std::string& options = "-layout") {
  if (std::system("command -v pdftotext > /dev/null") != 0) return std::nullopt;
  std::FILE* p = ::popen(("pdftotext " + options + " '" + pdf + "' - 2> /dev/null").c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
  ::pclose(p);
  return text;
}

// Streams that run over the end of a sheet, part way down it and with line
// spacings that do not divide the form: every line comes out whole, on one
// sheet at one height, its cell on the sheet, and in the PDF's text.
TEST(VirtualPrinterSheets, EveryLineLandsWholeOnASheet) {
  const std::string type1 = "\x1bM\x0f\x1bS0\0331", type3 = "\x1bM\x00\x0f\x1b+#\x1bS\x01"s;
  std::string paperMoved;
  for (int i = 0; i < 9; ++i) paperMoved += "\x1bJ\xff";
  struct Case {
    const char* name;
    PrinterModel model;
    std::string stream;
    int lines;
    Paper paper = Paper::letter;  // of the sheets
  };
  const Case cases[] = {
      {"1/6-inch lines over a form", PrinterModel::dotMatrix9Pin, numberedLines(0, 150), 150},
      {"1/6-inch lines over A4 forms", PrinterModel::dotMatrix9Pin, numberedLines(0, 150), 150, Paper::a4},
      {"1/6-inch lines over Legal forms", PrinterModel::dotMatrix9Pin, numberedLines(0, 150), 150,
       Paper::legal},
      {"A4 forms of 120 lines of 7/72 inch", PrinterModel::dotMatrix9Pin,
       type1 + "\033C\x78" + numberedLines(0, 300), 300, Paper::a4},
      {"the same on the 24-pin printer", PrinterModel::dotMatrix24Pin,
       type3 + "\033C\x78" + numberedLines(0, 300), 300, Paper::a4},
      {"14-inch forms on Legal sheets", PrinterModel::dotMatrix9Pin,
       type1 + "\033C\x00\x0e"s + numberedLines(0, 300), 300, Paper::legal},
      {"11-inch forms on A4 sheets", PrinterModel::dotMatrix9Pin, "\033C\x00\x0b"s + numberedLines(0, 150),
       150, Paper::a4},
      {"type 1's 7/72-inch lines", PrinterModel::dotMatrix9Pin, type1 + numberedLines(0, 300), 300},
      {"a second document part way down a sheet", PrinterModel::dotMatrix9Pin,
       type1 + numberedLines(0, 50) + type1 + numberedLines(50, 250), 300},
      {"25/216-inch lines", PrinterModel::dotMatrix9Pin, "\0333\x19" + numberedLines(0, 200), 200},
      {"10/72-inch lines", PrinterModel::dotMatrix9Pin, "\033A\x0a" + numberedLines(0, 200), 200},
      {"3-inch forms", PrinterModel::dotMatrix9Pin, "\033C\x00\x03"s + numberedLines(0, 60), 60},
      {"forms of 80 lines of 7/72 inch", PrinterModel::dotMatrix9Pin,
       "\0331\033C\x50" + numberedLines(0, 200), 200},
      {"14-inch forms on 11-inch sheets", PrinterModel::dotMatrix9Pin,
       "\033C\x00\x0e"s + numberedLines(0, 150), 150},
      {"paper moved near the foot of the form", PrinterModel::dotMatrix9Pin,
       paperMoved + numberedLines(0, 100), 100},
      {"type 3's 7/72-inch subscript lines", PrinterModel::dotMatrix24Pin, type3 + numberedLines(0, 300),
       300},
      {"20/180-inch lines after a part of a sheet", PrinterModel::dotMatrix24Pin,
       numberedLines(0, 30) + "\0333\x14" + numberedLines(30, 100), 130},
      {"6 lines an inch over the text area", PrinterModel::laser, numberedLines(0, 150), 150},
      {"12 lines an inch from row 100", PrinterModel::laser, "\x1b&l12D\x1b&a100R" + numberedLines(0, 300),
       300},
      {"perforation skip off", PrinterModel::laser, "\x1b&l0L" + numberedLines(0, 150), 150},
      {"top margin and text length", PrinterModel::laser, "\x1b&l2E\x1b&l30F" + numberedLines(0, 100), 100},
      {"a top margin low on the page", PrinterModel::laser,
       "\x1b&l12D\x1b&l124E\x1b&a0R" + numberedLines(0, 10), 10},
      {"the cursor put at the foot of the page", PrinterModel::laser, "\x1b*p3140Y" + numberedLines(0, 50),
       50},
      {"the soft font from row 50", PrinterModel::laser,
       digitFont(5) + "\x1b(5X\x1b&l12D\x1b&a50R" + numberedLines(0, 300), 300},
      {"6 lines an inch on A4", PrinterModel::laser, numberedLines(0, 150), 150, Paper::a4},
      {"the A4 page on A4 sheets", PrinterModel::laser, "\x1b&l12D\x1b&l26A" + numberedLines(0, 300), 300,
       Paper::a4},
      {"the Legal page on Legal sheets", PrinterModel::laser, "\x1b&l3A\x1b&l12D" + numberedLines(0, 400),
       400, Paper::legal},
      {"perforation skip off on Legal", PrinterModel::laser, "\x1b&l3A\x1b&l0L" + numberedLines(0, 200), 200,
       Paper::legal},
      {"the soft font on A4", PrinterModel::laser,
       digitFont(5) + "\x1b(5X\x1b&l12D\x1b&l26A\x1b&a0R" + numberedLines(0, 300), 300, Paper::a4},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(c.model, c.stream, 0, kDefaultSheetLimit, c.paper);
    EXPECT_TRUE(r.reports.empty());
    // The characters of each line: one page, one height.
    std::map<std::pair<int64_t, double>, std::string> lines;
    for (const Placed& p : r.placed) {
      lines[{p.page, p.soft ? p.baseline : p.top}] += p.byte;
      // The cell: the soft font's is 16 dots above the baseline and 4 below.
      const double top = p.soft ? p.baseline - 16 * 72.0 / 300 : p.top;
      const double bottom = p.soft ? p.baseline + 4 * 72.0 / 300 : p.top + p.height;
      EXPECT_GE(top, 0) << p.byte << " on sheet " << p.page;
      EXPECT_LE(bottom, paperSize(c.paper).height + 1e-9) << p.byte << " on sheet " << p.page;
    }
    std::multiset<std::string> found;
    for (const auto& [where, text] : lines) found.insert(text);
    std::multiset<std::string> expected;
    for (int i = 0; i < c.lines; ++i) expected.insert("L" + std::to_string(i));
    EXPECT_EQ(found, expected);
    EXPECT_GE(r.pages, 2);
    // The PDF: every line's text is on a page.
    const std::string pdf = dir.str() + "/sheets.pdf";
    ASSERT_EQ(renderToFile(c.model, c.stream, pdf, c.paper), r.pages);
    const std::optional<std::string> text = pdfText(pdf);
    if (!text) continue;  // poppler-utils is not installed
    std::multiset<std::string> inPdf;
    std::istringstream words(*text);
    for (std::string word; words >> word;) inPdf.insert(word);
    EXPECT_EQ(inPdf, expected);
  }
}

// The lines of a stream that land on its first sheet, by the paper of the
// sheets: a dot-matrix form and a laser page are as long as the sheet until
// the stream sets them (ESC "C", ESC "&l" n "A"); a laser page of another
// paper than the sheets' is told once, and its lines that would run off a
// sheet go on at the top of the next.  A reset gives the sheets' page again.
TEST(VirtualPrinterSheets, FormsAndPagesAreThePapersUnlessTheStreamSaysOtherwise) {
  const std::string type1 = "\x1bM\x0f\x1bS0\0331";
  struct Case {
    const char* name;
    PrinterModel model;
    Paper paper;
    std::string start;
    int firstSheet;  // lines on the first sheet
    bool told;       // the stream asks for other paper
  };
  const Case cases[] = {
      {"1/6-inch lines on Letter", PrinterModel::dotMatrix9Pin, Paper::letter, "", 65, false},
      {"1/6-inch lines on A4", PrinterModel::dotMatrix9Pin, Paper::a4, "", 69, false},
      {"1/6-inch lines on Legal", PrinterModel::dotMatrix9Pin, Paper::legal, "", 83, false},
      {"A4 forms of 7/72-inch lines", PrinterModel::dotMatrix9Pin, Paper::a4, type1 + "\033C\x78", 118,
       false},
      {"A4 forms on Letter sheets", PrinterModel::dotMatrix9Pin, Paper::letter, type1 + "\033C\x78", 111,
       false},
      {"14-inch forms of 7/72-inch lines", PrinterModel::dotMatrix9Pin, Paper::legal,
       type1 + "\033C\x00\x0e"s, 142, false},
      {"6 lines an inch on Letter", PrinterModel::laser, Paper::letter, "", 60, false},
      {"6 lines an inch on A4", PrinterModel::laser, Paper::a4, "", 64, false},
      {"6 lines an inch on Legal", PrinterModel::laser, Paper::legal, "", 78, false},
      {"the A4 page on A4", PrinterModel::laser, Paper::a4, "\x1b&l26A", 64, false},
      {"the A4 page on Letter", PrinterModel::laser, Paper::letter, "\x1b&l26A", 63, true},
      {"the Legal page on A4", PrinterModel::laser, Paper::a4, "\x1b&l3A", 67, true},
      {"the Letter page on Legal", PrinterModel::laser, Paper::legal, "\x1b&l2A", 60, true},
      {"a reset after the Letter page on Legal", PrinterModel::laser, Paper::legal,
       "\x1b&l2A\x1b"
       "E",
       78, true},
      {"a page size the printer has not", PrinterModel::laser, Paper::a4, "\x1b&l27A", 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(c.model, c.start + numberedLines(0, 300), 0, kDefaultSheetLimit, c.paper);
    // The lines of the first two sheets, top to bottom.
    std::map<double, std::string> sheets[2];
    for (const Placed& p : r.placed)
      if (p.page < 2) sheets[p.page][p.top] += p.byte;
    EXPECT_EQ(sheets[0].size(), static_cast<size_t>(c.firstSheet));
    ASSERT_FALSE(sheets[1].empty());
    EXPECT_EQ(sheets[1].begin()->second, "L" + std::to_string(c.firstSheet));
    ASSERT_EQ(r.reports.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_NE(r.reports[0].find("the stream asks for"), std::string::npos) << r.reports[0];
    }
  }
}

// The page size command puts out a page that has text, and the new page has
// its own logical page: on A4 it starts 71 dots in and is 2338 dots wide, so
// a line of 200 characters at 25 an inch loses its last six.
TEST(VirtualPrinterSheets, ThePageSizeCommandStartsAPageOfThatPaper) {
  const std::string line = "\x1b(s25H" + std::string(200, 'M') + "\r\n";
  const Rendered letter = render(PrinterModel::laser, line, 0, kDefaultSheetLimit, Paper::letter);
  const Rendered a4 = render(PrinterModel::laser, "X\r\n\x1b&l26A" + line, 0, kDefaultSheetLimit, Paper::a4);
  EXPECT_EQ(letter.placed.size(), 200u);
  EXPECT_DOUBLE_EQ(letter.placed[0].x, 75 * 72.0 / 300);
  ASSERT_EQ(a4.pages, 2);
  EXPECT_EQ(a4.placed[0].byte, 'X');
  EXPECT_EQ(a4.placed[0].page, 0);
  EXPECT_EQ(a4.placed.size(), 1u + 194);
  EXPECT_EQ(a4.placed[1].page, 1);
  EXPECT_DOUBLE_EQ(a4.placed[1].x, 71 * 72.0 / 300);
  EXPECT_DOUBLE_EQ(a4.placed[1].top, a4.placed[0].top);  // the first line of its page
}

// --- soft fonts that name their characters ----------------------------------------------

// A character of a font the print job makes for itself, at its code: a
// bitmap of width x height dots (a pattern of its own for each character)
// placed left, top from the reference point, advancing deltaX quarter dots.
struct NamedGlyph {
  char32_t ch;
  int code, width, height, left, top, deltaX;
  bool dot(int x, int y) const {
    // The 6x10 font's glyphs come doubled: 2 x 2 dots a pixel.
    const bool doubled = width == 12 && height == 20;
    const uint32_t px = doubled ? x / 2 : x, py = doubled ? y / 2 : y;
    return ((ch * 2654435761u) ^ (px * 40503u) ^ (py * 9973u * (px + 3))) % 5 < 2;
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> r(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (dot(x, y)) r[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    return r;
  }
};

// The glyphs such fonts hold: the 6x10 font's doubled (12 x 20 dots, the
// laser font's own cell), Unifont's narrow (8 x 16) and wide (16 x 16, two
// cells) ones, baselines 16 dots below the cell's top.
NamedGlyph sixByTen(char32_t ch, int code) { return {ch, code, 12, 20, 0, 16, 48}; }
NamedGlyph unifontNarrow(char32_t ch, int code) { return {ch, code, 8, 16, 2, 14, 48}; }
NamedGlyph unifontWide(char32_t ch, int code) { return {ch, code, 16, 16, 4, 14, 96}; }

// "Unicode:" and the character of each code from 33 to 255.
std::string unicodeComment(const std::vector<NamedGlyph>& glyphs) {
  std::string comment = "Unicode:";
  for (int code = 33; code <= 255; ++code) {
    auto it =
        std::find_if(glyphs.begin(), glyphs.end(), [code](const NamedGlyph& g) { return g.code == code; });
    char field[16];
    std::snprintf(field, sizeof field, " %04X", it == glyphs.end() ? 0u : static_cast<unsigned>(it->ch));
    comment += it == glyphs.end() ? " -" : field;
  }
  return comment;
}

// The download of such a font: a proportional 8-bit font of cells 24 x 20
// dots, its header followed by comment.
std::string namedFont(int id, const std::vector<NamedGlyph>& glyphs, const std::string& comment) {
  std::string h(64, '\0');
  h.replace(0, 2, be16(64));
  h[3] = 2;  // 8-bit font
  h.replace(6, 2, be16(16));
  h.replace(8, 2, be16(24));
  h.replace(10, 2, be16(20));
  h[13] = 1;                                  // proportional
  h.replace(14, 2, be16(1 * 32 + 'Q' - 64));  // 1Q: no standard symbol set
  h.replace(16, 2, be16(48));
  h.replace(18, 2, be16(80));
  h += comment;
  std::string font = "\x1b*c" + std::to_string(id) + "D\x1b)s" + std::to_string(h.size()) + "W" + h;
  for (const NamedGlyph& g : glyphs) {
    std::string c = character(g.code, g.rows(), g.left, g.top);
    c.replace(c.find("\x04\x00\x0e"s) + 14, 2, be16(g.deltaX));
    font += c;
  }
  return font;
}

// A laser page in the laser font (1333, 12 dots a character: c, a, f and
// blanks) and two fonts of the print job's kind, Latin, Greek, CJK and
// Hebrew (in the order the paper shows it, as the crunched file has it):
// "café Ωμέγα 中文 םולש".  The characters at codes from 33 to 255, at both
// ends of both ranges.
struct NamedFontPage {
  std::vector<NamedGlyph> first = {
      sixByTen(U'é', 33),       unifontNarrow(U'Ω', 34),  unifontNarrow(U'μ', 126), unifontNarrow(U'έ', 128),
      unifontNarrow(U'γ', 129), unifontNarrow(U'α', 200), unifontNarrow(U'ם', 201), unifontNarrow(U'ו', 254),
      unifontNarrow(U'ל', 255), unifontNarrow(U'ש', 64),
  };
  std::vector<NamedGlyph> second = {unifontWide(U'中', 40), unifontWide(U'文', 160)};
  // What is placed in turn: a byte of the laser font, or a glyph.
  std::vector<std::variant<char, NamedGlyph>> text;

  NamedFontPage() {
    auto put = [&](const std::vector<NamedGlyph>& font, std::u32string chars) {
      for (const char32_t ch : chars)
        text.push_back(
            *std::find_if(font.begin(), font.end(), [ch](const NamedGlyph& g) { return g.ch == ch; }));
    };
    text = {'c', 'a', 'f'};
    put(first, U"é");
    text.push_back(' ');
    put(first, U"Ωμέγα");
    text.push_back(' ');
    put(second, U"中文");
    text.push_back(' ');
    put(first, U"םולש");
  }

  // The blanks in the font of the character before them, as the print job
  // writes them (each font's pitch is a cell), or in the laser font.
  std::string stream(bool named, bool blanksInLaserFont = false) const {
    std::string s = fontHeader(1333, 12) + character('c', kGlyphA) + character('a', kGlyphB) +
                    character('f', kGlyphA) + namedFont(1334, first, named ? unicodeComment(first) : "") +
                    namedFont(1335, second, named ? unicodeComment(second) : "") + "\x1b(1333X\x1b&a0R";
    int font = 1333;
    for (const auto& item : text) {
      const bool inFirst = std::holds_alternative<NamedGlyph>(item) &&
                           std::any_of(first.begin(), first.end(), [&](const NamedGlyph& g) {
                             return g.ch == std::get<NamedGlyph>(item).ch;
                           });
      const bool blank = std::holds_alternative<char>(item) && std::get<char>(item) == ' ';
      const int want = blank && !blanksInLaserFont          ? font
                       : std::holds_alternative<char>(item) ? 1333
                       : inFirst                            ? 1334
                                                            : 1335;
      if (want != font) s += "\x1b(" + std::to_string(font = want) + "X";
      s += std::holds_alternative<char>(item) ? std::get<char>(item)
                                              : static_cast<char>(std::get<NamedGlyph>(item).code);
    }
    return s + "\x1b(1333X\x0c";
  }
};

// Each glyph's dots at its cell, whether or not the fonts name their
// characters and whichever font the blanks are in: the dots never depend
// on the names, and a blank in any font is a cell.
TEST(VirtualPrinterNamedFonts, EachGlyphsDotsAreAtItsCell) {
  const NamedFontPage page;
  TempDir dir;
  std::vector<std::string> sheets;
  for (const auto& [named, laserBlanks] : {std::pair{true, false}, {false, false}, {true, true}}) {
    SCOPED_TRACE(std::string(named ? "named" : "not named") + (laserBlanks ? ", laser font blanks" : ""));
    const std::string stream = page.stream(named, laserBlanks);
    const Rendered r = render(PrinterModel::laser, stream);
    EXPECT_TRUE(r.reports.empty()) << r.reports[0];
    const std::string path = dir.str() + "/" + std::to_string(sheets.size()) + ".png";
    ASSERT_EQ(renderToFile(PrinterModel::laser, stream, path), 1);
    Image sheet(path.substr(0, path.size() - 4) + "-1.png");
    ASSERT_TRUE(sheet.ok());
    // Row 0's baseline is 188 dots down; the text starts 75 dots in.
    constexpr int kBaseline = 188, kTop = kBaseline - 30, kBottom = kBaseline + 10, kLeft = 60, kRight = 400;
    std::vector<std::vector<bool>> expected(kBottom - kTop, std::vector<bool>(kRight - kLeft, false));
    int x = 75;
    for (const auto& item : page.text) {
      if (const char* b = std::get_if<char>(&item)) {
        if (*b != ' ') {
          const auto& rows = *b == 'a' ? kGlyphB : kGlyphA;
          for (int y = 0; y < 7; ++y)
            for (int dx = 0; dx < 6; ++dx)
              if (rows[static_cast<size_t>(y)][static_cast<size_t>(dx)] == '#')
                expected[kBaseline - 14 + y - kTop][x + 1 + dx - kLeft] = true;
        }
        x += 12;
        continue;
      }
      const NamedGlyph& g = std::get<NamedGlyph>(item);
      for (int y = 0; y < g.height; ++y)
        for (int dx = 0; dx < g.width; ++dx)
          if (g.dot(dx, y)) expected[kBaseline - g.top + y - kTop][x + g.left + dx - kLeft] = true;
      x += g.deltaX / 4;
    }
    EXPECT_EQ(x, 75 + 12 * 20) << "20 cells: 2 of them each CJK character's";
    int wrong = 0, inked = 0;
    for (int y = kTop; y < kBottom; ++y) {
      for (int px = kLeft; px < kRight; ++px) {
        const bool want = expected[y - kTop][px - kLeft];
        inked += want;
        wrong += sheet.ink(px, y) != want;
      }
    }
    EXPECT_GT(inked, 600);
    EXPECT_EQ(wrong, 0) << wrong << " dots differ from the glyphs' bitmaps";
    sheets.push_back(testing::readFile(path.substr(0, path.size() - 4) + "-1.png"));
  }
  EXPECT_EQ(sheets[0], sheets[1]) << "the same sheet with the names and without";
  EXPECT_EQ(sheets[0], sheets[2]) << "the same sheet with the blanks in the laser font";
}

// The PDF's text is the characters the fonts name, in the order placed;
// fonts that name none give their codes' code page 437 characters, as the
// laser font does.
TEST(VirtualPrinterNamedFonts, ThePdfTextIsTheCharactersTheFontsName) {
  const NamedFontPage page;
  TempDir dir;
  const std::string named = dir.str() + "/named.pdf", plain = dir.str() + "/plain.pdf";
  ASSERT_EQ(renderToFile(PrinterModel::laser, page.stream(true), named), 1);
  ASSERT_EQ(renderToFile(PrinterModel::laser, page.stream(false), plain), 1);
  const std::optional<std::string> text = pdfText(named, "-raw"), codes = pdfText(plain, "-raw");
  if (!text || !codes) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  // pdftotext reads the right-to-left run placed on the page back in its
  // reading order, between marks of embedding (U+202B, U+202C).
  EXPECT_EQ(*text, "café Ωμέγα 中文 \u202Bשלום\u202C\n\f");
  // é is code 33, "!"; Ωμέγα are codes 34 126 128 129 200.
  EXPECT_EQ(codes->rfind("caf! \"~Çü╚ ", 0), 0u) << *codes;
  EXPECT_EQ(codes->find("Ω"), std::string::npos);
}

// A comment is believed only whole and only for printable characters; one
// that does not hold is passed over without a word, and the font is drawn
// as ever.
TEST(VirtualPrinterNamedFonts, CommentsThatDoNotHoldAreIgnored) {
  const NamedFontPage page;
  const std::string good = unicodeComment(page.first);  // "Unicode: 00E9 03A9 ..."
  const auto withOmega = [&](const std::string& field) {
    std::string c = good;
    return c.replace(c.find(" 03A9"), 5, field);
  };
  struct Case {
    const char* name;
    std::string comment;
    bool holds;
  };
  const Case cases[] = {
      {"as the print job writes it", good, true},
      {"lower-case digits", withOmega(" 03a9"), true},
      {"six digits", withOmega(" 0003A9"), true},
      {"none", "", false},
      {"another comment", "Copyright 1990 nobody", false},
      {"the tag in lower case", "u" + good.substr(1), false},
      {"the tag alone", "Unicode:", false},
      {"a code short", good.substr(0, good.rfind(' ')), false},
      {"a code too many", good + " -", false},
      {"a blank after", good + " ", false},
      {"a line end after", good + "\r\n", false},
      {"a NUL after", good + '\0', false},
      {"two blanks between", withOmega("  03A9"), false},
      {"no blank between", withOmega("03A9"), false},
      {"a letter that is not hex", withOmega(" 03G9"), false},
      {"a sign", withOmega(" +3A9"), false},
      {"three digits", withOmega(" 3A9"), false},
      {"seven digits", withOmega(" 00003A9"), false},
      {"an empty field", withOmega(" "), false},
      {"beyond U+10FFFF", withOmega(" 110000"), false},
      {"FFFFFF", withOmega(" FFFFFF"), false},
      {"a surrogate", withOmega(" D800"), false},
      {"a C0 control", withOmega(" 001F"), false},
      {"DEL", withOmega(" 007F"), false},
      {"a C1 control", withOmega(" 0085"), false},
      {"a noncharacter", withOmega(" FFFE"), false},
      {"a noncharacter of plane 16", withOmega(" 10FFFF"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<const FontCharacters> table = parseFontCharacters(c.comment);
    EXPECT_EQ(table != nullptr, c.holds);
    if (table) {
      EXPECT_EQ((*table)[33], U'é');
      EXPECT_EQ((*table)[34], U'Ω');
      EXPECT_EQ((*table)[255], U'ל');
      EXPECT_EQ((*table)[35], 0u);
      EXPECT_EQ((*table)[32], 0u);
    }
    // The font it heads is the font as ever: its glyphs drawn, nothing told.
    const Rendered r =
        render(PrinterModel::laser, namedFont(1334, page.first, c.comment) + "\x1b(1334X!\"\xff\x0c");
    EXPECT_TRUE(r.reports.empty()) << r.reports[0];
    ASSERT_EQ(r.placed.size(), 3u);
    for (const Placed& p : r.placed) EXPECT_TRUE(p.soft);
  }
  // The comment follows the descriptor, however long the header says that
  // is; the printer's font memory keeps what it names.
  std::vector<std::string> reports;
  PclSoftFonts fonts([&](int, const std::string& m) { reports.push_back(m); });
  for (const size_t descriptor : {64, 80}) {
    std::string header(descriptor, '\0');
    header.replace(0, 2, be16(static_cast<int>(descriptor)));
    header.replace(10, 2, be16(20));
    header.replace(16, 2, be16(48));
    fonts.defineFont(7, header + good);
    ASSERT_NE(fonts.find(7), nullptr);
    ASSERT_NE(fonts.find(7)->font->characters, nullptr) << descriptor;
    EXPECT_EQ((*fonts.find(7)->font->characters)[34], U'Ω');
    fonts.defineFont(7, header + "\x01" + good);
    EXPECT_EQ(fonts.find(7)->font->characters, nullptr) << descriptor;
  }
  EXPECT_TRUE(reports.empty());
}

// A print job may download a font for every 222 characters of Unicode's
// first plane: all of them are kept and drawn, each with its own names;
// only a font beyond that is too many.
TEST(VirtualPrinterNamedFonts, AFontForEveryPartOfThePlaneIsKept) {
  constexpr int kFonts = 299;  // with the laser font, the 300 a printer keeps
  std::string stream, expected;
  for (int i = 0; i <= kFonts; ++i) {
    const NamedGlyph g = unifontWide(static_cast<char32_t>(0x4E00 + i), 33);
    stream += namedFont(1334 + i, {g}, unicodeComment({g})) + "\x1b(" + std::to_string(1334 + i) + "X!" +
              (i % 50 == 49 ? "\r\n" : "");
    platform::appendUtf8(expected, g.ch);
  }
  const Rendered r = render(PrinterModel::laser, fontHeader(1333) + stream + "\x0c");
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0], "font " + std::to_string(1334 + kFonts) + ": too many soft fonts; font ignored");
  ASSERT_EQ(r.placed.size(), kFonts + 1u);
  for (int i = 0; i < kFonts; ++i) EXPECT_TRUE(r.placed[static_cast<size_t>(i)].soft) << i;
  TempDir dir;
  ASSERT_EQ(renderToFile(PrinterModel::laser, fontHeader(1333) + stream + "\x0c", dir.str() + "/all.pdf"), 1);
  const std::optional<std::string> text = pdfText(dir.str() + "/all.pdf", "-raw");
  if (!text) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
  // The last one in the built-in face, as code page 437's "!".
  expected.resize(expected.size() - 3);
  std::string lines = text->substr(0, text->find('\f'));
  lines.erase(std::remove(lines.begin(), lines.end(), '\n'), lines.end());
  EXPECT_EQ(lines, expected + "!");
}

// --- bad input ------------------------------------------------------------------------

std::string randomBytes(size_t n, uint32_t seed, bool escapeHeavy) {
  std::mt19937 random(seed);
  const std::string alphabet = "\x1b\x1b\x1b()*&sclaWXDEFR0123456789+-.#\r\n\x0c\x0f";
  std::string s(n, '\0');
  for (char& c : s) {
    c = escapeHeavy && random() % 2 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
  }
  return s;
}

TEST(VirtualPrinterBadInput, RandomBytesInAnyPiecesNeverHurt) {
  for (const PrinterModel model :
       {PrinterModel::dotMatrix9Pin, PrinterModel::dotMatrix24Pin, PrinterModel::laser}) {
    for (const bool heavy : {false, true}) {
      const std::string stream = randomBytes(1 << 20, 7 + heavy, heavy);
      const Rendered whole = render(model, stream);
      const Rendered pieces = render(model, stream, 977);
      EXPECT_EQ(whole.pages, pieces.pages);
      EXPECT_EQ(whole.placed.size(), pieces.placed.size());
      EXPECT_LE(whole.reports.size(), 64u);
    }
  }
}

TEST(VirtualPrinterBadInput, ByteByByteIsTheSameAsAllAtOnce) {
  const std::string stream =
      fontHeader(3) + character('A', kGlyphA) + "\x1b(3X\x1b&l12D\x1b&a0RAxA\r\nA\x0c" + "\033E\x1b&k4Hzz";
  const Rendered whole = render(PrinterModel::laser, stream);
  const Rendered bytes = render(PrinterModel::laser, stream, 1);
  ASSERT_EQ(whole.placed.size(), bytes.placed.size());
  for (size_t i = 0; i < whole.placed.size(); ++i) {
    EXPECT_EQ(whole.placed[i].x, bytes.placed[i].x);
    EXPECT_EQ(whole.placed[i].baseline, bytes.placed[i].baseline);
    EXPECT_EQ(whole.placed[i].soft, bytes.placed[i].soft);
  }
  EXPECT_EQ(whole.pages, 2);
}

TEST(VirtualPrinterBadInput, TruncatedSequenceAtTheEnd) {
  const std::string laserTails[] = {
      "\x1b", "\x1b(", "\x1b(s", "\x1b(s12", "\x1b*c1333", "\x1b&l1", "\x1b(s40W\x04\x00"s};
  for (const std::string& tail : laserTails) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    const Rendered r = render(PrinterModel::laser, "text\r\n" + tail);
    EXPECT_EQ(r.line(0, std::round(187.5) * 72 / 300 - 0.77 * 50 * 72 / 300), "text");
    EXPECT_EQ(r.pages, 1);
  }
  const std::string dotTails[] = {"\x1b",       "\x1bS",      "\x1b*\x01\x10",
                                  "\033C\x00"s, "\x1b(U\x05", "\033D\x08\x10"};
  for (const std::string& tail : dotTails) {
    const Rendered r = render(PrinterModel::dotMatrix9Pin, "text\r\n" + tail);
    EXPECT_EQ(r.line(0, 12), "text");
    EXPECT_EQ(r.pages, 1);
  }
}

TEST(VirtualPrinterBadInput, FontDownloadsWhoseLengthsLie) {
  struct Case {
    const char* name;
    std::string stream;
    bool textSurvives;  // "ok" after the bad download is printed
  };
  std::string badDescriptorSize = fontHeader(5);
  badDescriptorSize.replace(badDescriptorSize.size() - 64, 2, be16(300));
  std::string zeroWidth = character('A', kGlyphA);
  zeroWidth.replace(zeroWidth.find("\x04\x00\x0e"s) + 10, 2, be16(0));
  const Case cases[] = {
      {"header shorter than a header", "\x1b*c5D\x1b)s20W" + std::string(20, '\x01'), true},
      {"header claims more than it has",
       "\x1b*c5D\x1b)s64W" + std::string(30, '\x01') + "\r\n" + std::string(40, ' '), true},
      {"descriptor size beyond the block", badDescriptorSize, true},
      {"character before any header", "\x1b*c5D" + character('A', kGlyphA), true},
      {"character of zero width, twice", fontHeader(5) + zeroWidth + zeroWidth, true},
      {"character claims more than it has", fontHeader(5) + "\x1b*c65E\x1b(s5000W\x04\x00\x0e\x01"s, false},
      {"block of four billion bytes", fontHeader(5) + "\x1b(s4000000000W" + std::string(1000, 'q'), false},
      {"continuation without a character", fontHeader(5) + "\x1b(s4W\x04\x01\xff\xff", true},
      {"raster shorter than the bitmap",
       fontHeader(5) + "\x1b*c65E\x1b(s18W\x04\x00\x0e\x01\x00\x00"s + be16(0) + be16(10) + be16(8) +
           be16(8) + be16(40) + "\xff\xff",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(PrinterModel::laser, c.stream + "\x1b(5Xok\x0c");
    EXPECT_EQ(r.reports.size(), 1u) << (r.reports.empty() ? "" : r.reports[0])
                                    << (r.reports.size() > 1 ? r.reports[1] : "");
    std::string text;
    for (const Placed& p : r.placed) text += p.byte;
    EXPECT_EQ(text.find("ok") != std::string::npos, c.textSurvives) << text;
  }
}

// A character descriptor that would put its bitmap far from its reference
// point, or move the next character backwards or off the page, is left out:
// the character is drawn in the built-in face, on the sheet, where the text
// goes on.
TEST(VirtualPrinterBadInput, SoftFontCharactersOutOfReachAreLeftOut) {
  struct Case {
    const char* name;
    size_t at;  // the descriptor field, from its first byte
    int value;
  };
  const Case cases[] = {
      {"left offset -20000 dots", 6, -20000}, {"left offset 400 dots", 6, 400},
      {"top offset 30000 dots", 8, 30000},    {"top offset -400 dots", 8, -400},
      {"width 2000 dots", 10, 2000},          {"height 2000 dots", 12, 2000},
      {"delta X backwards", 14, -400},        {"delta X of ten inches", 14, 12000},
  };
  // A proportional font: delta X is the advance.
  std::string header = fontHeader(4);
  header[header.size() - 64 + 13] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string odd = character('A', kGlyphA);
    odd.replace(odd.find("\x04\x00\x0e"s) + c.at, 2, be16(c.value & 0xFFFF));
    const Rendered r = render(PrinterModel::laser, header + character('B', kGlyphB) + odd +
                                                       "\x1b(4X\x1b&a0RBAB" + std::string(300, 'A') + "\x0c");
    EXPECT_EQ(r.reports.size(), 1u);
    EXPECT_NE(r.reports.empty() ? std::string::npos : r.reports[0].find("character 65"), std::string::npos);
    const Placed* a = find(r, 'A');
    EXPECT_TRUE(a && !a->soft);
    for (const Placed& p : r.placed) {
      EXPECT_GE(p.x, 0);
      EXPECT_LE(p.x, paperSize(Paper::letter).width);
      EXPECT_GE(p.soft ? p.baseline : p.top, 0);
      EXPECT_LE(p.soft ? p.baseline : p.top + p.height, paperSize(Paper::letter).height);
    }
    // B, the built-in A at the font's pitch, B.
    EXPECT_EQ(r.line(0, std::round(187.5) * 72 / 300), "BB");
    EXPECT_DOUBLE_EQ(r.placed[2].x - r.placed[0].x, 2 * 10 * 72.0 / 300);
  }
  // A header whose cell is 44 inches high (found by fuzzing: a character
  // the font lacks was drawn in that cell, thousands of points off the
  // sheet) gets the printer's own.
  std::string tall = fontHeader(4);
  tall.replace(tall.size() - 64 + 10, 2, be16(13364));
  const Rendered r = render(PrinterModel::laser, tall + "\x1b(4X\x1b&a0RA\x0c");
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_NE(r.reports[0].find("no usable cell size"), std::string::npos) << r.reports[0];
  ASSERT_EQ(r.placed.size(), 1u);
  EXPECT_DOUBLE_EQ(r.placed[0].height, kPclDefaultEm * 72 / 300);
  EXPECT_GE(r.placed[0].top, 0);
}

// A stream stops at the sheet limit: no sheet beyond it is started, with
// ink or without; a stream of exactly the limit is whole.
TEST(VirtualPrinterBadInput, StreamsStopAtTheSheetLimit) {
  std::string paperMoves, lineFeeds;
  for (int i = 0; i < 100; ++i) paperMoves += "\x1bJ\xff";
  struct Case {
    const char* name;
    PrinterModel model;
    std::string stream;
    int64_t pages;
    bool stopped;
  };
  const Case cases[] = {
      {"form feeds", PrinterModel::dotMatrix9Pin, std::string(10, '\x0c'), 3, true},
      {"exactly three sheets", PrinterModel::dotMatrix9Pin,
       "a\x0c"
       "b\x0c"
       "c\x0c",
       3, false},
      {"text on a fourth sheet", PrinterModel::dotMatrix9Pin,
       "a\x0c"
       "b\x0c"
       "c\x0c"
       "d",
       3, true},
      {"paper moves", PrinterModel::dotMatrix24Pin, paperMoves, 3, true},
      {"laser line feeds", PrinterModel::laser, "\x1b&l1D" + std::string(100, '\n'), 3, true},
      {"laser text", PrinterModel::laser, numberedLines(0, 500), 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(c.model, c.stream, 0, 3);
    EXPECT_EQ(r.pages, c.pages);
    EXPECT_EQ(r.stopped, c.stopped);
    EXPECT_EQ(find(r, 'd'), nullptr);
    for (const Placed& p : r.placed) EXPECT_LT(p.page, 3);
  }
  // Fed in pieces, the rest of the stream is passed over at once.
  const Rendered pieces = render(PrinterModel::laser, std::string(1 << 20, '\x0c'), 4096, 2);
  EXPECT_EQ(pieces.pages, 2);
  EXPECT_TRUE(pieces.stopped);
}

TEST(VirtualPrinterBadInput, TenMegabyteStreamsAreDrawnPageByPage) {
  std::string line = std::string(130, 'm') + "\r\n";
  std::string stream = "\x1bM\x0f\x1bS0\0331";
  while (stream.size() < 10u << 20) stream += line;
  const size_t lines = (stream.size() - 8) / line.size();
  const Rendered dot = render(PrinterModel::dotMatrix9Pin, stream, 1 << 16);
  // 7/72-inch lines of 9-point cells on 11-inch forms: 112 whole lines a
  // sheet (the one that would cross the perforation starts the next).
  EXPECT_NEAR(static_cast<double>(dot.pages), lines / 112.0, 1.0);
  const Rendered laser = render(PrinterModel::laser, "\x1b&l12D" + stream.substr(8), 1 << 16);
  EXPECT_NEAR(static_cast<double>(laser.pages), lines / 120.0, 1.0);
  // Text printed over itself for ever still makes pages of bounded size.
  std::string over;
  while (over.size() < 10u << 20) over += "overprint\r";
  const Rendered r = render(PrinterModel::laser, over, 1 << 16);
  EXPECT_GE(r.pages, 4);
  EXPECT_EQ(r.reports.size(), 1u);
}

// --- the cairo output -------------------------------------------------------------------

// Only the rows a sheet inked are made paper again for the next: every
// sheet must be exactly the sheet its page makes alone, whether the page
// before it inked more rows, fewer or others.
TEST(VirtualPrinterOutput, EveryPngSheetIsItsPageAlone) {
  const std::string pages[] = {
      std::string(60, '\n') + "low on the sheet\r\n",
      "high\r\n",
      "",
      "a\r\nb\r\n" + std::string(20, '\n') + "\033Ebold further down\r\n",
  };
  std::string stream;
  for (const std::string& page : pages) stream += page + "\x0c";
  TempDir dir;
  ASSERT_EQ(renderToFile(PrinterModel::dotMatrix9Pin, stream, dir.str() + "/all.png"), 4);
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const std::string alone = dir.str() + "/alone" + std::to_string(n) + ".png";
    ASSERT_EQ(renderToFile(PrinterModel::dotMatrix9Pin, pages[n] + "\x0c", alone), 1);
    Image together(dir.str() + "/all-" + std::to_string(n + 1) + ".png");
    Image single(dir.str() + "/alone" + std::to_string(n) + "-1.png");
    ASSERT_TRUE(together.ok() && single.ok());
    cairo_surface_flush(together.surface);
    cairo_surface_flush(single.surface);
    const int stride = cairo_image_surface_get_stride(single.surface);
    ASSERT_EQ(stride, cairo_image_surface_get_stride(together.surface));
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(together.surface),
                          cairo_image_surface_get_data(single.surface),
                          static_cast<size_t>(stride) * single.height()),
              0);
  }
}

// The sheets drawn in memory are the PNG files' pixels, sheet after sheet.
TEST(VirtualPrinterOutput, RasterSheetsAreThePngSheets) {
  const std::string laser =
      fontHeader(7) + character('A', kGlyphA) + "\x1b(7X\x1b&a0RAA A\r\nA\x0c\x1b(3XBC\x0c";
  const std::string dot =
      "\x1bM\x0fsmall\r\n\x1bS0up\x0c\x12\x1bPwide\r\n" + std::string(30, '\n') + "low\x0c";
  for (const auto& [model, stream] :
       {std::pair{PrinterModel::laser, laser}, {PrinterModel::dotMatrix9Pin, dot}}) {
    TempDir dir;
    ASSERT_EQ(renderToFile(model, stream, dir.str() + "/s.png", Paper::a4), 2);
    std::unique_ptr<CairoPageOutput> raster = CairoPageOutput::openRaster(paperSize(Paper::a4));
    EXPECT_EQ(raster->lastSheet().pixels, nullptr);
    int sheet = 0;
    struct EachSheet : PageCanvas {
      explicit EachSheet(CairoPageOutput& o, std::function<void()> f) : out(o), ended(std::move(f)) {}
      void drawText(const TextRun& run) override { out.drawText(run); }
      void endPage() override {
        out.endPage();
        ended();
      }
      CairoPageOutput& out;
      std::function<void()> ended;
    } canvas(*raster, [&] {
      ++sheet;
      const CairoPageOutput::Raster r = raster->lastSheet();
      Image png(dir.str() + "/s-" + std::to_string(sheet) + ".png");
      ASSERT_TRUE(png.ok());
      ASSERT_EQ(r.width, png.width());
      ASSERT_EQ(r.height, png.height());
      int inked = 0, differ = 0;
      for (int y = 0; y < r.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            cairo_image_surface_get_data(png.surface) + y * cairo_image_surface_get_stride(png.surface));
        for (int x = 0; x < r.width; ++x) {
          const int grey = r.pixels[y * r.stride + x];
          inked += grey < 128;
          differ += grey != static_cast<int>((row[x] >> 8) & 0xFF);
        }
      }
      EXPECT_GT(inked, 20) << "sheet " << sheet;
      EXPECT_EQ(differ, 0) << "sheet " << sheet;
    });
    VirtualPrinter printer(model, canvas, {}, Paper::a4);
    printer.feed(stream);
    printer.finish();
    EXPECT_EQ(sheet, 2);
  }
}

// Each sheet is a page of the paper's size: PDF pages in points, PNG
// sheets at 300 dots per inch.
TEST(VirtualPrinterOutput, SheetsAreOfThePaper) {
  struct Case {
    Paper paper;
    int pngWidth, pngHeight;
  };
  const Case cases[] = {{Paper::letter, 2550, 3300}, {Paper::a4, 2480, 3508}, {Paper::legal, 2550, 4200}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(paperName(c.paper));
    ASSERT_EQ(renderToFile(PrinterModel::laser, "H\x0cH", dir.str() + "/sheet.png", c.paper), 2);
    for (const char* name : {"/sheet-1.png", "/sheet-2.png"}) {
      Image page(dir.str() + name);
      ASSERT_TRUE(page.ok());
      EXPECT_EQ(page.width(), c.pngWidth);
      EXPECT_EQ(page.height(), c.pngHeight);
    }
    ASSERT_EQ(renderToFile(PrinterModel::dotMatrix9Pin, "H\x0cH", dir.str() + "/sheets.pdf", c.paper), 2);
    const std::vector<PaperSize> sizes = testing::pdfPageSizes(testing::readFile(dir.str() + "/sheets.pdf"));
    ASSERT_EQ(sizes.size(), 2u);
    for (const PaperSize& size : sizes) {
      EXPECT_NEAR(size.width, paperSize(c.paper).width, 1e-3);
      EXPECT_NEAR(size.height, paperSize(c.paper).height, 1e-3);
    }
  }
}

TEST(VirtualPrinterOutput, PngSheetsShowHalfHeightSuperscript) {
  TempDir dir;
  const std::string path = dir.str() + "/sheet.png";
  EXPECT_EQ(renderToFile(PrinterModel::dotMatrix9Pin, "HHHH\r\n\x1bS0HHHH\r\n\x0cH", path), 2);
  Image page(dir.str() + "/sheet-1.png");
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page.width(), 2550);
  EXPECT_EQ(page.height(), 3300);
  EXPECT_TRUE(Image(dir.str() + "/sheet-2.png").ok());
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/sheet-3.png"));
  const int x0 = static_cast<int>(18 * kPx), x1 = static_cast<int>(18 * kPx + 4 * 7.2 * kPx);
  const auto normal = page.inkRows(x0, x1, static_cast<int>(12 * kPx), static_cast<int>(24 * kPx));
  const auto super = page.inkRows(x0, x1, static_cast<int>(24 * kPx), static_cast<int>(36 * kPx));
  ASSERT_GE(normal.first, 0);
  ASSERT_GE(super.first, 0);
  const double ratio = (super.second - super.first + 1.0) / (normal.second - normal.first + 1.0);
  EXPECT_NEAR(ratio, 0.5, 0.08);
  EXPECT_NEAR(super.first - static_cast<int>(24 * kPx), normal.first - static_cast<int>(12 * kPx), 3);
}

// A dot-matrix character fills its cell as a printed one does, at every
// pitch: the built-in face is stretched to the cell, not drawn at its own
// narrower width.
TEST(VirtualPrinterOutput, PngCharactersFillTheirCellAtEveryPitch) {
  struct Case {
    const char* name;
    const char* select;
    double cpi;
  } cases[] = {
      {"pica", "", 10},
      {"elite", "\x1bM", 12},
      {"15 cpi", "\x1bg", 15},
      {"condensed", "\x0f", 120.0 / 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(
        renderToFile(PrinterModel::dotMatrix9Pin, std::string(c.select) + "M\x0c", dir.str() + "/m.png"), 1);
    Image page(dir.str() + "/m-1.png");
    ASSERT_TRUE(page.ok());
    const double cell = 72 / c.cpi * kPx;
    const int x0 = static_cast<int>(18 * kPx);
    const std::set<int> ink = page.inkColumns(x0 - 10, x0 + static_cast<int>(2 * cell),
                                              static_cast<int>(12 * kPx), static_cast<int>(24 * kPx));
    ASSERT_FALSE(ink.empty());
    const double width = *ink.rbegin() - *ink.begin() + 1;
    EXPECT_GE(width, 0.75 * cell) << "ink " << width << " of a cell of " << cell << " dots";
    EXPECT_GE(*ink.begin(), x0 - 1);
    EXPECT_LE(*ink.rbegin(), x0 + cell + 1) << "the character stays in its cell";
  }
}

TEST(VirtualPrinterOutput, PngDrawsTheSoftFontsOwnDots) {
  TempDir dir;
  const std::string stream = fontHeader(9) + character('A', kGlyphA, 2, 7) + "\x1b(9X\x1b&a0RA\x0c";
  ASSERT_EQ(renderToFile(PrinterModel::laser, stream, dir.str() + "/laser.png"), 1);
  Image page(dir.str() + "/laser-1.png");
  ASSERT_TRUE(page.ok());
  // The reference point: 1/4 inch in, the baseline of row 0 at 188 dots; the
  // bitmap 2 dots right of it and its top 7 dots above.
  const int left = 75 + 2, top = 188 - 7;
  for (int y = -2; y < 9; ++y) {
    for (int x = -2; x < 8; ++x) {
      const bool dot = y >= 0 && y < 7 && x >= 0 && x < 6 &&
                       kGlyphA[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
      EXPECT_EQ(page.ink(left + x, top + y), dot) << "dot " << x << "," << y;
    }
  }
}

TEST(VirtualPrinterOutput, OutputThatCannotBeWrittenIsAPrinterFailureAtTheFirstByte) {
  for (const char* name : {"/no/such/dir/out.pdf", "/no/such/dir/out.png"}) {
    std::string error;
    EXPECT_EQ(openPageOutput(name, error), nullptr);
    EXPECT_NE(error.find("/no/such/dir"), std::string::npos) << error;
    platform::PrinterDevice device([name](platform::PrinterWait&, std::string& e) {
      return openVirtualPrinterSink(
          name, [] { return PrinterModel::laser; }, {}, e);
    });
    EXPECT_THROW(device.printerWrite("x", true), platform::PrinterFailure);
  }
}

TEST(VirtualPrinterOutput, SinkFollowsThePrinterChosenDuringTheRun) {
  TempDir dir;
  const std::string path = dir.str() + "/run.pdf";
  PrinterModel model = PrinterModel::dotMatrix9Pin;
  {
    platform::PrinterDevice device([&](platform::PrinterWait&, std::string& e) {
      return openVirtualPrinterSink(
          path, [&model] { return model; }, {}, e);
    });
    device.printerWrite("dot matrix", true);
    model = PrinterModel::laser;
    device.printerWrite("\x1b&a0Rlaser\x0c", true);
    device.close();
  }
  EXPECT_EQ(pdfPageCount(testing::readFile(path)), 2);
}

// A run that puts no sheet out (the laser's font at start-up, its reset at
// the end) writes nothing: no empty page, and a PDF of an earlier run stays.
TEST(VirtualPrinterOutput, ASinkThatPrintedNoSheetWritesNothing) {
  TempDir dir;
  dir.write("kept.pdf", "an earlier run's sheets");
  for (const std::string name : {"new.pdf", "kept.pdf", "new.png"}) {
    platform::PrinterDevice device([&](platform::PrinterWait&, std::string& e) {
      return openVirtualPrinterSink(
          dir.str() + "/" + name, [] { return PrinterModel::laser; }, {}, e);
    });
    device.printerWrite("\x1b*c1333D\x1b(1333X", false);
    device.printerWrite("\033E", true);
    device.close();
  }
  EXPECT_EQ(testing::readFile(dir.str() + "/kept.pdf"), "an earlier run's sheets");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.str()), {}), 1) << "only kept.pdf";
}

TEST(VirtualPrinterOutput, RenderCommandErrors) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(
      renderPrinterStream(dir.str() + "/missing.prn", dir.str() + "/o.pdf", PrinterModel::laser, {}, error));
  EXPECT_EQ(error.rfind("cannot read " + dir.str() + "/missing.prn", 0), 0u) << error;
  EXPECT_FALSE(renderPrinterStream(dir.str(), dir.str() + "/o.pdf", PrinterModel::laser, {}, error));
  EXPECT_EQ(error.rfind("cannot read", 0), 0u) << error;
  const std::string stream = dir.write("s.prn", "hello\r\n");
  EXPECT_FALSE(renderPrinterStream(stream, "/no/such/dir/o.pdf", PrinterModel::laser, {}, error));
  EXPECT_EQ(error.rfind("cannot write", 0), 0u) << error;
  int64_t pages = 0;
  EXPECT_TRUE(
      renderPrinterStream(stream, dir.str() + "/o.pdf", PrinterModel::dotMatrix9Pin, {}, error, &pages));
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(pdfPageCount(testing::readFile(dir.str() + "/o.pdf")), 1);
}

// --render past the sheet limit: the sheets before it are written and the
// limit is told; the print job's sink fails its write.
TEST(VirtualPrinterOutput, RenderAndSinkStopAtTheSheetLimit) {
  TempDir dir;
  const std::string stream = dir.write("s.prn",
                                       "a\x0c"
                                       "b\x0c"
                                       "c\x0c"
                                       "d\x0c");
  for (const std::string name : {"o.pdf", "o.png", "o.ps", "o.svg"}) {
    SCOPED_TRACE(name);
    std::string error;
    int64_t pages = 0;
    EXPECT_FALSE(renderPrinterStream(stream, dir.str() + "/" + name, PrinterModel::dotMatrix9Pin, {}, error,
                                     &pages, 2));
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(error,
              stream + ": more than 2 sheets; stopped after the first 2 (--max-sheets raises the limit)");
  }
  EXPECT_EQ(pdfPageCount(testing::readFile(dir.str() + "/o.pdf")), 2);
  EXPECT_TRUE(std::filesystem::exists(dir.str() + "/o-2.png"));
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/o-3.png"));
  // PostScript holds its sheets as pages, as PDF does; an SVG document has
  // one page, so each sheet is a file of its own, as PNG's are.
  const std::string ps = testing::readFile(dir.str() + "/o.ps");
  EXPECT_EQ(ps.substr(0, 10), "%!PS-Adobe");
  EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
  for (const char* sheet : {"/o-1.svg", "/o-2.svg"}) {
    const std::string svg = testing::readFile(dir.str() + sheet);
    EXPECT_EQ(svg.substr(0, 5), "<?xml") << sheet;
    EXPECT_NE(svg.find("</svg>"), std::string::npos) << sheet;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/o-3.svg"));
  std::string error;
  EXPECT_TRUE(
      renderPrinterStream(stream, dir.str() + "/all.pdf", PrinterModel::dotMatrix9Pin, {}, error, nullptr, 4))
      << error;

  const std::string path = dir.str() + "/run.pdf";
  {
    platform::PrinterDevice device([&](platform::PrinterWait&, std::string& e) {
      return openVirtualPrinterSink(
          path, [] { return PrinterModel::laser; }, {}, e, 2);
    });
    device.printerWrite("one\x0ctwo\x0c", false);
    try {
      // Told at the next write or, at the latest, at the job's end.
      device.printerWrite("three\x0c", false);
      device.endJob();
      ADD_FAILURE() << "the third sheet was taken";
    } catch (const platform::PrinterFailure& failure) {
      EXPECT_STREQ(failure.what(), "the virtual printer: more than 2 sheets; stopped");
    }
  }
  EXPECT_EQ(pdfPageCount(testing::readFile(path)), 2);
}

// A stream that prints nothing makes no sheet: --render says so and writes
// nothing (an empty PDF or no PNG at all would pass for a rendering); form
// feeds alone are blank sheets.
TEST(VirtualPrinterOutput, RenderOfAStreamThatPrintsNothingIsAnError) {
  const std::pair<PrinterModel, std::string> streams[] = {
      {PrinterModel::laser, ""},
      {PrinterModel::dotMatrix9Pin, "\r\n\r\n"},
      {PrinterModel::dotMatrix9Pin, "\x1bM\x0f\x1bS0\0331\x1b@"s},
      {PrinterModel::laser, "\x1b&l12D\033E\x1b*c5D\r\n"},
  };
  for (const auto& [model, bytes] : streams) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    TempDir dir;
    const std::string stream = dir.write("s.prn", bytes);
    for (const std::string name : {"o.pdf", "o.png", "o.ps", "o.svg"}) {
      std::string error;
      int64_t pages = -1;
      EXPECT_FALSE(renderPrinterStream(stream, dir.str() + "/" + name, model, {}, error, &pages));
      EXPECT_EQ(pages, 0);
      EXPECT_EQ(error, stream + ": nothing in it is printed: no sheet was made, " + dir.str() + "/" + name +
                           " was not written");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.str()), {}), 1) << "only the stream";
  }
  TempDir dir;
  std::string error;
  const std::string blank = dir.write("ff.prn", "\x0c\x0c");
  EXPECT_TRUE(renderPrinterStream(blank, dir.str() + "/o.pdf", PrinterModel::laser, {}, error)) << error;
  EXPECT_EQ(pdfPageCount(testing::readFile(dir.str() + "/o.pdf")), 2);
}

TEST(VirtualPrinterOutput, TargetsAndPrinterNumbers) {
  EXPECT_TRUE(isVirtualPrinterTarget("out.pdf"));
  EXPECT_TRUE(isVirtualPrinterTarget("/tmp/Sheets.PNG"));
  EXPECT_FALSE(isVirtualPrinterTarget("|lp out.pdf"));
  EXPECT_FALSE(isVirtualPrinterTarget(".pdf"));
  EXPECT_FALSE(isVirtualPrinterTarget("tersefile.prn"));
  EXPECT_TRUE(isVirtualPrinterTarget("out.ps"));
  EXPECT_TRUE(isVirtualPrinterTarget("/tmp/Sheets.SVG"));
  EXPECT_FALSE(isVirtualPrinterTarget("out.txt"));
  EXPECT_FALSE(isVirtualPrinterTarget("out.eps"));
  EXPECT_EQ(printerModelForNumber("3"), PrinterModel::dotMatrix24Pin);
  EXPECT_EQ(printerModelForNumber("4"), PrinterModel::laser);
  EXPECT_EQ(printerModelForNumber("5"), PrinterModel::dotMatrix9Pin);
  EXPECT_EQ(printerModelForNumber("6"), std::nullopt);
  EXPECT_EQ(printerModelForNumber(""), std::nullopt);
}

// --- checkpoints: a stream's pages drawn from partway through ---------------------

// What a canvas was given for each page: each inked character as its
// position and, for a soft font, the dots of its glyph.
struct PageRecord {
  std::vector<std::string> pages{""};
  void add(const TextRun& run) {
    std::ostringstream out;
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      if (run.bytes[i] == ' ') continue;
      out << run.bytes[i] << '@' << run.xs[i] << ',' << run.top << ',' << run.height << ',' << run.baseline;
      if (run.font) {
        const SoftGlyph* g = run.font->glyphs[static_cast<uint8_t>(run.bytes[i])].get();
        if (g)
          out << ':' << std::string(g->rows.begin(), g->rows.end()).size() << '#'
              << std::hash<std::string>()(std::string(g->rows.begin(), g->rows.end()));
      }
      out << ' ';
    }
    pages.back() += out.str();
  }
};
struct PageRecordingCanvas : PageCanvas {
  void drawText(const TextRun& run) override { record.add(run); }
  void endPage() override { record.pages.emplace_back(); }
  PageRecord record;
};

// The streams the checkpoints are tried on: the dot-matrix codes of the
// print job with lines running over the forms, and the laser's fonts
// downloaded at the start, changed later, with a page size command.
std::vector<std::pair<PrinterModel, std::string>> checkpointStreams() {
  std::string dot = "\x1bM\x0f\x1bS0\0331";
  for (int i = 0; i < 300; ++i) {
    dot += "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 90), 'x') + "\r\n";
    if (i % 97 == 0) dot += "\x0c\x1bP\x12\x1bT\0332";
    if (i % 131 == 0)
      dot +=
          "\x1bM\x0f\x1bS1\x1b"
          "A\x05";
  }
  std::string laser = fontHeader(7) + character('A', kGlyphA) + character('B', kGlyphB) + "\x1b(7X\x1b&a0R";
  for (int i = 0; i < 400; ++i) {
    laser += (i % 3 ? "ABBA " : "BAAB? ") + std::to_string(i) + "\r\n";
    if (i == 150) laser += "\x1b*c7d66E" + character('B', kGlyphA);  // B now has A's dots
    if (i == 250) laser += "\x1b&l3A\x1b(7X";
  }
  return {
      {PrinterModel::dotMatrix9Pin, dot}, {PrinterModel::dotMatrix24Pin, dot}, {PrinterModel::laser, laser}};
}

TEST(VirtualPrinterCheckpoints, APrinterGoesOnFromAnyCheckpointAsTheWholeStreamWould) {
  for (const auto& [model, stream] : checkpointStreams()) {
    SCOPED_TRACE(static_cast<int>(model));
    PageRecordingCanvas whole;
    VirtualPrinter printer(model, whole);
    // A checkpoint before every piece of the stream.
    struct Taken {
      size_t offset;
      PrinterCheckpoint checkpoint;
    };
    std::vector<Taken> taken;
    constexpr size_t kPiece = 701;
    for (size_t at = 0; at < stream.size(); at += kPiece) {
      taken.push_back({at, printer.checkpoint()});
      printer.feed(std::string_view(stream).substr(at, kPiece));
    }
    printer.finish();
    ASSERT_GE(printer.pages(), 4);
    for (const Taken& t : taken) {
      PageRecordingCanvas rest;
      VirtualPrinter goesOn(t.checkpoint, rest);
      goesOn.feed(std::string_view(stream).substr(t.offset));
      goesOn.finish();
      EXPECT_EQ(goesOn.pages(), printer.pages());
      ASSERT_EQ(static_cast<int64_t>(rest.record.pages.size()), printer.pages() - t.checkpoint.pages() + 1);
      // The page in progress at the checkpoint is whole when it had no ink
      // yet; every page after it is.
      for (size_t i = t.checkpoint.pageInked() ? 1 : 0; i < rest.record.pages.size(); ++i)
        EXPECT_EQ(rest.record.pages[i], whole.record.pages[static_cast<size_t>(t.checkpoint.pages()) + i])
            << "page " << t.checkpoint.pages() + static_cast<int64_t>(i) + 1 << " from offset " << t.offset;
    }
  }
}

TEST(VirtualPrinterCheckpoints, ACheckpointKeepsTheFontsAsTheyWere) {
  // The printer changes B's dots after the checkpoint; a printer that goes
  // on from it, on a stream that does not, still draws the old B.
  const std::string start = fontHeader(7) + character('A', kGlyphA) + character('B', kGlyphB) + "\x1b(7X";
  PageRecordingCanvas canvas;
  VirtualPrinter printer(PrinterModel::laser, canvas);
  printer.feed(start);
  PrinterCheckpoint checkpoint = printer.checkpoint();
  printer.feed("\x1b*c7d66E" + character('B', kGlyphA) + "B\x0c");
  const auto drawnB = [&](const PrinterCheckpoint& from, const std::string& rest) {
    PageRecordingCanvas c;
    VirtualPrinter p(from, c);
    p.feed(rest);
    p.finish();
    return c.record.pages[0];
  };
  PageRecordingCanvas fresh;
  VirtualPrinter original(PrinterModel::laser, fresh);
  original.feed(start + "B");
  original.finish();
  EXPECT_EQ(drawnB(checkpoint, "B"), fresh.record.pages[0]);
  EXPECT_NE(drawnB(checkpoint, "B"), canvas.record.pages[0]);
  // Two printers from one checkpoint draw alike.
  EXPECT_EQ(drawnB(checkpoint, "AB\r\nBA"), drawnB(checkpoint, "AB\r\nBA"));
}

TEST(VirtualPrinterCheckpoints, CountingPagesOnlyEndsThemWhereDrawingDoes) {
  auto streams = checkpointStreams();
  const size_t ours = streams.size();
  for (const PrinterModel model : {PrinterModel::dotMatrix9Pin, PrinterModel::laser})
    streams.emplace_back(model, randomBytes(1 << 18, 11, true));
  for (size_t n = 0; n < streams.size(); ++n) {
    const auto& [model, stream] = streams[n];
    struct PageEnds : PageCanvas {
      void drawText(const TextRun&) override { ++runs; }
      void endPage() override { ends.push_back(runs); }
      int runs = 0;
      std::vector<int> ends;
    };
    PageEnds drawn, counted;
    VirtualPrinter drawing(model, drawn), counting(model, counted);
    counting.countPagesOnly(true);
    for (size_t at = 0; at < stream.size(); at += 4096) {
      drawing.feed(std::string_view(stream).substr(at, 4096));
      counting.feed(std::string_view(stream).substr(at, 4096));
    }
    drawing.finish();
    counting.finish();
    EXPECT_EQ(counting.pages(), drawing.pages());
    EXPECT_EQ(counted.runs, 0);
    EXPECT_EQ(counted.ends.size(), drawn.ends.size());
    // A printer that goes on from a counting one draws (where the stream
    // left it ready to print).
    if (n >= ours) continue;
    PageRecordingCanvas after;
    VirtualPrinter goesOn(counting.checkpoint(), after);
    goesOn.feed("AB\r\n");
    goesOn.finish();
    EXPECT_FALSE(after.record.pages[0].empty());
  }
}

}  // namespace
}  // namespace tf
