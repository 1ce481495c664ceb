/*
 * Checks through a whole console that a deferred painter's own writes cause no flush.
 */
#include "ui/frame_pacer.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"
#include "ui/console.h"

namespace tf {
namespace {

using testing::TestApp;

TEST(FramePacer, APainterDrawsBeforeEveryFlushAndIsNeverShownHalfDone) {
  TestApp t;
  int paints = 0;
  t.console.setDeferredPainter([&] {
    ++paints;
    t.console.locate(1, 1);
    for (int i = 0; i < 100; ++i) t.console.printText("ab");  // enough writes to make a flush due
  });
  // The clock is past a frame, so after 32 writes only the painting guard holds back a second
  // present.
  t.clock.sleep(1);
  t.console.flush();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(t.terminal.presentCount(), 1);
  EXPECT_EQ(t.terminal.presented()[199].ch, 'b');
  t.console.setDeferredPainter({});
  t.console.flush();
  EXPECT_EQ(paints, 1);
}

}  // namespace
}  // namespace tf
