/*
 * Tests the measuring, checking and composing of UTF-8 text, first on chosen samples and then on
 * Unicode as a whole. The samples pin down cell counts and what happens to bytes that are not
 * UTF-8. The last test holds composedText against utf8proc itself, because composeText calls the
 * library only when its own quick look finds a character that could change.
 */
#include "core/unicode_text.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>

#include "platform/cp437.h"

namespace tf {
namespace {

TEST(UnicodeText, CellsOfCharacters) {
  // In the sample that is not UTF-8, 0xE1 would start a three-byte sequence but only "e" follows,
  // so g, r, the two stray bytes and e make 5 cells. Its literal is split because "\xe1e" would be
  // read as one longer hex escape.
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
      {"devanagari: a letter and its spacing vowel sign", "कि", 2},
      {"devanagari: a non-spacing mark stands on its letter", "कं", 1},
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
  // The last byte, 0xE1, has no room for its sequence, so it is looked up as U+00E1, which is
  // below U+0300, and the text comes back without a library call.
  EXPECT_EQ(composedText("gr\x81\xe1"), "gr\x81\xe1");
}

// The quick look that spares most texts the library's composition must
// never pass over one that composition changes: every character, alone and
// decomposed, composes as the library composes it.
TEST(UnicodeText, CompositionIsNeverSkippedWhereItChangesTheText) {
  // The yardstick: the same options as composeText, with no quick look before them. Text the
  // library refuses comes back unchanged, as composeText leaves it.
  auto libraryComposed = [](const std::string& text) {
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t size = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
        &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::string composed =
        size < 0 ? text : std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
    std::free(out);
    return composed;
  };
  int mismatches = 0;
  for (char32_t ch = 0x300; ch <= 0x10FFFF && mismatches < 5; ++ch) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    std::string alone;
    platform::appendUtf8(alone, ch);
    utf8proc_int32_t parts[8];
    int boundary = 0;
    const utf8proc_ssize_t count =
        utf8proc_decompose_char(static_cast<utf8proc_int32_t>(ch), parts, 8, UTF8PROC_DECOMPOSE, &boundary);
    std::string decomposed;
    // The count can be the room needed rather than the room given, so the loop also stops at the
    // end of parts.
    for (utf8proc_ssize_t i = 0; i < count && i < 8; ++i)
      platform::appendUtf8(decomposed, static_cast<char32_t>(parts[i]));
    // The "a" in front gives a mark something to compose with: U+0301 alone stays, but after "a"
    // it must become á.
    for (const std::string& text : {alone, "a" + alone, decomposed}) {
      if (composedText(text) != libraryComposed(text)) {
        ++mismatches;
        ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(ch);
      }
    }
  }
}

}  // namespace
}  // namespace tf
