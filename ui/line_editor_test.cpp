/*
 * Runs whole questions on a console with scripted keys, then reads the screen back by 1-based row
 * and column to check the returned reply, its echo and the cells that must stay untouched. The
 * keys are scripted before each call, since it returns only once a reply is accepted. The last
 * test calls the reply rules directly.
 */
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_app.h"
#include "ui/console.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

using testing::TestApp;

TEST(LineEditor, ReadLineEchoesEditsAndTrims) {
  TestApp t;
  t.console.locate(16, 12);
  // Two blanks, abx less its x, then c and two more blanks make seven characters. The echo shows
  // them untrimmed, so the cursor ends at column 12 + 6 + 7 = 25, while the returned reply is
  // trimmed to abc.
  t.terminal.answer("  abx");
  t.terminal.pressKey("\b");
  t.terminal.typeText("c  \r");
  EXPECT_EQ(t.console.readLine("Name: "), "abc");
  EXPECT_EQ(t.text(16, 12, 22), "Name:   abc");
  EXPECT_EQ(t.console.cursorCol(), 12 + 6 + 7);
}

TEST(LineEditor, ReadLineRefusesACommaOutsideQuotes) {
  TestApp t;
  t.console.locate(16, 12);
  t.terminal.answer("a,b\r");
  t.terminal.answer("\"a,b\"\r");
  EXPECT_EQ(t.console.readLine("? "), "a,b");
  EXPECT_TRUE(t.everShown(17, "Redo from start"));
}

TEST(LineEditor, ReadNumberTakesWholeNumbersInRange) {
  // One string may hold two replies: abc and 40000 are refused, and what follows their Enter
  // answers the second ask, which does not drop keys typed ahead.
  struct Case {
    const char* typed;
    int16_t value;
  } cases[] = {{"\r", 0},    {"12\r", 12},    {"-32768\r", -32768},
               {"2.5\r", 2}, {"abc\r7\r", 7}, {"40000\r1\r", 1}};
  for (const auto& c : cases) {
    TestApp t;
    t.terminal.answer(c.typed);
    EXPECT_EQ(t.console.readNumber("n"), c.value) << c.typed;
  }
}

// The digits 0-9 over and over: a long reply whose every part tells where it
// came from.
std::string digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST(LineEditor, TheReplyStaysInItsFieldAndScrollsThere) {
  struct Case {
    const char* name;
    bool panel;
    int row, col;
    std::string prompt;
    int fieldFrom, fieldTo;  // the columns the reply may take
  } cases[] = {
      {"in the message panel", true, 16, 12, "Enter new data path: ", 33, 68},
      {"on the status line", false, 25, 1, "Enter the number of your printer selection: ", 45, 80},
      // The row's last cell is left; a field of one cell shows only the cursor.
      {"after a prompt that fills its row", false, 10, 1, std::string(80, '.'), 80, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.startLikeProgram();
    if (c.panel) showMessagePanel(t.app);
    t.console.locate(24, 1);
    t.console.printText("row 24 stays");
    t.console.locate(c.row, c.col);
    const std::string reply = digits(100);
    t.terminal.answer(reply + "\r");
    EXPECT_EQ(t.console.readLine(c.prompt), reply);
    // In the panel the 21-character prompt from column 12 leaves columns 33 to 68, 36 cells: the
    // last 35 digits and a blank under the cursor.
    const int width = c.fieldTo - c.fieldFrom + 1;
    // The field shows the reply's end, the cursor after it on the field's
    // last cell.
    if (width > 1) {
      EXPECT_EQ(t.text(c.row, c.fieldFrom, c.fieldTo), reply.substr(reply.size() - (width - 1)) + " ");
    }
    EXPECT_EQ(t.console.cursorRow(), c.row);
    EXPECT_EQ(t.console.cursorCol(), c.fieldTo);
    if (c.panel) {
      EXPECT_EQ(t.text(16, 69, 69), "║");
      EXPECT_EQ(t.text(16, 70, 80), std::string(11, ' '));
    }
    // Only the row 10 case gets here; the row below it starts out blank, so a character there
    // would be a reply that wrapped.
    if (!c.panel && c.row < 24) {
      EXPECT_EQ(t.text(c.row + 1, 1, 80), std::string(80, ' ')) << "no wrap";
    }
    EXPECT_EQ(t.text(24, 1, 12), "row 24 stays") << "no scroll";
  }
}

TEST(LineEditor, EditingKeysEditTheReplyInPlace) {
  TestApp t;
  t.console.locate(5, 1);
  // The reply goes abc, aXbc, aXbcde, then Xbcde after Home and Delete, and bcde once Right steps
  // past the X and the backspace removes it. It was six characters at its longest, so columns 7
  // and 8 must be blanked again.
  t.terminal.answer("abc");
  for (uint8_t k : {key::kLeft, key::kLeft}) t.terminal.pressExtended(k);
  t.terminal.typeText("X");
  t.terminal.pressExtended(key::kEnd);
  t.terminal.typeText("de");
  t.terminal.pressExtended(key::kHome);
  t.terminal.pressExtended(key::kDelete);
  t.terminal.pressExtended(key::kRight);
  t.terminal.pressKey("\b");
  t.terminal.pressEnter();
  EXPECT_EQ(t.console.readLine("? "), "bcde");
  EXPECT_EQ(t.text(5, 1, 8), "? bcde  ");  // what the deleted characters showed is blank again

  TestApp e;
  e.terminal.answer("abc\x1bxy\r");  // Esc clears the reply
  EXPECT_EQ(e.console.readLine("? "), "xy");
  EXPECT_EQ(e.text(1, 1, 6), "? xy  ");
}

// A screen of a question: the panel with text on its rows 17 and 18, and a
// line of text on row 24.
void questionScreen(TestApp& t) {
  t.startLikeProgram();
  showMessagePanel(t.app);
  panelLine(t.app, 17, "<Enter> for /home/start");
  panelLine(t.app, 18, "This is where Tersefile finds its datafiles.");
  t.console.locate(24, 1);
  t.console.printText("row 24 of the screen");
}

// The message starts at the prompt's column, and a panel row is read from column 11: a prompt at
// column 12 gives one leading blank, one at column 24 gives 13. Row 18 has the panel's bottom
// frame below it and row 25 is the last, so there the message goes above.
TEST(LineEditor, RedoFromStartStandsAloneOnItsRowUntilTheNextReply) {
  struct Case {
    const char* name;
    int promptRow, promptCol;
    int redoRow;
    const char* shown;  // the redo row between its frames while asked again
  } cases[] = {
      {"below the prompt", 16, 12, 17, " Redo from start"},
      {"above a prompt on the panel's last row", 18, 24, 17, "             Redo from start"},
      {"above a prompt on the last row", 25, 1, 24, "Redo from start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Asked again: the reply blank, the message alone on its row, no frame
    // touched.
    TestApp t;
    questionScreen(t);
    t.console.locate(c.promptRow, c.promptCol);
    t.terminal.answer("a,b\r");
    t.terminal.setIdleLimit(5);
    // No second reply is scripted, so the wait throws and leaves the screen as it stands while the
    // question is asked again.
    EXPECT_THROW(t.console.readLine("Path: "), platform::ScriptExhausted);
    const bool panelRow = c.redoRow >= 16 && c.redoRow <= 18;
    std::string row = t.text(c.redoRow, panelRow ? 11 : 1, panelRow ? 68 : 80);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, c.shown);
    EXPECT_EQ(t.text(c.promptRow, c.promptCol, c.promptCol + 8), "Path:    ");
    EXPECT_EQ(t.text(c.redoRow, 10, 10) + t.text(c.redoRow, 69, 69), panelRow ? "║║" : "  ");
    EXPECT_EQ(t.text(19, 10, 12), "╚══");

    // The next reply brings back what the message covered.
    TestApp again;
    questionScreen(again);
    std::vector<std::string> before;
    for (int r = 1; r <= Console::kRows; ++r) before.push_back(again.row(r));
    again.console.locate(c.promptRow, c.promptCol);
    again.terminal.answer("a,b\r");
    again.terminal.answer("ok\r");
    EXPECT_EQ(again.console.readLine("Path: "), "ok");
    for (int r = 1; r <= Console::kRows; ++r) {
      // The prompt's row differs, as it now holds the prompt and ok.
      if (r != c.promptRow) {
        EXPECT_EQ(again.row(r), before[r - 1]) << "row " << r;
      }
    }
  }
}

TEST(LineEditor, ReplyRules) {
  // Quotes are removed only when the reply begins with one. An unclosed opening quote is dropped
  // and still lets the comma after it through, while text after a closing quote refuses the reply.
  struct TextCase {
    const char* typed;
    bool accepted;
    const char* reply;  // as accepted
  } texts[] = {{"  abc  ", true, "abc"},
               {"   ", true, ""},
               {"a,b", false, ""},
               {"\"a,b\"", true, "a,b"},
               {"  \"a, b \"  ", true, "a, b "},
               {"\"open, quote", true, "open, quote"},
               {"\"ab\" c", false, ""},
               {"x\"a,b\"", true, "x\"a,b\""},
               {"x\"a\",b", false, ""}};
  for (const auto& c : texts) {
    std::string reply = c.typed;
    ASSERT_EQ(acceptTextReply(reply), c.accepted) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(reply, c.reply) << c.typed;
    }
  }

  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. An empty reply is no number
  // here; readNumber takes it as 0 before parsing.
  struct NumberCase {
    const char* reply;
    std::optional<int16_t> value;
  } numbers[] = {{"12", 12}, {"+7", 7}, {"-32768", -32768}, {"32767", 32767}, {"32768", {}},  {"2.5", 2},
                 {"3.5", 4}, {".5", 0}, {"1.", 1},          {"1e2", 100},     {"1.5E+1", 15}, {"1e", {}},
                 {".", {}},  {"-", {}}, {"1 2", {}},        {"0x10", {}},     {"", {}}};
  for (const auto& c : numbers) EXPECT_EQ(parseNumberReply(c.reply), c.value) << c.reply;
}

}  // namespace
}  // namespace tf
