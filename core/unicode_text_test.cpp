#include "core/unicode_text.h"

#include <gtest/gtest.h>

namespace tf {
namespace {

TEST(UnicodeText, CellsOfCharacters) {
  struct Case {
    const char* name;
    std::string text;
    size_t cells;
  } cases[] = {
      {"ascii", "abc", 3},
      {"accented, composed", "é", 1},
      {"accented, decomposed", "e\xcc\x81", 1},
      {"combining marks alone", "\xcc\x81\xcc\x82", 0},
      {"cjk wide", "漢字", 4},
      {"fullwidth letter", "Ａ", 2},
      {"hangul", "한", 2},
      {"box drawing is narrow", "═║", 2},
      {"hebrew and arabic", "שלום سلام", 9},
      {"control characters take none", "a\tb\x07", 2},
      {"not utf-8: a cell a byte",
       "gr\x81\xe1"
       "e",
       5},
      {"emoji", "😀", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textCells(c.text), c.cells);
  }
}

TEST(UnicodeText, ValidityAndComposition) {
  EXPECT_TRUE(isValidUtf8("plain"));
  EXPECT_TRUE(isValidUtf8("grüße 漢"));
  EXPECT_FALSE(isValidUtf8("gr\x81\xe1"));
  EXPECT_FALSE(isValidUtf8("\xe2\x95"));  // cut short
  EXPECT_EQ(composedText("e\xcc\x81"), "é");
  EXPECT_EQ(composedText("A\xcc\x8a"), "Å");
  EXPECT_EQ(composedText("\xcc\x81"), "\xcc\x81");  // a mark with nothing to stand on stays
  EXPECT_EQ(composedText("ﬁ"), "ﬁ");                // composition keeps ligatures
  EXPECT_EQ(composedText("gr\x81\xe1"), "gr\x81\xe1");
}

}  // namespace
}  // namespace tf
