#include "ui/mouse_driver.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"
#include "ui/console.h"

namespace tf {
namespace {

using testing::TestApp;

TEST(MouseDriver, MousePressIsReportedEvenWhenItsReleaseArrivesAtOnce) {
  TestApp t;
  ASSERT_EQ(t.console.mouseReset(), "YES");
  t.terminal.click(5, 10);
  auto s1 = t.console.mouseStatus();
  auto s2 = t.console.mouseStatus();
  auto s3 = t.console.mouseStatus();
  EXPECT_EQ(s1.buttons | s2.buttons, 1);
  EXPECT_EQ(s3.buttons, 0);
  EXPECT_EQ(s3.x, 9 * 8);
  EXPECT_EQ(s3.y, 4 * 8);
}

TEST(MouseDriver, PointerNeedsAShowForEveryHide) {
  TestApp t;
  t.console.mouseReset();
  EXPECT_FALSE(t.console.pointerShown());
  t.console.mouseShow();
  t.console.mouseShow();
  EXPECT_TRUE(t.console.pointerShown());
  t.console.mouseHide();
  t.console.mouseHide();
  t.console.mouseShow();
  EXPECT_FALSE(t.console.pointerShown());
  t.console.mouseShow();
  EXPECT_TRUE(t.console.pointerShown());
}

TEST(MouseDriver, WithoutAMouseTheStatusHasNoButtons) {
  TestApp t(false);
  EXPECT_EQ(t.console.mouseReset(), "NO");
  t.terminal.click(1, 1);
  EXPECT_EQ(t.console.mouseStatus().buttons, 0);
}

}  // namespace
}  // namespace tf
