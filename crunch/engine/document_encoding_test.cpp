#include "crunch/engine/document_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crunch/engine/crunch_writer.h"

namespace tf {
namespace {

TEST(DocumentEncoding, TfencodingNamesCodePage437ElseUtf8) {
  struct Case {
    std::optional<std::string> value;
    DocumentEncoding expected;
  } cases[] = {
      {std::nullopt, DocumentEncoding::utf8}, {"", DocumentEncoding::utf8},
      {"utf-8", DocumentEncoding::utf8},      {"UTF8", DocumentEncoding::utf8},
      {"latin1", DocumentEncoding::utf8},     {"cp4370", DocumentEncoding::utf8},
      {"cp437", DocumentEncoding::cp437},     {"CP437", DocumentEncoding::cp437},
      {"ibm437", DocumentEncoding::cp437},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(documentEncoding(c.value), c.expected) << c.value.value_or("(unset)");
    EXPECT_EQ(documentLineConverter(c.value) == nullptr, c.expected == DocumentEncoding::cp437);
  }
}

// A one-column crunch on printer type 1 (or the laser) with the wrap point
// given and 10 lines per mini-page; the text lines of every block, without
// header, separator and gaps.
struct Crunched {
  std::vector<std::string> lines;
  CrunchResult result;
};

enum class Graphics { on, off };

Crunched crunch(const std::string& document, const std::optional<std::string>& tfencoding, Graphics graphics,
                int wrapPoint = 64, bool laser = false) {
  Crunched result;
  CrunchLayout layout;
  layout.laser = laser;
  layout.twoColumns = false;
  layout.graphics = graphics == Graphics::on;
  layout.wrapPoint = wrapPoint;
  layout.linesPerPage = 10;
  layout.documentName = "doc.txt";
  LineReader input = LineReader::fromMemory(document);
  std::string out;
  CrunchWriter writer(&out);
  CrunchObserver observer;
  CrunchResult& crunched = result.result;
  runCrunch(layout, crunched, input, writer, observer, documentLineConverter(tfencoding));
  // Blocks of linesPerPage + 4 lines: header, empty, linesPerPage - 1 text
  // lines, separator, two empty lines.
  std::vector<std::string> all;
  for (size_t pos = 0; pos < out.size();) {
    size_t end = out.find("\r\n", pos);
    all.push_back(out.substr(pos, end - pos));
    pos = end + 2;
  }
  const size_t block = 10 + 4;
  for (size_t b = 0; b + block <= all.size(); b += block) {
    for (size_t k = 2; k < 2 + 9; ++k) result.lines.push_back(all[b + k]);
  }
  return result;
}

const std::string kAccents = "caf\xc3\xa9 \xc3\xbc \xe2\x94\x80 \xe6\xbc\xa2";  // café ü ─ 漢

TEST(DocumentEncoding, Utf8CharactersBecomeCodePage437BeforeCleaning) {
  struct Case {
    std::optional<std::string> tfencoding;
    Graphics graphics;
    std::string expected;
  } cases[] = {
      // é 82, ü 81, ─ C4; 漢 has no code page 437 character.
      {std::nullopt, Graphics::on, "caf\x82 \x81 \xc4 ?"},
      {"utf-8", Graphics::on, "caf\x82 \x81 \xc4 ?"},
      {"klingon", Graphics::on, "caf\x82 \x81 \xc4 ?"},
      // Graphics off: the three code page 437 characters are 128 or more and
      // become "*"; "?" is ASCII and stays.
      {std::nullopt, Graphics::off, "caf* * * ?"},
      // Code page 437 documents: every byte is a character (é is C3 A9).
      {"cp437", Graphics::on, kAccents},
      {"cp437", Graphics::off, "caf** ** *** ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tfencoding.value_or("(unset)") + (c.graphics == Graphics::on ? " on" : " off"));
    Crunched r = crunch(kAccents + "\n", c.tfencoding, c.graphics);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0], c.expected);
  }
}

TEST(DocumentEncoding, LineLengthsCountCharacters) {
  std::string e64, e65;
  for (int i = 0; i < 64; ++i) e64 += "\xc3\xa9";
  e65 = e64 + "\xc3\xa9";
  // 64 characters in 128 bytes fit a wrap point of 64.
  Crunched fits = crunch(e64 + "\n", std::nullopt, Graphics::on);
  EXPECT_EQ(fits.lines[0], std::string(64, '\x82'));
  EXPECT_EQ(fits.result.stats.wrapCount, 0);
  // One more is cut after 64 characters, not inside a character.
  Crunched cut = crunch(e65 + "\n", std::nullopt, Graphics::on);
  EXPECT_EQ(cut.lines[0], std::string(64, '\x82'));
  EXPECT_EQ(cut.lines[1], "\x82");
  EXPECT_EQ(cut.result.stats.wrapCount, 1);
  // Taken as code page 437 bytes, the 64 characters are 128 and are cut.
  Crunched bytes = crunch(e64 + "\n", "cp437", Graphics::on);
  EXPECT_EQ(bytes.lines[0].size(), 64u);
  EXPECT_EQ(bytes.result.stats.wrapCount, 1);
}

TEST(DocumentEncoding, LinesThatAreNotUtf8AreKeptByteForByte) {
  // A code page 437 document line (é is 82, a lone byte that no UTF-8
  // sequence starts with) and one with a cut UTF-8 sequence at its end; the
  // next line, valid UTF-8, is still converted.
  const std::string document = "caf\x82\nab\xc3\nd\xc3\xa9j\xc3\xa0\n";
  Crunched r = crunch(document, std::nullopt, Graphics::on);
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[0], "caf\x82");
  EXPECT_EQ(r.lines[1], "ab\xc3");
  EXPECT_EQ(r.lines[2], "d\x82j\x85");
}

TEST(DocumentEncoding, TheLaserGetsStarsForEveryCharacterBeyondAscii) {
  // The laser turns graphics off at the first text; the converted characters
  // are 128 or more, so each prints as one "*", not one per UTF-8 byte.
  Crunched r = crunch(kAccents + "\n", std::nullopt, Graphics::on, 64, true);
  EXPECT_EQ(r.lines[0], "caf* * * ?");
  EXPECT_TRUE(r.result.graphicsTurnedOff);
}

TEST(DocumentEncoding, ControlCharactersInUtf8LinesAreStillDropped) {
  // U+0085 (NEL) has no code page 437 character: "?"; a tab inside a UTF-8
  // line is dropped by cleaning as in any line.
  Crunched r = crunch("\xc3\xa9\tx\xc2\x85\n", std::nullopt, Graphics::on);
  EXPECT_EQ(r.lines[0], "\x82x?");
}

}  // namespace
}  // namespace tf
