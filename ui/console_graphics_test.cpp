/*
 * Checks the graphics screen, the image overlay and the resize wait through Console and the
 * scripted terminal of TestApp. Each test makes console calls, then compares what the console
 * holds with what the terminal was given. Presented graphics are compared only after a flush,
 * because drawing changes the console's own screen first.
 */
#include <gtest/gtest.h>

#include "tests/support/test_app.h"
#include "ui/console.h"

namespace tf {
namespace {

using testing::TestApp;

TEST(ConsoleGraphics, DrawsAndWritesOnTheGraphicsScreenAndGoesBack) {
  TestApp t;
  Console& con = t.console;
  con.locate(3, 3);
  con.printText("menu");
  ASSERT_TRUE(con.setGraphicsMode());
  EXPECT_TRUE(t.terminal.showingGraphics());
  const auto& g = con.graphics();

  con.locate(2, 79);
  con.printText("abc");  // wraps to the next text row
  EXPECT_EQ(g.textAt(2, 79), 'a');
  EXPECT_EQ(g.textAt(2, 80), 'b');
  EXPECT_EQ(g.textAt(3, 1), 'c');
  EXPECT_EQ(con.cellChar(2, 79), ' ');  // the text screen is not written

  con.fillRectangle(16, 20, 0, 8, 2);  // corners in any order, text cells 2,1 to 3,3
  EXPECT_TRUE(g.pixel(0, 8) && g.pixel(16, 20) && g.pixel(8, 15));
  EXPECT_FALSE(g.pixel(17, 20) || g.pixel(16, 21) || g.pixel(0, 7));
  EXPECT_EQ(g.textAt(3, 1), -1);  // drawn over
  con.clearPixel(8, 15);
  // x runs from 0 to 639 and y from 0 to 199, so these three points lie just outside and must be
  // ignored.
  con.clearPixel(-1, 5);
  con.clearPixel(640, 5);
  con.clearPixel(5, 200);
  EXPECT_FALSE(g.pixel(8, 15));

  con.fillRectangle(0, 0, 639, 199, 1);
  con.locate(25, 1);
  con.printLine("end");  // the bottom row scrolls the screen up one text row
  EXPECT_EQ(g.textAt(24, 1), 'e');
  EXPECT_TRUE(g.pixel(0, 0));
  // Text row 25 covers y 192 to 199; the scroll leaves it dark but for the cells of later text.
  EXPECT_FALSE(g.pixel(0, 192));
  con.flush();
  EXPECT_TRUE(t.terminal.presentedGraphics() == g);

  con.setTextMode();
  EXPECT_FALSE(con.graphicsMode());
  // The text screen comes back cleared, without the "menu" printed before.
  EXPECT_EQ(con.cellChar(3, 3), ' ');
  con.flush();
  EXPECT_FALSE(t.terminal.showingGraphics());
}

TEST(ConsoleGraphics, RefusedWhenTheTerminalCannotShowIt) {
  TestApp t;
  t.terminal.setGraphicsAvailable(false);
  EXPECT_FALSE(t.console.setGraphicsMode());
  EXPECT_FALSE(t.console.graphicsMode());
  t.console.locate(1, 1);
  t.console.printText("x");
  EXPECT_EQ(t.console.cellChar(1, 1), 'x');
}

TEST(ConsoleImages, AnImageGoesOverTheFrameShownFirst) {
  TestApp t;
  Console& con = t.console;
  con.locate(1, 1);
  con.printText("status");
  platform::GreyImage image(16, 32, 0);
  con.showImage(image, {2, 1, 2, 2});
  // No flush was called: showImage itself presents the buffer first.
  EXPECT_EQ(t.terminal.presentedText(1, 1, 6), "status");
  EXPECT_TRUE(t.terminal.imageShown());
  EXPECT_EQ(t.terminal.presentedImage(), image);
  EXPECT_EQ(t.terminal.imageArea(), (platform::CellArea{2, 1, 2, 2}));
  con.removeImage();
  EXPECT_FALSE(t.terminal.imageShown());
}

TEST(ConsoleImages, AWaitForAKeyEndsOnAResizeOrItsTime) {
  TestApp t;
  Console& con = t.console;
  const platform::WindowSize bigger{40, 120, 960, 800};
  // The script is a resize, one second of silence, then a key, so the first wait must end on the
  // resize with the key still to come.
  t.terminal.resizeWindow(bigger);
  t.terminal.pause(1);
  t.terminal.typeText("k");
  EXPECT_EQ(con.waitKeyOrResize(), "");
  EXPECT_TRUE(con.takeResize());
  EXPECT_FALSE(con.takeResize());
  EXPECT_EQ(con.windowSize(), bigger);
  const double before = con.now();
  // Ends 0.25 s into the silent second, before the key.
  EXPECT_EQ(con.waitKeyOrResize(0.25), "");
  EXPECT_NEAR(con.now() - before, 0.25, 1e-9);
  EXPECT_FALSE(con.takeResize());
  EXPECT_EQ(con.waitKeyOrResize(), "k");
}

}  // namespace
}  // namespace tf
