/*
 * Checks the console's text output, line editor, mouse calls and deferred painter. Each test
 * builds its own TestApp, feeds keys or clicks to the scripted terminal where needed, and reads
 * the result from the cell buffer, the cursor or the presented frame. Rows and columns count from
 * 1, while mouse positions are in pixels, eight to a cell.
 */
#include "ui/console.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TestApp;

TEST(Console, PrintTextWrapsAtColumn80WithoutScrollingUntilTheNextCharacter) {
  TestApp t;
  t.console.locate(25, 1);
  t.console.printText(std::string(80, 'x'));
  EXPECT_EQ(t.row(25), std::string(80, 'x'));
  EXPECT_EQ(t.console.cellChar(24, 1), ' ');
  t.console.printText("y");  // wraps: the screen scrolls one row
  EXPECT_EQ(t.row(24), std::string(80, 'x'));
  EXPECT_EQ(t.console.cellChar(25, 1), 'y');
}

TEST(Console, PrintLineAfterAFullRowAdvancesOneRow) {
  TestApp t;
  t.console.locate(3, 1);
  // The 80th character leaves the wrap pending, and the line break uses it up: the cursor lands on
  // row 4, not 5.
  t.console.printLine(std::string(80, 'a'));
  EXPECT_EQ(t.console.cursorRow(), 4);
  EXPECT_EQ(t.console.cursorCol(), 1);
}

TEST(Console, AttributeHoldsBlinkBackgroundAndForeground) {
  TestApp t;
  t.console.setColor(15, 1);
  t.console.printText("a");
  t.console.setColor(20, 9);  // 16-31 blink; backgrounds 8-15 show as 0-7
  t.console.printText("b");
  EXPECT_EQ(t.console.cellAttribute(1, 1), 0x1F);
  // 20 is 16 + 4, so blink gives 0x80 and the foreground 4; background 9 shows as 1, which gives
  // 0x10.
  EXPECT_EQ(t.console.cellAttribute(1, 2), 0x80 | 0x10 | 4);
}

TEST(Console, TextWindowScrollsOnlyItsRows) {
  TestApp t;
  t.console.locate(25, 1);
  t.console.printText("status");
  t.console.setTextWindow(6, 23);
  t.console.locate(23, 1);
  // The line break on the window's last row, 23, moves the text up to 22; row 25 lies outside the
  // window and stays.
  t.console.printLine("last");
  EXPECT_EQ(t.text(22, 1, 4), "last");
  EXPECT_EQ(t.text(25, 1, 6), "status");
}

TEST(Console, ReadLineEchoesEditsAndTrims) {
  TestApp t;
  t.console.locate(16, 12);
  t.terminal.typeText("  abx");
  t.terminal.pressKey("\b");
  t.terminal.typeText("c  \r");
  EXPECT_EQ(t.console.readLine("Name: "), "abc");
  EXPECT_EQ(t.text(16, 12, 22), "Name:   abc");
  // The prompt takes 6 columns from 12, and the untrimmed reply "  abc  " takes 7, so the cursor
  // stands at 25. Blanks are trimmed from the result, not from the screen.
  EXPECT_EQ(t.console.cursorCol(), 12 + 6 + 7);
}

TEST(Console, ReadLineRefusesACommaOutsideQuotes) {
  TestApp t;
  t.console.locate(16, 12);
  // The first reply is refused and asked again; the second keeps its comma because it is quoted.
  t.terminal.typeText("a,b\r\"a,b\"\r");
  EXPECT_EQ(t.console.readLine("? "), "a,b");
  EXPECT_EQ(t.text(17, 12, 26), "Redo from start");
}

TEST(Console, ReadNumberTakesWholeNumbersInRange) {
  struct Case {
    const char* typed;
    int16_t value;
  } cases[] = {{"\r", 0}, {"12\r", 12}, {"-32768\r", -32768}, {"2.5\r", 2},
               {"abc\r7\r", 7}, {"40000\r1\r", 1}};
  for (const auto& c : cases) {
    TestApp t;
    t.terminal.typeText(c.typed);
    EXPECT_EQ(t.console.readNumber("n"), c.value) << c.typed;
  }
}

TEST(Console, MousePressIsReportedEvenWhenItsReleaseArrivesAtOnce) {
  TestApp t;
  ASSERT_EQ(t.console.mouseReset(), "YES");
  t.terminal.click(5, 10);
  auto s1 = t.console.mouseStatus();
  auto s2 = t.console.mouseStatus();
  auto s3 = t.console.mouseStatus();
  // The press may show in either of the first two polls, but by the third the button must be up.
  EXPECT_EQ(s1.buttons | s2.buttons, 1);
  EXPECT_EQ(s3.buttons, 0);
  EXPECT_EQ(s3.x, 9 * 8);
  EXPECT_EQ(s3.y, 4 * 8);
}

TEST(Console, PointerNeedsAShowForEveryHide) {
  TestApp t;
  t.console.mouseReset();
  EXPECT_FALSE(t.console.pointerShown());
  t.console.mouseShow();
  // A second show does not add up: after two hides, two shows are still needed.
  t.console.mouseShow();
  EXPECT_TRUE(t.console.pointerShown());
  t.console.mouseHide();
  t.console.mouseHide();
  t.console.mouseShow();
  EXPECT_FALSE(t.console.pointerShown());
  t.console.mouseShow();
  EXPECT_TRUE(t.console.pointerShown());
}

TEST(Console, WithoutAMouseTheStatusHasNoButtons) {
  TestApp t(false);
  EXPECT_EQ(t.console.mouseReset(), "NO");
  t.terminal.click(1, 1);
  EXPECT_EQ(t.console.mouseStatus().buttons, 0);
}

TEST(Console, APainterDrawsBeforeEveryFlushAndIsNeverShownHalfDone) {
  TestApp t;
  int paints = 0;
  t.console.setDeferredPainter([&] {
    ++paints;
    t.console.locate(1, 1);
    for (int i = 0; i < 100; ++i) t.console.printText("ab");  // enough writes to make a flush due
  });
  // Makes a frame due, so a write inside the painter could set off a flush of its own; the single
  // present below proves that none does.
  t.clock.sleep(1);
  t.console.flush();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(t.terminal.presentCount(), 1);
  // The painter writes 200 characters from the top left, so index 199 holds the last one.
  EXPECT_EQ(t.terminal.presented()[199].ch, 'b');
  t.console.setDeferredPainter({});
  t.console.flush();
  EXPECT_EQ(paints, 1);
}

}  // namespace
}  // namespace tf
