#include "ui/reply_field.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ui/key_queue.h"

namespace tf {
namespace {

// A script of words: Left Right Home End Del BS Esc Enter, Up (a key that
// does nothing here), ^A (a control character), _ (a blank); any other word
// is typed.  Returns whether Enter ended the reply.
bool play(ReplyField& f, const std::string& script) {
  std::istringstream in(script);
  std::string w;
  bool entered = false;
  auto apply = [&](const std::string& k) { entered = f.apply(k) || entered; };
  while (in >> w) {
    if (w == "Left")
      apply(key::extended(key::kLeft));
    else if (w == "Right")
      apply(key::extended(key::kRight));
    else if (w == "Home")
      apply(key::extended(key::kHome));
    else if (w == "End")
      apply(key::extended(key::kEnd));
    else if (w == "Del")
      apply(key::extended(key::kDelete));
    else if (w == "Up")
      apply(key::extended(key::kUp));
    else if (w == "BS")
      apply(std::string(1, key::kBackspace));
    else if (w == "Esc")
      apply(std::string(1, key::kEscape));
    else if (w == "Enter")
      apply(std::string(1, key::kEnter));
    else if (w == "^A")
      apply("\x01");
    else if (w == "_")
      apply(" ");
    else
      for (char c : w) apply(std::string(1, c));
  }
  return entered;
}

TEST(ReplyField, EditingKeys) {
  struct Case {
    const char* script;
    const char* text;
    size_t cursor;
    size_t maxLength = 255;
  } cases[] = {
      {"abc", "abc", 3},
      {"abc Left Left X", "aXbc", 2},
      {"abc Home X", "Xabc", 1},
      {"abc Home End X", "abcX", 4},
      {"abc Left BS", "ac", 1},
      {"abc Home BS", "abc", 0},  // nothing before the cursor
      {"abc Home Del", "bc", 0},
      {"abc Left Left Del", "ac", 1},
      {"abc Del", "abc", 3},  // nothing at the cursor
      {"abc Left Left Left Left Left", "abc", 0},
      {"abc Home Right Right Right Right", "abc", 3},
      {"abc Esc", "", 0},
      {"abc Left Esc xy", "xy", 2},
      {"ab Up ^A c", "abc", 3},  // other keys do nothing
      {"a _ b", "a b", 3},
      {"abcdef", "abcd", 4, 4},  // no more than the longest reply
      {"abcd Home X", "abcd", 0, 4},
  };
  for (const auto& c : cases) {
    ReplyField f(20, c.maxLength);
    EXPECT_FALSE(play(f, c.script)) << c.script;
    EXPECT_EQ(f.text(), c.text) << c.script;
    EXPECT_EQ(f.cursor(), c.cursor) << c.script;
  }
  ReplyField f(20, 255);
  EXPECT_TRUE(play(f, "ab Left Enter"));
  EXPECT_EQ(f.text(), "ab");
}

TEST(ReplyField, ALongReplyScrollsSoTheCursorStaysInTheField) {
  // A field of 5 cells: the cursor's cell is always one of them, and after a
  // deletion the field shows as much as fits.
  struct Case {
    const char* script;
    size_t cursor, offset, shown;
  } cases[] = {
      {"abcd", 4, 0, 4},
      {"abcde", 5, 1, 4},  // the cursor stands on the cell after the e
      {"abcdefgh", 8, 4, 4},
      {"abcdefgh Home", 0, 0, 5},
      {"abcdefgh Home End", 8, 4, 4},
      {"abcdefgh Left Left Left Left Left", 3, 3, 5},
      {"abcdefgh BS BS BS", 5, 1, 4},
      {"abcdefgh Home Del Del Del Del", 0, 0, 4},
      {"abcdefgh Esc", 0, 0, 0},
  };
  for (const auto& c : cases) {
    ReplyField f(5, 255);
    play(f, c.script);
    EXPECT_EQ(f.cursor(), c.cursor) << c.script;
    EXPECT_EQ(f.offset(), c.offset) << c.script;
    EXPECT_EQ(f.shownLength(), c.shown) << c.script;
  }
  ReplyField one(1, 255);
  play(one, "abc Left");
  EXPECT_EQ(one.offset(), 2u);  // a one-cell field shows the character at the cursor
  EXPECT_EQ(one.shownLength(), 1u);
}

}  // namespace
}  // namespace tf
