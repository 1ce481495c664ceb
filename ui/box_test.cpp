/*
 * Draws boxes on the console of a fresh TestApp and reads the cells back as text and attributes.
 * Rows and columns count from 1, and the ranges read back include both ends. Tests that care about
 * the surroundings fill the screen with x first, so a stray write shows as a missing x. The title
 * tests start from the bare screen and check placement, inverse colours and when a title is
 * dropped.
 */
#include "ui/box.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TestApp;

constexpr int16_t kFg = 14, kBg = 1, kShade = 176;  // 176: "░"

std::vector<std::string> rows(const TestApp& t, int top, int bottom, int from, int to) {
  std::vector<std::string> out;
  for (int r = top; r <= bottom; ++r) out.push_back(t.text(r, from, to));
  return out;
}

// Marks the whole screen, so cells the box must not touch can be checked.
void markScreen(TestApp& t) {
  t.console.setColor(7, 0);
  for (int r = 1; r <= 25; ++r) {
    t.console.locate(r, 1);
    // No line break follows the 80 characters: the tests expect row 25 to keep its x, and a scroll
    // would move a blank row in there.
    t.console.printText(std::string(80, 'x'));
  }
}

TEST(DrawBox, EachStyleDrawsItsBorderAroundABlankInterior) {
  struct Case {
    int16_t style;
    std::vector<std::string> expected;
  } cases[] = {
      {1, {"╔════╗", "║    ║", "║    ║", "╚════╝"}},  {2, {"┌────┐", "│    │", "│    │", "└────┘"}},
      {3, {"╒════╕", "│    │", "│    │", "╘════╛"}},  {4, {"░░░░░░", "      ", "      ", "░░░░░░"}},
      {0, {"      ", "      ", "      ", "      "}},  {5, {"      ", "      ", "      ", "      "}},
      {-1, {"      ", "      ", "      ", "      "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    TestApp t;
    markScreen(t);
    // Six columns from 10 end at column 15 and four rows from 5 end at row 8. Styles outside 1 to
    // 4 give a blank rectangle, which still wipes the x beneath it.
    drawBox(t.console, "", 5, 10, 6, 4, c.style, kFg, kBg, kShade);
    EXPECT_EQ(rows(t, 5, 8, 10, 15), c.expected);
    for (int r = 5; r <= 8; ++r)
      for (int col = 10; col <= 15; ++col) ASSERT_EQ(t.attr(r, col), TestApp::colors(kFg, kBg));
    // Nothing outside the box.
    EXPECT_EQ(t.text(4, 9, 16), "xxxxxxxx");
    EXPECT_EQ(t.text(9, 9, 16), "xxxxxxxx");
    EXPECT_EQ(t.text(6, 9, 9), "x");
    EXPECT_EQ(t.text(6, 16, 16), "x");
    // The box colours stay current after the call, so text printed next takes them.
    EXPECT_EQ(t.console.attribute(), TestApp::colors(kFg, kBg));
  }
}

TEST(DrawBox, IsCutToEndAtRow23AndColumn80) {
  TestApp t;
  markScreen(t);
  // The file picker's frame.
  drawBox(t.console, "", 4, 1, 82, 22, 4, kFg, kBg, kShade);
  EXPECT_EQ(t.row(3), std::string(80, 'x'));
  std::string shade;
  for (int i = 0; i < 80; ++i) shade += "░";
  EXPECT_EQ(t.row(4), shade);
  for (int r = 5; r <= 22; ++r) ASSERT_EQ(t.row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(t.row(23), shade);
  EXPECT_EQ(t.row(24), std::string(80, 'x'));

  TestApp u;
  markScreen(u);
  // Twenty columns from 70 would end at 89; the cut leaves 11, and the right border is drawn at
  // column 80.
  drawBox(u.console, "", 20, 70, 20, 4, 1, kFg, kBg, kShade);  // ends at row 23: not cut
  EXPECT_EQ(u.text(20, 69, 80), "x╔═════════╗");
  EXPECT_EQ(u.text(23, 69, 80), "x╚═════════╝");
  EXPECT_EQ(u.text(24, 70, 80), "xxxxxxxxxxx");
}

// The title takes a blank on each side. In 80 columns, length 21 fills 23 cells and would start at
// 29.5, which becomes 30; length 23 fills 25 and would start at 28.5, which becomes 28. Halves go
// to the even column.
TEST(DrawBox, TitleIsCentredToTheEvenHalfColumnInInverse) {
  struct Case {
    int length;
    int startColumn;
  } cases[] = {{21, 30}, {23, 28}, {22, 29}, {78, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    TestApp t;
    const std::string title(c.length, 'T');
    drawBox(t.console, title, 2, 1, 80, 5, 1, kFg, kBg, kShade);
    const int end = c.startColumn + c.length + 1;
    EXPECT_EQ(t.text(2, c.startColumn, end), " " + title + " ");
    for (int col = c.startColumn; col <= end; ++col) ASSERT_EQ(t.attr(2, col), TestApp::colors(kBg, kFg));
    // The 78-character title starts at column 1, so it has no border to its left to compare.
    if (c.startColumn > 1) {
      EXPECT_EQ(
          t.text(2, 1, c.startColumn - 1), "╔" + [&] {
            std::string s;
            for (int i = 2; i < c.startColumn; ++i) s += "═";
            return s;
          }());
      EXPECT_EQ(t.attr(2, c.startColumn - 1), TestApp::colors(kFg, kBg));
    }
    EXPECT_EQ(t.console.attribute(), TestApp::colors(kFg, kBg));
  }
}

TEST(DrawBox, TitleOfTheWholeInsideCoversTheCornersAndALongerOneIsDropped) {
  TestApp t;
  drawBox(t.console, "12345678", 3, 5, 10, 3, 1, kFg, kBg, kShade);
  EXPECT_EQ(t.text(3, 5, 14), " 12345678 ");
  EXPECT_EQ(t.attr(3, 5), TestApp::colors(kBg, kFg));
  EXPECT_EQ(t.attr(3, 14), TestApp::colors(kBg, kFg));

  TestApp u;
  drawBox(u.console, "123456789", 3, 5, 10, 3, 1, kFg, kBg, kShade);
  EXPECT_EQ(u.text(3, 5, 14), "╔════════╗");
  EXPECT_EQ(u.text(4, 5, 14), "║        ║");
  EXPECT_EQ(u.text(5, 5, 14), "╚════════╝");

  // The rule applies to the width after cutting: 11 columns are left at
  // column 70, so a 10-character title no longer fits.
  TestApp v;
  // Uncut, the 12 columns would have room for these 10 characters between the corners.
  drawBox(v.console, "0123456789", 3, 70, 12, 3, 1, kFg, kBg, kShade);
  EXPECT_EQ(v.text(3, 70, 80), "╔═════════╗");
}

TEST(DrawBox, FillStyleWithABlankLeavesOnlyTheTitleVisible) {
  TestApp t;
  drawBox(t.console, "LIST", 4, 1, 20, 4, 4, kFg, kBg, 32);
  for (int r = 4; r <= 7; ++r)
    EXPECT_EQ(t.text(r, 1, 20), r == 4 ? "        LIST        " : std::string(20, ' '));
  // LIST with its blanks is 6 cells wide, leaving 14 of 20: seven on the left, so the inverse part
  // runs from column 8 to 13.
  EXPECT_EQ(t.attr(4, 8), TestApp::colors(kBg, kFg));
  EXPECT_EQ(t.attr(4, 13), TestApp::colors(kBg, kFg));
  EXPECT_EQ(t.attr(4, 14), TestApp::colors(kFg, kBg));

  // A blank rectangle keeps its title too.
  TestApp u;
  drawBox(u.console, "AB", 4, 1, 8, 3, 0, kFg, kBg, kShade);
  EXPECT_EQ(u.text(4, 1, 8), "   AB   ");
  EXPECT_EQ(u.attr(4, 3), TestApp::colors(kBg, kFg));
}

TEST(DrawBox, HeightTwoIsTopAndBottomOnlyAndLessDrawsNothing) {
  TestApp t;
  markScreen(t);
  drawBox(t.console, "", 10, 10, 4, 2, 2, kFg, kBg, kShade);
  EXPECT_EQ(t.text(10, 9, 14), "x┌──┐x");
  EXPECT_EQ(t.text(11, 9, 14), "x└──┘x");
  EXPECT_EQ(t.text(12, 9, 14), "xxxxxx");

  struct Case {
    int16_t row, column, width, height;
  } tooSmall[] = {{10, 10, 1, 5}, {10, 10, 5, 1}, {10, 10, 0, 0}, {23, 10, 5, 5}, {10, 80, 5, 5}};
  // The last two cases are large enough as asked but are cut to a single row at row 23 and a
  // single column at column 80. The title must not appear either.
  for (const auto& c : tooSmall) {
    TestApp u;
    markScreen(u);
    drawBox(u.console, "T", c.row, c.column, c.width, c.height, 1, kFg, kBg, kShade);
    for (int r = 1; r <= 25; ++r) ASSERT_EQ(u.row(r), std::string(80, 'x')) << c.row << "," << c.column;
  }
}

}  // namespace
}  // namespace tf
