/*
 * Checks the conversions between code page 437 and Unicode for literals, single bytes and document
 * lines. A document line is converted whole or not at all: one invalid sequence keeps all its
 * bytes.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace tf::platform {
namespace {

TEST(Cp437, BoxTextsComeFromUtf8Literals) {
  EXPECT_EQ(cp437("╔═╗║╚╝"), "\xC9\xCD\xBB\xBA\xC8\xBC");
  EXPECT_EQ(cp437("╡ ╞ ░ █ é"), "\xB5 \xC6 \xB0 \xDB \x82");
  EXPECT_EQ(cp437("漢"), "?");
}

TEST(Cp437, EveryByteShowsAsOneUnicodeCharacterAndMapsBack) {
  // Starts at 128 because unicodeToCp437 covers ASCII and the upper half, not the glyphs of bytes
  // 1-31.
  for (int b = 128; b < 256; ++b) EXPECT_EQ(unicodeToCp437(cp437ToUnicode(b)), b) << b;
  EXPECT_EQ(cp437ToUnicode(0), U' ');
  EXPECT_EQ(cp437ToUnicode(1), U'☺');
}

TEST(Cp437, DocumentLinesInUtf8BecomeTheirCodePageBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xC3\xBC \xE2\x94\x80 \xE6\xBC\xA2", "caf\x82 \x81 \xC4 ?"},  // é ü ─ 漢
      {"\x82t\x82", "\x82t\x82"},                          // code page 437 bytes, not UTF-8: kept
      {"ok \xC3\xA9 then \xFF", "ok \xC3\xA9 then \xFF"},  // invalid somewhere: kept whole
      {"\xC3", "\xC3"},                                    // truncated sequence
      {"\xE0\x80\x80", "\xE0\x80\x80"},                    // overlong form
      {"", ""},
  };
  for (auto& c : cases) {
    std::string line = c.in;
    // Works in place, so a copy is passed and c.in stays intact for the failure message.
    utf8LineToCp437(line);
    EXPECT_EQ(line, c.out) << c.in;
  }
}

}  // namespace
}  // namespace tf::platform
