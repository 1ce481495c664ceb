// The console's waits for input: the pause of the mouse poll, which a key or
// a click ends early; the wait for a key, which waits for nothing else; and
// the keys typed before a question, which never answer it.
#include "ui/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/test_app.h"
#include "ui/dialogs.h"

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
      {"a key",
       [](TestApp& t) {
         t.terminal.pause(0.03);
         t.terminal.typeText("k");
       },
       0.03},
      {"a press",
       [](TestApp& t) {
         t.terminal.pause(0.04);
         t.terminal.pressMouse(3, 3);
       },
       0.04},
      {"a press taken in by a key read",
       [](TestApp& t) {
         t.terminal.pressMouse(3, 3);
         t.console.readKey();
       },
       0},
      {"a press reported already",
       [](TestApp& t) {
         t.terminal.pressMouse(3, 3);
         t.console.mouseStatus();
       },
       0.1},
      {"a pointer move",
       [](TestApp& t) {
         t.terminal.pause(0.02);
         t.terminal.moveMouse(4, 4);
       },
       0.1},
      {"a key after a move",
       [](TestApp& t) {
         t.terminal.pause(0.02);
         t.terminal.moveMouse(4, 4);
         t.terminal.pause(0.05);
         t.terminal.typeText("k");
       },
       0.07},
      {"a key waiting already",
       [](TestApp& t) {
         t.terminal.typeText("k");
         t.console.mouseStatus();  // taken in, not read
       },
       0},
      {"a key while a button is held",
       [](TestApp& t) {
         t.terminal.pressMouse(3, 3);
         t.console.mouseStatus();
         t.terminal.typeText("k");
         t.console.mouseStatus();
         t.terminal.pause(0.05);
         t.terminal.typeText("j");
       },
       0.1},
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

// A pause that passes with nothing to take goes on as a wait for input (on
// a real terminal, one poll without a time limit instead of ten a second);
// one that something ended, or after which the next poll has work, does not.
TEST(PauseForInput, APauseWithNothingToTakeWaitsForInput) {
  struct Case {
    const char* name;
    std::function<void(TestApp&)> before;
    bool idle;
    bool mouse = true;
  } cases[] = {
      {"nothing comes, the pointer shown", [](TestApp& t) { t.console.mouseShow(); }, true},
      {"nothing comes, no mouse", [](TestApp&) {}, true, false},
      {"the pointer hidden: the poll shows it next", [](TestApp&) {}, false},
      {"a key",
       [](TestApp& t) {
         t.console.mouseShow();
         t.terminal.pause(0.03);
         t.terminal.typeText("k");
       },
       false},
      {"a pointer move to show",
       [](TestApp& t) {
         t.console.mouseShow();
         t.terminal.pause(0.02);
         t.terminal.moveMouse(4, 4);
       },
       false},
      {"a button held",
       [](TestApp& t) {
         t.console.mouseShow();
         t.terminal.pressMouse(3, 3);
         t.console.mouseStatus();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t(c.mouse);
    t.startLikeProgram();
    c.before(t);
    const double start = t.clock.now();
    t.console.pauseForInput(0.1);
    EXPECT_EQ(t.terminal.idleWaitCount(), c.idle ? 1 : 0);
    EXPECT_LE(t.clock.now() - start, 0.1 + 1e-9) << "the pause passes on the virtual clock as before";
  }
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

// --- keys typed before a question ---------------------------------------------

struct Question {
  const char* name;
  std::function<std::string(TestApp&)> ask;  // the question asked; its answer
  std::string typedAhead, answered, answer;
};

std::string yesNo(TestApp& t) {
  showMessagePanel(t.app);
  askYesNo(t.app);
  return t.settings.dialog.answer;
}

std::string yesNoAt(TestApp& t) {
  t.settings.dialog.yesNoRow = 18;
  t.settings.dialog.yesNoCol = 75;
  askYesNoAt(t.app);
  return t.settings.dialog.answer;
}

std::string line(TestApp& t) {
  t.console.locate(16, 12);
  return t.console.readLine("Enter new data path: ");
}

std::string number(TestApp& t) { return std::to_string(t.console.readNumber("n? ")); }

const Question kQuestions[] = {
    {"askYesNo", yesNo, "y", "n", "N"},
    {"askYesNoAt", yesNoAt, "y", "n", "N"},
    {"readLine", line, "/old\r", "/new\r", "/new"},
    {"readNumber", number, "5\r", "7\r", "7"},
};

TEST(TypedAhead, NoKeyTypedBeforeAQuestionShowsAnswersIt) {
  for (bool mouse : {true, false}) {
    for (const auto& q : kQuestions) {
      SCOPED_TRACE(std::string(q.name) + (mouse ? " with a mouse" : " without"));
      TestApp t(mouse);
      t.startLikeProgram();
      t.terminal.setIdleLimit(5);
      t.terminal.typeText(q.typedAhead);
      t.terminal.answer(q.answered);
      EXPECT_EQ(q.ask(t), q.answer);
      EXPECT_TRUE(t.terminal.scriptEmpty());
    }
  }
}

TEST(TypedAhead, KeysTypedDuringAPauseBeforeTheQuestionAreDroppedToo) {
  // A key that came while the program paused (delaySeconds) was never read
  // before the question showed.
  TestApp t;
  t.startLikeProgram();
  t.terminal.setIdleLimit(5);
  t.terminal.pause(0.05);
  t.terminal.typeText("y");
  t.console.delaySeconds(0.1);
  t.terminal.answer("n");
  EXPECT_EQ(yesNo(t), "N");
}

TEST(TypedAhead, AClickBeforeAQuestionStillCounts) {
  // Only keys are dropped: a mouse press is a state the poll reports.
  TestApp t;
  t.startLikeProgram();
  t.terminal.click(16, 71);  // YES
  EXPECT_EQ(yesNo(t), "Y");
}

TEST(TypedAhead, AnOkTakesAKeyTypedAhead) {
  // Not a question: any key ends it, whenever it was typed.
  TestApp t;
  t.startLikeProgram();
  t.terminal.typeText("x");
  showMessagePanel(t.app);
  waitOk(t.app);
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

TEST(TypedAhead, AnF10DroppedDuringAPrintJobStillAborts) {
  TestApp t;
  t.startLikeProgram();
  t.console.watchAbortKey(true);
  t.terminal.pressExtended(key::kF10);
  t.terminal.answer("n");
  EXPECT_EQ(yesNo(t), "N");
  EXPECT_TRUE(t.console.takeAbortKey());
}

}  // namespace
}  // namespace tf
