/*
 * Checks that a quick click survives polling, that shows and hides balance and that waiting events
 * stay bounded. Most tests go through a test application's console, from terminal click to status
 * call; the queue test feeds driver objects directly.
 */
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
  // Either of the first two calls may report the press, but the third must show the release. The
  // click's cells count from 1, so column 10 gives x = 72.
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
  // The second show adds nothing, so the counter has run -1, 0, 0, -1, -2, and this show only
  // brings it back to -1.
  t.console.mouseShow();
  EXPECT_FALSE(t.console.pointerShown());
  t.console.mouseShow();
  EXPECT_TRUE(t.console.pointerShown());
}

TEST(MouseDriver, MovesThatNoStatusTakesDoNotPileUp) {
  // The mouse moved all through a prompt, which reads keys only.  Moves
  // merge; presses and releases keep their place and cell.
  using platform::InputEvent;
  MouseDriver d;
  d.reset(true);
  for (int i = 0; i < 100000; ++i) d.queue(InputEvent::mouseEvent(0, i % 25, i % 80));
  EXPECT_EQ(d.eventsWaiting(), 1u);
  d.queue(InputEvent::mouseEvent(1, 5, 6));
  for (int i = 0; i < 1000; ++i) d.queue(InputEvent::mouseEvent(1, 7, i % 80));
  d.queue(InputEvent::mouseEvent(1, 7, 9));
  d.queue(InputEvent::mouseEvent(0, 7, 9));
  // One merged move, the press, one merged drag and the release make four.
  EXPECT_EQ(d.eventsWaiting(), 4u);
  // The button changes from one event to the next, so merging cannot help and the bound has to
  // hold.
  for (int i = 0; i < 100000; ++i) d.queue(InputEvent::mouseEvent(i % 2, 1, 1));
  EXPECT_LE(d.eventsWaiting(), 256u);

  MouseDriver e;
  e.reset(true);
  e.queue(InputEvent::mouseEvent(0, 1, 1));
  e.queue(InputEvent::mouseEvent(1, 5, 6));
  e.queue(InputEvent::mouseEvent(1, 7, 8));
  e.queue(InputEvent::mouseEvent(1, 7, 9));
  e.queue(InputEvent::mouseEvent(0, 7, 9));
  // This update stops at the press and leaves the drag and the release to the next one.
  e.update();
  EXPECT_EQ(e.status().buttons, 1);
  EXPECT_EQ(e.status().x, 6 * 8);  // the press where it happened
  EXPECT_EQ(e.status().y, 5 * 8);
  e.update();
  EXPECT_EQ(e.status().buttons, 0);
  EXPECT_EQ(e.status().x, 9 * 8);
}

TEST(MouseDriver, WithoutAMouseTheStatusHasNoButtons) {
  TestApp t(false);
  EXPECT_EQ(t.console.mouseReset(), "NO");
  t.terminal.click(1, 1);
  EXPECT_EQ(t.console.mouseStatus().buttons, 0);
}

}  // namespace
}  // namespace tf
