/*
 * Runs the report on a test terminal and checks what it leaves behind: characters, colours,
 * cleared counters and unread keys. The tests share one order: start the app with known colours,
 * set the columns flag and the counters, queue the input, then call the report. The input goes in
 * first because the call itself waits for it at the OK box.
 */
#include "crunch/crunch_report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TestApp;

// Two different colours, neither of them 15, so that swapped colours or a missing figure colour
// show up in the attributes.
constexpr int kFore = 14, kBack = 1;
const uint8_t kNormal = TestApp::colors(kFore, kBack);
const uint8_t kFigure = TestApp::colors(15, kFore);

void prepare(TestApp& t) {
  t.startLikeProgram();
  // Set after the start, so these replace whatever colours the start left there.
  t.settings.saved.colors.foreColor = kFore;
  t.settings.saved.colors.backColor = kBack;
  t.terminal.setIdleLimit(5);
}

void setStats(TestApp& t, int64_t lines, int64_t leftPage, int64_t wraps = 0, int64_t blanks = 0) {
  t.settings.run.crunchStats.linesRead = lines;
  t.settings.run.crunchStats.leftPageNumber = leftPage;
  t.settings.run.crunchStats.rightPageNumber = leftPage;
  t.settings.run.crunchStats.wrapCount = wraps;
  t.settings.run.crunchStats.blanksRemoved = blanks;
}

TEST(CrunchReport, DrawsTheFrameFiguresAndOkBoxOverTheScreen) {
  TestApp t;
  prepare(t);
  // Whatever the screen showed stays outside rows 8-22 and is covered inside.
  for (int row : {7, 10, 22, 23}) {
    t.console.locate(row, 1);
    t.console.printText(std::string(80, 'x'));
  }
  t.settings.saved.columnsFlag = kTwoColumns;
  setStats(t, 1001, 21);  // a 1,000-line document crunched in two columns
  t.terminal.pressEnter();
  showCrunchReport(t.app);

  const char* expected[] = {
      "╓──────────────────────────────────────────────────────────────────────────────╖",
      "║                            Document Crunch Report                            ║",
      "║                                                                              ║",
      "║                                                                              ║",
      "║                     Original file lines: 1001                                ║",
      "║                     Original file pages: 16                                  ║",
      "║                         Tersefile lines: 1050                                ║",
      "║                         Tersefile pages: 6                                   ║",
      "║                         Number of wraps: 0                                   ║",
      "║                         Blank lines out: 0                                   ║",
      "║                             Pages saved: 10              ╔════╗              ║",
      "║                                                          ║ OK ║              ║",
      "║                       NOTE: All figures approximate.     ╚════╝              ║",
      "║                                                                              ║",
      "╙──────────────────────────────────────────────────────────────────────────────╜",
  };
  // Rows 18 to 20 also fix the place of the OK box, columns 60 to 65.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(t.row(8 + i), expected[i]) << "row " << 8 + i;
  EXPECT_EQ(t.row(7), std::string(80, 'x'));
  EXPECT_EQ(t.row(23), std::string(80, 'x'));

  // The frame in normal colours, each figure in its number form bright white
  // on the foreground colour, the OK label inverse.
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(t.attr(8, col), kNormal) << col;
    EXPECT_EQ(t.attr(22, col), kNormal) << col;
  }
  // The width counts the blank or minus in front and the blank behind: 1001 takes 6 cells, columns
  // 43 to 48, and column 49 must be in the frame's colours again.
  const struct {
    int row;
    int width;
  } figures[] = {{12, 6}, {13, 4}, {14, 6}, {15, 3}, {16, 3}, {17, 3}, {18, 4}};
  for (const auto& f : figures) {
    EXPECT_EQ(t.attr(f.row, 42), kNormal) << f.row;
    for (int col = 43; col < 43 + f.width; ++col)
      EXPECT_EQ(t.attr(f.row, col), kFigure) << f.row << "," << col;
    EXPECT_EQ(t.attr(f.row, 43 + f.width), kNormal) << f.row;
  }
  EXPECT_EQ(t.attr(19, 62), TestApp::colors(kBack, kFore));
  EXPECT_EQ(t.console.attribute(), kNormal);
}

// With a known columns flag the expected values fit this arithmetic: lines / 66 without the
// remainder, plus 1, for the original pages (1001 gives 16, 132 gives 3); 50 lines to a mini-page
// (21 give 1050); 4 mini-pages to a page in two columns or 2 in one, rounded up (21 give 6). Pages
// saved is the difference, 16 - 6 = 10, and may be negative.
TEST(CrunchReport, FiguresInNumberForm) {
  struct Case {
    const char* name;
    // 64 bits, as the largest case has 10000000000 lines, too many for 32.
    int64_t lines, leftPage, wraps, blanks;
    const char* columnsFlag;
    const char* figures[7];  // rows 12 to 18; "" for a row left empty
  } cases[] = {
      {"1,000 lines in two columns",
       1001,
       21,
       0,
       0,
       kTwoColumns,
       {" 1001 ", " 16 ", " 1050 ", " 6 ", " 0 ", " 0 ", " 10 "}},
      {"ten lines in one column",
       11,
       1,
       0,
       0,
       kOneColumn,
       {" 11 ", " 1 ", " 50 ", " 1 ", " 0 ", " 0 ", " 0 "}},
      {"more mini-pages than pages",
       60,
       4,
       0,
       0,
       kOneColumn,
       {" 60 ", " 1 ", " 200 ", " 2 ", " 0 ", " 0 ", "-1 "}},
      {"wraps and blank lines",
       132,
       3,
       17,
       5,
       kTwoColumns,
       {" 132 ", " 3 ", " 150 ", " 1 ", " 17 ", " 5 ", " 2 "}},
      {"an unknown columns flag", 200, 8, 0, 0, "", {" 200 ", " 4 ", " 400 ", "", " 0 ", " 0 ", " 1 "}},
      {"beyond 16 bits",
       10000000000,
       123456789,
       0,
       0,
       kTwoColumns,
       {" 10000000000 ", " 151515152 ", " 6172839450 ", " 30864198 ", " 0 ", " 0 ", " 120650954 "}},
  };
  for (const auto& c : cases) {
    TestApp t;
    prepare(t);
    t.settings.saved.columnsFlag = c.columnsFlag;
    setStats(t, c.lines, c.leftPage, c.wraps, c.blanks);
    t.terminal.pressEnter();
    showCrunchReport(t.app);
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 7; ++i) {
      const int row = 12 + i;
      const std::string figure = c.figures[i];
      // An empty string stands for a figure that is not printed: the frame's blanks and colours
      // must still be there.
      if (figure.empty()) {
        EXPECT_EQ(t.text(row, 43, 58), std::string(16, ' ')) << "row " << row;
        EXPECT_EQ(t.attr(row, 43), kNormal) << "row " << row;
        continue;
      }
      // The first column after the figure: " 16 " fills columns 43 to 46, so end is 47. A number
      // longer than expected would carry its colour into that column and fail there.
      const int end = 43 + static_cast<int>(figure.size());
      EXPECT_EQ(t.text(row, 43, end - 1), figure) << "row " << row;
      EXPECT_EQ(t.attr(row, end - 1), kFigure) << "row " << row;
      EXPECT_EQ(t.attr(row, end), kNormal) << "row " << row;
    }
  }
}

TEST(CrunchReport, ClearsTheCountersOfTheCrunch) {
  TestApp t;
  prepare(t);
  t.settings.saved.columnsFlag = kTwoColumns;
  // All five counters start above zero, so the zeros below can only come from the report.
  setStats(t, 1001, 21, 4, 9);
  t.terminal.pressEnter();
  showCrunchReport(t.app);
  const CrunchStats& s = t.settings.run.crunchStats;
  EXPECT_EQ(s.linesRead, 0);
  EXPECT_EQ(s.leftPageNumber, 0);
  EXPECT_EQ(s.rightPageNumber, 0);
  EXPECT_EQ(s.wrapCount, 0);
  EXPECT_EQ(s.blanksRemoved, 0);
}

TEST(CrunchReport, WaitsForAKeyOrAClickOnOk) {
  // The label's cells are row 19, columns 61 to 64; the cases take both ends of it, the border
  // cells around it and one cell among the figures.
  struct Case {
    int row, col;
    bool ends;
  } clicks[] = {{19, 61, true},  {19, 64, true},  {19, 60, false}, {19, 65, false},
                {18, 62, false}, {20, 62, false}, {18, 43, false}};
  for (const auto& c : clicks) {
    TestApp t;
    prepare(t);
    t.settings.saved.columnsFlag = kOneColumn;
    setStats(t, 11, 1);
    t.terminal.click(c.row, c.col);
    // The z tells what closed the box: after a click that counts it is still unread and readKey
    // returns it, while after an ignored click the box has used it up.
    t.terminal.typeText("z");
    showCrunchReport(t.app);
    EXPECT_EQ(t.console.readKey() == "z", c.ends) << c.row << "," << c.col;
    EXPECT_EQ(t.settings.dialog.okRow, 18);
    EXPECT_EQ(t.settings.dialog.okCol, 60);
    EXPECT_FALSE(t.console.pointerShown());
  }
}

}  // namespace
}  // namespace tf
