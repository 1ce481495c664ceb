#include "virtual_printer/virtual_printer.h"

#include <gtest/gtest.h>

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

#include "platform/printer_device.h"
#include "tests/support/test_app.h"
#include "virtual_printer/cairo_page_output.h"
#include "virtual_printer/pcl_soft_font.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/render_printer_stream.h"
#include "virtual_printer/testing/recording_canvas.h"
#include "virtual_printer/testing/rendered_files.h"
#include "virtual_printer/virtual_printer_sink.h"

namespace tf {
namespace {

using namespace std::string_literals;
using testing::find;
using testing::Image;
using testing::kPx;
using testing::pdfPageCount;
using testing::Placed;
using testing::render;
using testing::Rendered;
using testing::renderToFile;
using testing::TempDir;

// --- PCL soft fonts built in the tests ------------------------------------------

std::string be16(int v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

// A fixed-pitch bitmap font header: cell 10 x 20 dots, baseline 16, pitch in
// dots.
std::string fontHeader(int id, int pitchDots = 10) {
  std::string h(64, '\0');
  h.replace(0, 2, be16(64));
  h[2] = 0;  // bitmap
  h[3] = 2;  // 8-bit font
  h.replace(6, 2, be16(16));
  h.replace(8, 2, be16(10));
  h.replace(10, 2, be16(20));
  h[13] = 0;                    // fixed pitch
  h.replace(14, 2, be16(341));  // 10U
  h.replace(16, 2, be16(pitchDots * 4));
  h.replace(18, 2, be16(80));
  return "\x1b*c" + std::to_string(id) + "D\x1b)s64W" + h;
}

// A character of rows (one string of '#' and '.' per row), its top-left
// corner at left, top from the reference point.
std::string character(int code, const std::vector<std::string>& rows, int left = 1, int top = 14) {
  const int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
  std::string d =
      "\x04\x00\x0e\x01\x00\x00"s + be16(left) + be16(top) + be16(width) + be16(height) + be16(40);
  for (const std::string& row : rows) {
    std::string bytes((width + 7) / 8, '\0');
    for (int x = 0; x < width; ++x) {
      if (row[static_cast<size_t>(x)] == '#')
        bytes[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    d += bytes;
  }
  return "\x1b*c" + std::to_string(code) + "E\x1b(s" + std::to_string(d.size()) + "W" + d;
}

const std::vector<std::string> kGlyphA = {
    "..##..", ".#..#.", "#....#", "######", "#....#", "#....#", "##..##",
};
const std::vector<std::string> kGlyphB = {
    "#####.", "#....#", "#####.", "#....#", "#....#", "#####.", "......",
};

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
std::optional<std::string> pdfText(const std::string& pdf) {
  if (std::system("command -v pdftotext > /dev/null") != 0) return std::nullopt;
  std::FILE* p = ::popen(("pdftotext -layout '" + pdf + "' - 2> /dev/null").c_str(), "r");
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
  };
  const Case cases[] = {
      {"1/6-inch lines over a form", PrinterModel::dotMatrix9Pin, numberedLines(0, 150), 150},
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
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(c.model, c.stream);
    EXPECT_TRUE(r.reports.empty());
    // The characters of each line: one page, one height.
    std::map<std::pair<int64_t, double>, std::string> lines;
    for (const Placed& p : r.placed) {
      lines[{p.page, p.soft ? p.baseline : p.top}] += p.byte;
      // The cell: the soft font's is 16 dots above the baseline and 4 below.
      const double top = p.soft ? p.baseline - 16 * 72.0 / 300 : p.top;
      const double bottom = p.soft ? p.baseline + 4 * 72.0 / 300 : p.top + p.height;
      EXPECT_GE(top, 0) << p.byte << " on sheet " << p.page;
      EXPECT_LE(bottom, kPageHeight + 1e-9) << p.byte << " on sheet " << p.page;
    }
    std::multiset<std::string> found;
    for (const auto& [where, text] : lines) found.insert(text);
    std::multiset<std::string> expected;
    for (int i = 0; i < c.lines; ++i) expected.insert("L" + std::to_string(i));
    EXPECT_EQ(found, expected);
    EXPECT_GE(r.pages, 2);
    // The PDF: every line's text is on a page.
    const std::string pdf = dir.str() + "/sheets.pdf";
    ASSERT_EQ(renderToFile(c.model, c.stream, pdf), r.pages);
    const std::optional<std::string> text = pdfText(pdf);
    if (!text) continue;  // poppler-utils is not installed
    std::multiset<std::string> inPdf;
    std::istringstream words(*text);
    for (std::string word; words >> word;) inPdf.insert(word);
    EXPECT_EQ(inPdf, expected);
  }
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
      EXPECT_LE(p.x, kPageWidth);
      EXPECT_GE(p.soft ? p.baseline : p.top, 0);
      EXPECT_LE(p.soft ? p.baseline : p.top + p.height, kPageHeight);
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
    EXPECT_EQ(CairoPageOutput::open(name, error), nullptr);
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
      device.printerWrite("three\x0c", false);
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

}  // namespace
}  // namespace tf
