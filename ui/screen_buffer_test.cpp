/*
 * Checks the screen's cells through the console of a test application: when rows wrap and scroll,
 * how colours pack into an attribute, and how UTF-8 text falls into cells. The tests write at a
 * known place, then compare cells, row texts or the cursor; the wide character tests also look at
 * the cells next to the ones written.
 */
#include "ui/screen_buffer.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "tests/support/test_app.h"
#include "ui/console.h"

namespace tf {
namespace {

using platform::Cell;
using platform::kRightHalf;
using testing::TestApp;

Cell cellOf(const TestApp& t, int row, int col) {
  // Rows and columns count from 1 and the frame's cells from 0, so row 1, column 1 is index 0.
  return t.console.frame()[static_cast<size_t>((row - 1) * Console::kCols + col - 1)];
}

TEST(ScreenBuffer, PrintTextWrapsAtColumn80WithoutScrollingUntilTheNextCharacter) {
  TestApp t;
  t.console.locate(25, 1);
  t.console.printText(std::string(80, 'x'));
  // The cursor now waits in column 81 and nothing has scrolled, which the blank in row 24
  // confirms.
  EXPECT_EQ(t.row(25), std::string(80, 'x'));
  EXPECT_EQ(t.console.cellChar(24, 1), ' ');
  t.console.printText("y");  // wraps: the screen scrolls one row
  EXPECT_EQ(t.row(24), std::string(80, 'x'));
  EXPECT_EQ(t.console.cellChar(25, 1), 'y');
}

TEST(ScreenBuffer, PrintLineAfterAFullRowAdvancesOneRow) {
  TestApp t;
  t.console.locate(3, 1);
  t.console.printLine(std::string(80, 'a'));
  // The line's own break uses up the pending wrap. Had the 80th character wrapped at once, the
  // cursor would be on row 5.
  EXPECT_EQ(t.console.cursorRow(), 4);
  EXPECT_EQ(t.console.cursorCol(), 1);
}

TEST(ScreenBuffer, AttributeHoldsBlinkBackgroundAndForeground) {
  TestApp t;
  t.console.setColor(15, 1);
  t.console.printText("a");
  t.console.setColor(20, 9);  // 16-31 blink; backgrounds 8-15 show as 0-7
  t.console.printText("b");
  EXPECT_EQ(t.console.cellAttribute(1, 1), 0x1F);
  // Colour 20 is blink with foreground 4, and background 9 shows as 1: 0x94 in all.
  EXPECT_EQ(t.console.cellAttribute(1, 2), 0x80 | 0x10 | 4);
}

TEST(ScreenBuffer, TextWindowScrollsOnlyItsRows) {
  TestApp t;
  t.console.locate(25, 1);
  t.console.printText("status");
  t.console.setTextWindow(6, 23);
  // Setting the window moved the cursor to row 6; from row 23, its bottom, the line's break
  // scrolls.
  t.console.locate(23, 1);
  t.console.printLine("last");
  // The text moved up one row with the window, while row 25 lies below it and stays.
  EXPECT_EQ(t.text(22, 1, 4), "last");
  EXPECT_EQ(t.text(25, 1, 6), "status");
}

TEST(ScreenBuffer, Utf8TextTakesTheCellsItsCharactersTake) {
  // Each text is written at row 1, column 1 in colour 0x1E; the cells are
  // what follows it, then a blank.
  const uint8_t a = 0x1E;
  struct Case {
    const char* what;
    std::string text;
    std::vector<Cell> cells;
  } cases[] = {
      {"characters of the code page are their bytes, as printText writes them",
       "caf\u00e9 \u03a9\u2591",
       {{'c', a}, {'a', a}, {'f', a}, {0x82, a}, {' ', a}, {0xEA, a}, {0xB0, a}}},
      {"others are cells of their own; the byte is what the code page has in their place",
       "\u03b2\u0416\u05d0",
       {{0xE1, a, U'\u03b2'}, {'?', a, U'\u0416'}, {'?', a, U'\u05d0'}}},
      {"a wide character takes two cells",
       "\u4e2d\uac00x",
       {{'?', a, U'\u4e2d'}, {' ', a, kRightHalf}, {'?', a, U'\uac00'}, {' ', a, kRightHalf}, {'x', a}}},
      {"combining marks stand on the character before them, up to two",
       "q\u0303\u05e9\u05b8\u05c1\u0591\u4e2d\u0301",
       {{'q', a, 0, {U'\u0303', 0}},
        {'?', a, U'\u05e9', {U'\u05b8', U'\u05c1'}},
        {'?', a, U'\u4e2d', {U'\u0301', 0}},
        {' ', a, kRightHalf}}},
      {"a mark at the start of the text stands on a blank",
       "\u0301\u0302",
       {{' ', a, 0, {U'\u0301', U'\u0302'}}}},
      {"controls: C0 as their code page glyphs, C1 as ?, formatting characters left out",
       "\x1b[2J\u009b\u202e\u200bz",
       {{0x1B, a}, {'[', a}, {'2', a}, {'J', a}, {'?', a}, {'z', a}}},
      {"bytes that are not UTF-8 are their code page characters",
       "\x81\xe4\xb8",
       {{0x81, a}, {0xE4, a}, {0xB8, a}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh screen for each case, so the cells not written still have the starting attribute 7.
    TestApp t;
    t.console.setColor(14, 1);
    t.console.printUtf8(c.text);
    std::vector<Cell> cells = c.cells;
    // This cell must be untouched: a blank of attribute 7, not of the 0x1E set above, shows that
    // nothing was written past the expected cells.
    cells.push_back({' ', 7});
    for (size_t i = 0; i < cells.size(); ++i)
      EXPECT_TRUE(cellOf(t, 1, static_cast<int>(i) + 1) == cells[i]) << i;
    // Marks and formatting characters must not move the cursor: the case with four cells and five
    // marks ends in column 5.
    EXPECT_EQ(t.console.cursorCol(), static_cast<int>(c.cells.size()) + 1);
  }
}

TEST(ScreenBuffer, AWideCharacterNeverSplitsAcrossRows) {
  TestApp t;
  t.console.locate(24, 78);
  t.console.printUtf8("a\u4e2d\u6587");  // a in 78, one wide character in 79-80, the next on row 25
  EXPECT_EQ(t.text(24, 78, 80), "a\u4e2d");
  EXPECT_EQ(t.text(25, 1, 3), "\u6587 ");
  EXPECT_TRUE(cellOf(t, 25, 2).rightHalf());
  // Starting in column 80 it leaves that column blank; on the last row the
  // screen scrolls as for any character that wraps.
  t.console.locate(25, 79);
  // The b takes column 79. The wide character needs two cells, so column 80 gets a blank, the
  // screen scrolls and the character lands in columns 1-2 of row 25, with the cursor in column 3.
  t.console.printUtf8("b\u5b57");
  // What stood on row 25 has moved up to row 24.
  EXPECT_EQ(t.text(24, 1, 3), "\u6587 ");
  EXPECT_EQ(t.text(24, 79, 80), "b ");
  EXPECT_EQ(t.text(25, 1, 2), "\u5b57");
  EXPECT_EQ(t.console.cursorCol(), 3);
}

TEST(ScreenBuffer, WritingOverHalfAWideCharacterBlanksTheOtherHalf) {
  struct Case {
    const char* what;
    int col;  // where text is written over "\u4e2d\u6587" in columns 1-4
    std::string text;
    std::string row;  // columns 1-5 then
  } cases[] = {
      {"over a left half", 1, "x", "x \u6587 "},
      {"over a right half", 2, "x", " x\u6587 "},
      {"over the right half of one and the left half of the next", 2, "xy", " xy  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestApp t;
    t.console.printUtf8("\u4e2d\u6587");
    t.console.locate(1, c.col);
    // In the last case x cuts the first character and blanks column 1, then y in column 3 cuts the
    // second and blanks column 4.
    t.console.printText(c.text);
    EXPECT_EQ(t.text(1, 1, 5), c.row);
  }
  // A wide character written over the halves of two others.
  TestApp t;
  t.console.printUtf8("\u4e2d\u6587");
  t.console.locate(1, 2);
  // The new character takes columns 2-3, the right half of one and the left half of the other, so
  // columns 1 and 4 must both become blanks.
  t.console.printUtf8("\u5b57");
  EXPECT_EQ(t.text(1, 1, 5), " \u5b57  ");
  // Column 4 held a right half; as a plain blank it has no character code of its own.
  EXPECT_EQ(cellOf(t, 1, 4).unicode, 0u);
}

TEST(ScreenBuffer, GraphicsModeWritesQuestionMarksForCharactersOutsideTheCodePage) {
  TestApp t;
  ASSERT_TRUE(t.console.setGraphicsMode());
  t.console.printUtf8("\u00e9\u4e2d\u0416\u0301!");
  const auto& g = t.console.graphics();
  EXPECT_EQ(g.textAt(1, 1), 0x82);
  // The wide character gives a question mark for each of its two cells, in columns 2 and 3.
  EXPECT_EQ(g.textAt(1, 2), '?');
  EXPECT_EQ(g.textAt(1, 3), '?');
  EXPECT_EQ(g.textAt(1, 4), '?');
  // The combining mark is left out in graphics mode, so the exclamation mark follows directly in
  // column 5.
  EXPECT_EQ(g.textAt(1, 5), '!');
}

}  // namespace
}  // namespace tf
