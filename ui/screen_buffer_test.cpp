#include "ui/screen_buffer.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"
#include "ui/console.h"

namespace tf {
namespace {

using testing::TestApp;

TEST(ScreenBuffer, PrintTextWrapsAtColumn80WithoutScrollingUntilTheNextCharacter) {
  TestApp t;
  t.console.locate(25, 1);
  t.console.printText(std::string(80, 'x'));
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
  EXPECT_EQ(t.console.cellAttribute(1, 2), 0x80 | 0x10 | 4);
}

TEST(ScreenBuffer, TextWindowScrollsOnlyItsRows) {
  TestApp t;
  t.console.locate(25, 1);
  t.console.printText("status");
  t.console.setTextWindow(6, 23);
  t.console.locate(23, 1);
  t.console.printLine("last");
  EXPECT_EQ(t.text(22, 1, 4), "last");
  EXPECT_EQ(t.text(25, 1, 6), "status");
}

}  // namespace
}  // namespace tf
