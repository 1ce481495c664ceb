/*
 * Runs the dialogs against a scripted terminal with a virtual clock, and compares the screen
 * cells, the shared dialog settings, the pointer and the time used with what is expected. The
 * checks rest on two conventions: screen cells are counted from one while mouseRow and mouseCol
 * count from zero, and a key scripted behind a click shows by being read or left over whether the
 * click ended the dialog. Several tests run one dialog after another, or enter one with the button
 * already down, because that state is carried in the settings and not in the dialogs. The last
 * test replaces the user with a recording sink.
 */
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using platform::ScriptExhausted;
using testing::TestApp;

// Colours that tell normal (yellow on blue) from inverse (blue on brown) at a
// glance; the default 7 on 0 would hide a swapped pair in a blank cell.
constexpr int kFore = 14, kBack = 1;
const uint8_t kNormal = TestApp::colors(kFore, kBack);
const uint8_t kInverse = TestApp::colors(kBack, kFore);

using Dialog = void (*)(App&);

void prepare(TestApp& t) {
  t.startLikeProgram();
  t.settings.saved.colors.foreColor = kFore;
  t.settings.saved.colors.backColor = kBack;
  // A dialog that keeps waiting fails the test after a few virtual seconds.
  t.terminal.setIdleLimit(5);
}

// One row of a piece: its text from a column on, and per cell 'n' for normal
// or 'i' for inverse colours.
struct PieceRow {
  int row;
  int col;
  std::string text;
  std::string attrs;
};

// Compares text and colours of each row. The width comes from attrs, which has one letter per
// cell; text.size() would be too large, since a frame character takes several bytes in UTF-8.
void expectPiece(const TestApp& t, const std::vector<PieceRow>& rows) {
  for (const auto& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    EXPECT_EQ(t.text(r.row, r.col, r.col + static_cast<int>(r.attrs.size()) - 1), r.text);
    for (size_t i = 0; i < r.attrs.size(); ++i)
      EXPECT_EQ(t.attr(r.row, r.col + static_cast<int>(i)), r.attrs[i] == 'i' ? kInverse : kNormal)
          << "column " << r.col + i;
  }
}

// Everything outside the given rectangle is still the blank 7-on-0 screen.
void expectUntouchedOutside(const TestApp& t, int top, int left, int bottom, int right) {
  for (int r = 1; r <= Console::kRows; ++r)
    for (int c = 1; c <= Console::kCols; ++c) {
      if (r >= top && r <= bottom && c >= left && c <= right) continue;
      // ASSERT leaves this helper at the first wrong cell, so a shifted piece gives one failure
      // and not one for nearly every cell of the screen. The calling test still goes on.
      ASSERT_EQ(t.console.cellChar(r, c), ' ') << r << "," << c;
      ASSERT_EQ(t.attr(r, c), TestApp::colors(7, 0)) << r << "," << c;
    }
}

// Built by appending, because "═" is more than one byte and the fill constructor of std::string
// takes a single char.
const std::string kBar58 = [] {
  std::string s;
  for (int i = 0; i < 58; ++i) s += "═";
  return s;
}();

// --- drawing -------------------------------------------------------------------

TEST(MessagePanel, ClearsAndFramesRows15To19InNormalColours) {
  TestApp t;
  prepare(t);
  // Lies inside the panel, so the blank middle rows have to wipe it out; drawing only the frame
  // would leave it standing.
  t.console.locate(16, 20);
  t.console.printText("an old message");
  showMessagePanel(t.app);
  std::string n60(60, 'n');
  expectPiece(t, {{15, 10, "╔" + kBar58 + "╗", n60},
                  {16, 10, "║" + std::string(58, ' ') + "║", n60},
                  {17, 10, "║" + std::string(58, ' ') + "║", n60},
                  {18, 10, "║" + std::string(58, ' ') + "║", n60},
                  {19, 10, "╚" + kBar58 + "╝", n60}});
  expectUntouchedOutside(t, 15, 10, 19, 69);
  EXPECT_EQ(t.console.attribute(), kNormal);
  // No line break after the bottom row.
  EXPECT_EQ(t.console.cursorRow(), 19);
}

using PanelLines = std::vector<std::pair<int, std::string>>;

// Installed as the sink of a run with nobody at the screen: keeps the panel
// lines the dialogs tell, and what the screen shows when a dialog hands its
// message on.
struct RecordingSink : MessageSink {
  // Installs itself in the app, which from then on takes the unattended path in the dialogs. It
  // keeps a reference to the TestApp, so it has to be declared after it.
  explicit RecordingSink(TestApp& t) : t(t) { t.app.unattended = this; }
  // Each fresh panel empties the list, so lines holds just what was written since the last
  // showMessagePanel.
  void panelCleared() override { lines.clear(); }
  void panelLine(int row, std::string_view text) override { lines.emplace_back(row, text); }
  void printerReason(std::string_view) override {}
  void dialogWaits() override {
    ++handedOn;
    // Ten cells, the length of "Something.", read while the dialog is handing on: this shows the
    // message is still on the screen at that moment.
    shown = t.text(16, 12, 21);
  }
  TestApp& t;
  PanelLines lines;
  int handedOn = 0;
  std::string shown;
};

// A global, because PanelOverflowCheck is a plain function pointer and cannot carry a captured
// variable.
std::vector<std::string> gOverlong;
void recordOverlong(std::string_view text) { gOverlong.emplace_back(text); }

TEST(MessagePanel, ALineWiderThanThePanelIsCutAtItsEdgeAndReported) {
  TestApp t;
  prepare(t);
  setPanelOverflowCheck(recordOverlong);
  gOverlong.clear();
  RecordingSink sink(t);
  showMessagePanel(t.app);
  // 57 characters fill columns 12 to 68 exactly, up to the border at 69. The second line has 60,
  // so its last three must be dropped.
  const std::string fits(57, 'a'), wider = std::string(57, 'b') + "cde";
  panelLine(t.app, 16, fits);
  panelLine(t.app, 17, wider);
  // The check is one global for the whole test program. The failing one goes back in before the
  // comparisons, so that later tests are again stopped by an overlong line.
  setPanelOverflowCheck(testing::failOnOverlongPanelLine);
  // The check is given the whole line of 60 characters, while the sink and the screen get the 57
  // that are left after the cut.
  EXPECT_EQ(gOverlong, std::vector<std::string>{wider});
  EXPECT_EQ(sink.lines, (PanelLines{{16, fits}, {17, std::string(57, 'b')}}));
  EXPECT_EQ(t.text(16, 12, 69), fits + "║");
  EXPECT_EQ(t.text(17, 12, 69), std::string(57, 'b') + "║");
  // The row below is compared across all 80 columns to show that nothing of the long line ran on
  // into it or past the right border.
  EXPECT_EQ(t.text(18, 1, 80), "         ║" + std::string(58, ' ') + "║           ");
}

TEST(WaitOk, JoinsAnInverseButtonToThePanelEdge) {
  TestApp t;
  prepare(t);
  showMessagePanel(t.app);
  t.terminal.pressEnter();
  waitOk(t.app);
  // Columns 68 and 69 belong to the panel: its corner at 69 must have turned into "╦" and "╩", so
  // that button and panel share one border. The button adds columns 70 to 74.
  expectPiece(t, {{15, 68, "═╦════╗", "nnnnnnn"},
                  {16, 69, "║    ║", "niiiin"},
                  {17, 69, "║ OK ║", "niiiin"},
                  {18, 69, "║    ║", "niiiin"},
                  {19, 68, "═╩════╝", "nnnnnnn"}});
  expectUntouchedOutside(t, 15, 10, 19, 74);
  EXPECT_EQ(t.console.attribute(), kNormal);
}

TEST(AskYesNo, JoinsTheSelectorToThePanelEdge) {
  TestApp t;
  prepare(t);
  showMessagePanel(t.app);
  // askYesNo drops typed-ahead keys when it first shows, so the key has to come through answer,
  // after the question is up; a key lying ready before that would be lost.
  t.terminal.answer("n");
  askYesNo(t.app);
  expectPiece(t, {{15, 68, "═╦═══╗", "nnnnnn"},
                  {16, 69, "║YES║", "niiin"},
                  {17, 68, " ╠═══╣", "nnnnnn"},
                  {18, 69, "║ NO║", "niiin"},
                  {19, 68, "═╩═══╝", "nnnnnn"}});
  expectUntouchedOutside(t, 15, 10, 19, 73);
  EXPECT_EQ(t.console.attribute(), kNormal);
}

TEST(AskYesNoAt, DrawsAFreeStandingSelectorAtItsCorner) {
  TestApp t;
  prepare(t);
  t.settings.dialog.yesNoRow = 5;
  t.settings.dialog.yesNoCol = 30;
  t.terminal.answer("n");
  askYesNoAt(t.app);
  // The box covers rows 5 to 9 and columns 30 to 34. No panel is drawn in this test, so every cell
  // around it must still be in the start colours.
  expectPiece(t, {{5, 30, "╔═══╗", "nnnnn"},
                  {6, 30, "║YES║", "niiin"},
                  {7, 30, "╠═══╣", "nnnnn"},
                  {8, 30, "║ NO║", "niiin"},
                  {9, 30, "╚═══╝", "nnnnn"}});
  expectUntouchedOutside(t, 5, 30, 9, 34);
  EXPECT_EQ(t.console.attribute(), kNormal);
}

TEST(OkBoxAt, DrawsASmallBoxAtItsCorner) {
  TestApp t;
  prepare(t);
  t.settings.dialog.okRow = 3;
  t.settings.dialog.okCol = 40;
  t.terminal.pressEnter();
  okBoxAt(t.app);
  expectPiece(t, {{3, 40, "╔════╗", "nnnnnn"}, {4, 40, "║ OK ║", "niiiin"}, {5, 40, "╚════╝", "nnnnnn"}});
  expectUntouchedOutside(t, 3, 40, 5, 45);
  EXPECT_EQ(t.console.attribute(), kNormal);
}

// --- keys ----------------------------------------------------------------------

TEST(YesNoDialogs, AnswerIsTheKeyInUpperCase) {
  // Enter and Escape are single characters that upper case leaves alone. Extended keys are two
  // characters, NUL and scan code, and must come through unchanged: answerOf raises single
  // characters only, so a scan code that happens to equal a small letter is not altered.
  struct Case {
    std::string key;
    std::string answer;
  } cases[] = {{"y", "Y"},
               {"Y", "Y"},
               {"n", "N"},
               {"q", "Q"},
               {"\r", "\r"},
               {"\x1b", "\x1b"},
               {key::extended(key::kUp), key::extended(key::kUp)},
               {key::extended(key::kF10), key::extended(key::kF10)}};
  for (Dialog dialog : {askYesNo, askYesNoAt}) {
    for (const auto& c : cases) {
      TestApp t;
      prepare(t);
      // A corner at 18,75 puts the five by five box in rows 18 to 22 and columns 75 to 79, inside
      // the screen.
      t.settings.dialog.yesNoRow = 18;
      t.settings.dialog.yesNoCol = 75;
      t.settings.dialog.answer = "stale";
      t.terminal.answerKey(c.key);
      dialog(t.app);
      // The last character is the scan code of an extended key, whose first is NUL, and the key
      // itself otherwise.
      EXPECT_EQ(t.settings.dialog.answer, c.answer) << "key code " << int(static_cast<uint8_t>(c.key.back()));
    }
  }
}

TEST(OkDialogs, AnyKeyEndsThemAndLeavesAnswerEmpty) {
  for (Dialog dialog : {waitOk, okBoxAt}) {
    for (std::string k : {std::string("y"), std::string("\r"), key::extended(key::kDown)}) {
      TestApp t;
      prepare(t);
      t.settings.dialog.okRow = 18;
      t.settings.dialog.okCol = 60;
      t.settings.dialog.answer = "stale";
      t.terminal.pause(0.35);  // a few polls first
      t.terminal.pressKey(k);
      dialog(t.app);
      EXPECT_EQ(t.settings.dialog.answer, "");
      // An OK dialog swallows the key that ends it; left unread, it would go to whatever reads the
      // keyboard next.
      EXPECT_EQ(t.console.readKey(), "") << "the key was not consumed";
    }
  }
}

// --- clicks --------------------------------------------------------------------

// A click either ends the dialog (the key pressed after it is still unread)
// or misses, in which case the dialog redraws and the key ends it.
struct Click {
  // One-based screen cells. The dialogs compare zero-based ones, so 16,70 here is mouseRow 15,
  // mouseCol 69 there.
  int row;
  int col;
  const char* answer;  // nullptr: a miss
};

struct ClickOutcome {
  bool endedByClick;
  std::string answer;
  std::string mouseButton;
  bool pointerShown;
};

// Runs a dialog with a click and then the key "z" in the script, and tells what it left behind. A
// fresh TestApp for every click keeps button and pointer state from leaking into the next one.
ClickOutcome clickOn(Dialog dialog, int row, int col, void (*setUp)(TestApp&) = nullptr) {
  TestApp t;
  prepare(t);
  if (setUp) setUp(t);
  t.terminal.click(row, col);
  // A question drops the keys typed before it shows; an OK takes any key,
  // also one typed ahead.
  if (dialog == askYesNo || dialog == askYesNoAt)
    t.terminal.answer("z");
  else
    t.terminal.typeText("z");
  dialog(t.app);
  ClickOutcome out;
  // After a hit, "z" may still be in the script, and waitKey lets it arrive. After a miss the
  // dialog has used it up and the script is empty; waitKey would then have nothing to wait for, so
  // readKey just looks and finds no key.
  out.endedByClick = (t.terminal.scriptEmpty() ? t.console.readKey() : t.console.waitKey()) == "z";
  out.answer = t.settings.dialog.answer;
  out.mouseButton = t.settings.dialog.mouseButton;
  out.pointerShown = t.console.pointerShown();
  // A miss redrew the dialog; its pieces are all still there, normal colours set.
  EXPECT_EQ(t.console.attribute(), kNormal);
  return out;
}

// The button's rows 16 to 18 and columns 70 to 73 are mouseRow 15 to 17 and mouseCol 69 to 72 in
// waitOk. The blank inverse rows above and below the word count as well.
TEST(WaitOk, AClickOnAnyOfTheTwelveButtonCellsEndsIt) {
  for (int row = 16; row <= 18; ++row)
    for (int col = 70; col <= 73; ++col) {
      ClickOutcome o = clickOn(waitOk, row, col, [](TestApp& t) { showMessagePanel(t.app); });
      EXPECT_TRUE(o.endedByClick) << row << "," << col;
      EXPECT_EQ(o.answer, "");
      // waitOk leaves the loop on a hit without resetting mouseButton, so the press is still on
      // record for the next dialog.
      EXPECT_EQ(o.mouseButton, "DOWN");
      EXPECT_FALSE(o.pointerShown);
    }
}

TEST(WaitOk, AClickOnTheFrameOrBesideTheButtonKeepsItWaiting) {
  const int misses[][2] = {{15, 70}, {15, 74}, {16, 69}, {17, 69}, {17, 74},
                           {18, 74}, {19, 71}, {17, 40}, {20, 71}, {1, 1}};
  for (const auto& m : misses) {
    ClickOutcome o = clickOn(waitOk, m[0], m[1], [](TestApp& t) { showMessagePanel(t.app); });
    EXPECT_FALSE(o.endedByClick) << m[0] << "," << m[1];
    // A miss resets the button before the redraw, and the key that follows ends the wait with no
    // press seen.
    EXPECT_EQ(o.mouseButton, kButtonUp);
    EXPECT_FALSE(o.pointerShown);
  }
}

void panelFirst(TestApp& t) { showMessagePanel(t.app); }

// Unlike the OK button, where all three rows count, the selector takes rows 16 and 18 only: the
// row between them is the dividing frame and belongs to neither answer.
TEST(AskYesNo, OnlyTheLabelCellsAnswer) {
  const Click clicks[] = {
      {16, 70, "Y"},     {16, 71, "Y"},     {16, 72, "Y"},     {18, 70, "N"},
      {18, 71, "N"},     {18, 72, "N"},     {17, 70, nullptr},  // the middle "╠═══╣" row
      {17, 72, nullptr}, {15, 71, nullptr}, {19, 71, nullptr},  // top and bottom frame
      {16, 69, nullptr}, {16, 73, nullptr}, {18, 73, nullptr},  // sides
      {17, 30, nullptr},                                        // the panel
  };
  for (const auto& c : clicks) {
    ClickOutcome o = clickOn(askYesNo, c.row, c.col, panelFirst);
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    if (c.answer) {
      EXPECT_TRUE(o.endedByClick);
      EXPECT_EQ(o.answer, c.answer);
      // askYesNo clears the button and hides the pointer after a click, so a dialog that follows
      // does not take the same press again.
      EXPECT_EQ(o.mouseButton, kButtonUp);
      EXPECT_FALSE(o.pointerShown);
    } else {
      EXPECT_FALSE(o.endedByClick);
      // The miss only caused a redraw. Keys are dropped on the first round alone, so "z" is kept
      // and becomes the answer in upper case.
      EXPECT_EQ(o.answer, "Z");
    }
  }
}

// With the corner at 18,75, YES is at row 19 and NO at row 21, columns 76 to 78. In zero-based
// terms row 19 is 18, the corner's own number, which is why askYesNoAt compares mouseRow with r
// and r + 2.
void pickerSelector(TestApp& t) {
  t.settings.dialog.yesNoRow = 18;
  t.settings.dialog.yesNoCol = 75;
}

TEST(AskYesNoAt, OnlyTheLabelCellsAnswerAndTheButtonStaysDown) {
  const Click clicks[] = {
      {19, 76, "Y"},     {19, 77, "Y"},     {19, 78, "Y"},     {21, 76, "N"},
      {21, 77, "N"},     {21, 78, "N"},     {20, 77, nullptr},  // the middle row
      {18, 77, nullptr}, {22, 77, nullptr},                     // top and bottom frame
      {19, 75, nullptr}, {19, 79, nullptr}, {21, 79, nullptr},  // sides
      {19, 74, nullptr},
  };
  for (const auto& c : clicks) {
    ClickOutcome o = clickOn(askYesNoAt, c.row, c.col, pickerSelector);
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    if (c.answer) {
      EXPECT_TRUE(o.endedByClick);
      EXPECT_EQ(o.answer, c.answer);
      // Here a click leaves the button down and the pointer shown, the opposite of askYesNo; the
      // OK box drawn next relies on it.
      EXPECT_EQ(o.mouseButton, "DOWN");
      EXPECT_TRUE(o.pointerShown);
    } else {
      EXPECT_FALSE(o.endedByClick);
      EXPECT_EQ(o.answer, "Z");
      EXPECT_FALSE(o.pointerShown);
    }
  }
}

// The corner at 20,75 puts " OK " at row 21, columns 76 to 79, over the NO cells of the selector
// above, so a press on NO is also a press on OK.
void pickerOkBox(TestApp& t) {
  t.settings.dialog.okRow = 20;
  t.settings.dialog.okCol = 75;
}

TEST(OkBoxAt, OnlyTheFourCellsOfOkCount) {
  const Click clicks[] = {
      {21, 76, ""},      {21, 77, ""},      {21, 78, ""},
      {21, 79, ""},      {21, 75, nullptr}, {21, 80, nullptr},  // sides
      {20, 77, nullptr}, {22, 77, nullptr},                     // top and bottom
      {10, 10, nullptr},
  };
  for (const auto& c : clicks) {
    ClickOutcome o = clickOn(okBoxAt, c.row, c.col, pickerOkBox);
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    // A hit and a miss both leave answer empty in an OK dialog, so in this table the string only
    // marks a hit and nullptr a miss.
    EXPECT_EQ(o.endedByClick, c.answer != nullptr);
    EXPECT_EQ(o.answer, "");
    EXPECT_EQ(o.mouseButton, c.answer ? kButtonDown : kButtonUp);
    EXPECT_FALSE(o.pointerShown);
  }
}

// Every round sets the button to up, the next poll finds it down on the dividing row again, and
// the selector is redrawn. That goes on for half a second, then the release lets the wait reach
// the key.
TEST(YesNoDialogs, AMissHeldDownKeepsRedrawingUntilReleased) {
  TestApp t;
  prepare(t);
  showMessagePanel(t.app);
  t.terminal.pressMouse(17, 71);  // the middle row
  t.terminal.pause(0.5);
  t.terminal.releaseMouse(17, 71);
  // Typed after the half second, well past the first round that drops early keys, so typeText is
  // enough.
  t.terminal.typeText("n");
  askYesNo(t.app);
  EXPECT_EQ(t.settings.dialog.answer, "N");
}

TEST(YesNoDialogs, AButtonHeldFromAMissAndDraggedOntoALabelAnswers) {
  // The wait looks at the button state, not at new presses: a held button
  // that reaches YES counts as a click there.
  TestApp t;
  prepare(t);
  showMessagePanel(t.app);
  t.terminal.pressMouse(17, 71);
  t.terminal.pause(0.5);
  // The last argument keeps the left button held during the move. The cell becomes mouseRow 15,
  // mouseCol 70, which is on YES.
  t.terminal.moveMouse(16, 71, 1);
  askYesNo(t.app);
  EXPECT_EQ(t.settings.dialog.answer, "Y");
}

// --- pointer and pacing ---------------------------------------------------------

TEST(AskYesNo, AKeyLeavesThePointerAsItWas) {
  // With a key ready at the first read no poll runs, and the key path returns without touching the
  // pointer. The only calls are the hide and show at the top of the round, which must cancel out
  // whether the pointer was shown or hidden before.
  for (bool shownBefore : {false, true}) {
    TestApp t;
    prepare(t);
    showMessagePanel(t.app);
    if (shownBefore) t.console.mouseShow();
    // There for the first read, before any poll shows the pointer.
    t.terminal.afterPresent();
    t.terminal.typeText("y");
    askYesNo(t.app);
    EXPECT_EQ(t.console.pointerShown(), shownBefore);
  }
}

TEST(Dialogs, PointerOnReturn) {
  struct Case {
    const char* name;
    Dialog dialog;
    int clickRow, clickCol;
    bool shownAfterKey, shownAfterClick;
  } cases[] = {
      {"waitOk", waitOk, 17, 71, false, false},
      {"okBoxAt", okBoxAt, 21, 76, false, false},
      {"askYesNo", askYesNo, 16, 71, true, false},  // the polls showed it
      {"askYesNoAt", askYesNoAt, 19, 76, false, true},
  };
  for (const auto& c : cases) {
    for (bool byClick : {false, true}) {
      TestApp t;
      prepare(t);
      pickerSelector(t);
      pickerOkBox(t);
      showMessagePanel(t.app);
      // Long enough for several polls, and a poll shows the pointer. The differences in the table
      // then come from what each dialog does on its way out.
      t.terminal.pause(0.35);
      if (byClick)
        t.terminal.click(c.clickRow, c.clickCol);
      else
        t.terminal.typeText("x");
      c.dialog(t.app);
      EXPECT_EQ(t.console.pointerShown(), byClick ? c.shownAfterClick : c.shownAfterKey)
          << c.name << (byClick ? " by click" : " by key");
    }
  }
}

TEST(Dialogs, PauseATenthAfterAClickAndTheOkDialogsAfterAKey) {
  struct Case {
    const char* name;
    Dialog dialog;
    int clickRow, clickCol;
    // A key costs the OK dialogs their closing 0.1 and the questions nothing. A click costs 0.1
    // for the poll that sees it and 0.1 for the delay after it, 0.2 in all.
    double afterKey, afterClick;  // virtual seconds for a key at once / a click ending the first poll
  } cases[] = {
      {"waitOk", waitOk, 17, 71, 0.1, 0.2},
      {"okBoxAt", okBoxAt, 21, 76, 0.1, 0.2},
      {"askYesNo", askYesNo, 16, 71, 0.0, 0.2},
      {"askYesNoAt", askYesNoAt, 19, 76, 0.0, 0.2},
  };
  for (const auto& c : cases) {
    for (bool byClick : {false, true}) {
      TestApp t;
      prepare(t);
      pickerSelector(t);
      pickerOkBox(t);
      if (byClick) {
        t.terminal.pause(0.1);
        t.terminal.click(c.clickRow, c.clickCol);
      } else {
        t.terminal.answer("x");
      }
      c.dialog(t.app);
      EXPECT_NEAR(t.clock.now(), byClick ? c.afterClick : c.afterKey, 1e-9)
          << c.name << (byClick ? " by click" : " by key");
    }
  }
}

// --- entering with the button down ----------------------------------------------

TEST(OkBoxAt, RightAfterAClickOnNoOfThePickerSelectorEndsAtOnce) {
  TestApp t;
  prepare(t);
  pickerSelector(t);
  pickerOkBox(t);
  // The poll leaves mouseRow 20 and mouseCol 76 with the button down. okBoxAt finds the button
  // down before it reads or polls anything, and the cell matches okRow 20 and columns 75 to 78, so
  // it ends on this same press.
  t.terminal.click(21, 77);
  askYesNoAt(t.app);
  ASSERT_EQ(t.settings.dialog.answer, "N");
  // Nothing more is scripted: waiting would fail with ScriptExhausted.
  okBoxAt(t.app);
  // The box is drawn before the wait, so it is on the screen even though it ended at once.
  EXPECT_EQ(t.text(21, 75, 80), "║ OK ║");
  EXPECT_FALSE(t.console.pointerShown());
}

TEST(OkBoxAt, AfterAKeyAnswerOfThePickerSelectorWaits) {
  TestApp t;
  prepare(t);
  pickerSelector(t);
  pickerOkBox(t);
  t.terminal.answer("n");
  askYesNoAt(t.app);
  ASSERT_EQ(t.settings.dialog.answer, "N");
  // A key answer leaves mouseButton up, so the box has no old press to take and polls until the
  // script gives out.
  EXPECT_THROW(okBoxAt(t.app), ScriptExhausted);
}

// With the button down on entry there is no new poll: the stored cell decides. 17,72 is the last
// cell of the panel's OK button and 20,78 the last of the box, since okCol 75 plus 3 is 78; 20,74
// is the box's left frame.
TEST(OkDialogs, EnteredWithTheButtonDownHitTestTheLastPollsCell) {
  struct Case {
    const char* name;
    Dialog dialog;
    int16_t mouseRow, mouseCol;  // zero-based, as the last poll left them
    bool endsAtOnce;
  } cases[] = {
      {"waitOk on the button", waitOk, 17, 72, true},
      {"waitOk outside", waitOk, 19, 72, false},
      {"okBoxAt on OK", okBoxAt, 20, 78, true},
      {"okBoxAt on its frame", okBoxAt, 20, 74, false},
  };
  for (const auto& c : cases) {
    TestApp t;
    prepare(t);
    pickerOkBox(t);
    showMessagePanel(t.app);
    t.settings.dialog.mouseButton = "DOWN";
    t.settings.dialog.mouseRow = c.mouseRow;
    t.settings.dialog.mouseCol = c.mouseCol;
    // Decides between the two ways out: still unread after a hit on the stored cell, used up when
    // the dialog had to wait after all.
    t.terminal.typeText("z");
    c.dialog(t.app);
    SCOPED_TRACE(c.name);
    if (c.endsAtOnce) {
      EXPECT_EQ(t.console.readKey(), "z");
      EXPECT_EQ(t.settings.dialog.mouseButton, "DOWN");
    } else {
      // Redrawn once, then the key ended the normal wait.
      EXPECT_EQ(t.console.readKey(), "");
      EXPECT_EQ(t.settings.dialog.mouseButton, kButtonUp);
    }
  }
}

TEST(YesNoDialogs, ForgetAButtonLeftDownOnEntry) {
  for (Dialog dialog : {askYesNo, askYesNoAt}) {
    TestApp t;
    prepare(t);
    pickerSelector(t);
    // Both questions set the button to up before they wait, so the old press on YES must not
    // answer; the key "q" has to.
    t.settings.dialog.mouseButton = "DOWN";
    t.settings.dialog.mouseRow = 15;  // on YES of the panel selector
    t.settings.dialog.mouseCol = 70;
    t.terminal.answer("q");
    dialog(t.app);
    EXPECT_EQ(t.settings.dialog.answer, "Q");
  }
}

// --- without a mouse -------------------------------------------------------------

TEST(Dialogs, WithoutAMouseOnlyKeysEndThemAndThePointerNeverShows) {
  struct Case {
    const char* name;
    Dialog dialog;
    int clickRow, clickCol;
    const char* answer;
  } cases[] = {
      {"waitOk", waitOk, 17, 71, ""},
      {"okBoxAt", okBoxAt, 21, 76, ""},
      {"askYesNo", askYesNo, 16, 71, "K"},
      {"askYesNoAt", askYesNoAt, 19, 76, "K"},
  };
  for (const auto& c : cases) {
    TestApp t(false);
    prepare(t);
    ASSERT_EQ(t.settings.run.mousePresent, "NO");
    pickerSelector(t);
    pickerOkBox(t);
    showMessagePanel(t.app);
    // The script clicks right on a cell that would end the dialog, but without a mouse the polls
    // report no button, so the key sent after it must be the one that ends the wait.
    t.terminal.click(c.clickRow, c.clickCol);
    t.terminal.pause(0.3);
    t.terminal.typeText("k");
    c.dialog(t.app);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.console.readKey(), "") << "ended before the key";
    EXPECT_EQ(t.settings.dialog.answer, c.answer);
    EXPECT_EQ(t.settings.dialog.mouseButton, "UP");
    EXPECT_FALSE(t.console.pointerShown());
    EXPECT_FALSE(t.terminal.pointer().visible);
  }
}

// --- the poll ---------------------------------------------------------------------

TEST(PollMouse, ReportsZeroBasedCellAndLeftOrRightButton) {
  // The status is in pixels, eight to a cell: 25,80 becomes 24,79. Button bits 1 and 2 give
  // "DOWN"; 4 alone is masked out.
  struct Case {
    int row, col, buttons;
    int16_t expectRow, expectCol;
    const char* button;
  } cases[] = {
      {1, 1, 0, 0, 0, "UP"},       {5, 10, 0, 4, 9, "UP"},    {25, 80, 1, 24, 79, "DOWN"},
      {12, 40, 2, 11, 39, "DOWN"}, {12, 40, 4, 11, 39, "UP"},  // the middle button is ignored
  };
  for (const auto& c : cases) {
    TestApp t;
    prepare(t);
    // The poll's pause ends as the report comes.
    t.terminal.pause(0.1);
    t.terminal.moveMouse(c.row, c.col, c.buttons);
    // Values that no poll returns, so a result pollMouse failed to set would show.
    int16_t col = -1, row = -1;
    std::string button = "x";
    pollMouse(t.app, col, row, button, "YES");
    EXPECT_EQ(row, c.expectRow);
    EXPECT_EQ(col, c.expectCol);
    EXPECT_EQ(button, c.button) << c.row << "," << c.col << " buttons " << c.buttons;
    EXPECT_NEAR(t.clock.now(), 0.1, 1e-9);
  }
}

TEST(PollMouse, ShowsThePointerOnlyWhenAMouseIsPresent) {
  for (const char* present : {"YES", "NO"}) {
    TestApp t;
    prepare(t);
    int16_t col = 0, row = 0;
    std::string button;
    // Only the argument differs between the two runs: pollMouse goes by the text it is given, not
    // by the setting in the app.
    pollMouse(t.app, col, row, button, present);
    pollMouse(t.app, col, row, button, present);
    EXPECT_EQ(t.console.pointerShown(), std::string(present) == "YES") << present;
    t.console.mouseHide();  // repeated shows did not stack
    EXPECT_FALSE(t.console.pointerShown()) << present;
  }
}

// Nobody at the screen: no dialog waits (the script is empty and any wait
// fails at once); the panel dialogs hand on, a question is answered no.
TEST(UnattendedDialogs, NeverWaitAndPanelDialogsHandOn) {
  struct Case {
    const char* name;
    Dialog dialog;
    int handedOn;
    const char* answer;
  } cases[] = {
      {"waitOk", waitOk, 1, ""},
      {"askYesNo", askYesNo, 1, "N"},
      {"askYesNoAt", askYesNoAt, 0, "N"},
      {"okBoxAt", okBoxAt, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    prepare(t);
    // Replaces the few seconds that prepare allows.
    t.terminal.setIdleLimit(0);
    RecordingSink sink(t);
    // Neither expected answer is "Y", so each dialog has to write its own.
    t.settings.dialog.answer = "Y";
    writeMessage(t.app, {"Something."});
    c.dialog(t.app);
    EXPECT_EQ(sink.handedOn, c.handedOn);
    if (c.handedOn) {
      EXPECT_EQ(sink.shown, "Something.");
    }
    // The dialogs themselves neither clear the panel nor add lines to it, so the message is the
    // only entry.
    EXPECT_EQ(sink.lines, (PanelLines{{16, "Something."}}));
    EXPECT_EQ(t.settings.dialog.answer, c.answer);
  }
}

}  // namespace
}  // namespace tf
