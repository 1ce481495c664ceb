// The console's waits for input: the pause of the mouse poll, which a key or
// a click ends early, and the wait for a key, which waits for nothing else.
#include "ui/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using platform::ScriptExhausted;
using testing::TestApp;

TEST(PauseForInput, EndsWhenAKeyOrAButtonArrivesElseLastsItsTime) {
  struct Case {
    const char* name;
    std::function<void(TestApp&)> script;
    double ends;  // virtual seconds
  } cases[] = {
      {"nothing comes", [](TestApp&) {}, 0.1},
      {"a key", [](TestApp& t) { t.terminal.pause(0.03); t.terminal.typeText("k"); }, 0.03},
      {"a press", [](TestApp& t) { t.terminal.pause(0.04); t.terminal.pressMouse(3, 3); }, 0.04},
      {"a press taken in by a key read", [](TestApp& t) { t.terminal.pressMouse(3, 3); t.console.readKey(); }, 0},
      {"a press reported already", [](TestApp& t) { t.terminal.pressMouse(3, 3); t.console.mouseStatus(); }, 0.1},
      {"a pointer move", [](TestApp& t) { t.terminal.pause(0.02); t.terminal.moveMouse(4, 4); }, 0.1},
      {"a key after a move", [](TestApp& t) {
         t.terminal.pause(0.02);
         t.terminal.moveMouse(4, 4);
         t.terminal.pause(0.05);
         t.terminal.typeText("k");
       }, 0.07},
      {"a key waiting already", [](TestApp& t) {
         t.terminal.typeText("k");
         t.console.mouseStatus();  // taken in, not read
       }, 0},
      {"a key while a button is held", [](TestApp& t) {
         t.terminal.pressMouse(3, 3);
         t.console.mouseStatus();
         t.terminal.typeText("k");
         t.console.mouseStatus();
         t.terminal.pause(0.05);
         t.terminal.typeText("j");
       }, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.startLikeProgram();
    c.script(t);
    const double start = t.clock.now();
    t.console.pauseForInput(0.1);
    EXPECT_NEAR(t.clock.now() - start, c.ends, 1e-9);
  }
}

TEST(PauseForInput, AReleaseWaitingBehindAReportedPressEndsItAtOnce) {
  TestApp t;
  t.startLikeProgram();
  t.terminal.click(3, 3);  // press and release in one go
  t.console.pauseForInput(0.1);
  ASSERT_EQ(t.console.mouseStatus().buttons, 1);
  const double start = t.clock.now();
  t.console.pauseForInput(0.1);
  EXPECT_NEAR(t.clock.now(), start, 1e-9);
  EXPECT_EQ(t.console.mouseStatus().buttons, 0);
}

TEST(PauseForInput, AHeldButtonDraggedKeepsThePaceOfThePolls) {
  TestApp t;
  t.startLikeProgram();
  t.terminal.pressMouse(3, 3);
  for (int i = 0; i < 5; ++i) {
    t.terminal.pause(0.02);
    t.terminal.moveMouse(3, 4 + i, 1);
  }
  t.console.pauseForInput(0.1);
  ASSERT_EQ(t.console.mouseStatus().buttons, 1);
  const double start = t.clock.now();
  t.console.pauseForInput(0.1);
  EXPECT_NEAR(t.clock.now() - start, 0.1, 1e-9);
  EXPECT_EQ(t.console.mouseStatus().x, 7 * 8);  // the drag's last cell
}

TEST(WaitKey, WaitsForTheKeyAndForNothingElse) {
  TestApp t;
  t.terminal.pause(5);
  t.terminal.moveMouse(2, 2);
  t.terminal.pause(5);
  t.terminal.typeText("k");
  EXPECT_EQ(t.console.waitKey(), "k");
  EXPECT_NEAR(t.clock.now(), 10, 1e-9);
  EXPECT_LE(t.terminal.waitCount(), 2) << "one wait for the move, one for the key: no polling";
  // Nothing more will come: the wait would last for ever.
  EXPECT_THROW(t.console.waitKey(), ScriptExhausted);
  EXPECT_NEAR(t.clock.now(), 10, 1e-9);
}

}  // namespace
}  // namespace tf
