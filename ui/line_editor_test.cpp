#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"
#include "ui/console.h"

namespace tf {
namespace {

using testing::TestApp;

TEST(LineEditor, ReadLineEchoesEditsAndTrims) {
  TestApp t;
  t.console.locate(16, 12);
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
  t.terminal.answer("a,b\r\"a,b\"\r");
  EXPECT_EQ(t.console.readLine("? "), "a,b");
  EXPECT_EQ(t.text(17, 12, 26), "Redo from start");
}

TEST(LineEditor, ReadNumberTakesWholeNumbersInRange) {
  struct Case {
    const char* typed;
    int16_t value;
  } cases[] = {{"\r", 0}, {"12\r", 12}, {"-32768\r", -32768}, {"2.5\r", 2},
               {"abc\r7\r", 7}, {"40000\r1\r", 1}};
  for (const auto& c : cases) {
    TestApp t;
    t.terminal.answer(c.typed);
    EXPECT_EQ(t.console.readNumber("n"), c.value) << c.typed;
  }
}

TEST(LineEditor, ReplyRules) {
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

  struct NumberCase {
    const char* reply;
    std::optional<int16_t> value;
  } numbers[] = {{"12", 12},          {"+7", 7},         {"-32768", -32768}, {"32767", 32767},
                 {"32768", {}},       {"2.5", 2},        {"3.5", 4},         {".5", 0},
                 {"1.", 1},           {"1e2", 100},      {"1.5E+1", 15},     {"1e", {}},
                 {".", {}},           {"-", {}},         {"1 2", {}},        {"0x10", {}},
                 {"", {}}};
  for (const auto& c : numbers) EXPECT_EQ(parseNumberReply(c.reply), c.value) << c.reply;
}

}  // namespace
}  // namespace tf
