#include "crunch/engine/document_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crunch/engine/crunch_pass.h"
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
  }
}

enum class Graphics { on, off };

// A crunch on printer type 1 (or the laser) with the wrap point and lines
// per mini-page given: the text lines of every block, without header,
// separator and gaps, and in two columns the whole lines of the file too.
struct Crunched {
  std::vector<std::string> lines;  // one column: the slots; two: the joined lines
  std::vector<std::string> all;    // every line of the crunched file
  CrunchResult result;
};

struct Layout {
  std::optional<std::string> tfencoding;
  Graphics graphics = Graphics::on;
  int wrapPoint = 64;
  bool laser = false;
  bool laserFont = false;
  bool twoColumns = false;
  int linesPerPage = 10;
  std::string name = "doc.txt";
};

Crunched crunch(const std::string& document, const Layout& given = {}) {
  Crunched crunched;
  CrunchLayout layout;
  layout.laser = given.laser;
  layout.laserFont = given.laserFont;
  layout.twoColumns = given.twoColumns;
  layout.graphics = given.graphics == Graphics::on;
  layout.wrapPoint = given.wrapPoint;
  layout.linesPerPage = given.linesPerPage;
  layout.documentName = given.name;
  layout.encoding = documentEncoding(given.tfencoding);
  LineReader input = LineReader::fromMemory(document);
  std::string out;
  CrunchWriter writer(&out);
  CrunchObserver observer;
  runCrunch(layout, crunched.result, input, writer, observer);
  writer.flush();
  for (size_t pos = 0; pos < out.size();) {
    size_t end = out.find("\r\n", pos);
    crunched.all.push_back(out.substr(pos, end - pos));
    pos = end + 2;
  }
  // Blocks of linesPerPage + 4 lines: header, empty, linesPerPage - 1 text
  // lines, separator, two empty lines.
  const size_t lines = static_cast<size_t>(given.linesPerPage);
  for (size_t b = 0; b + lines + 4 <= crunched.all.size(); b += lines + 4) {
    for (size_t k = 2; k < lines + 1; ++k) crunched.lines.push_back(crunched.all[b + k]);
  }
  return crunched;
}

// The first lines, up to the first empty one.
std::vector<std::string> text(const Crunched& crunched) {
  std::vector<std::string> lines;
  for (const std::string& line : crunched.lines) {
    if (line.empty()) break;
    lines.push_back(line);
  }
  return lines;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::string kAccents = "café ü ─ 漢";

TEST(DocumentEncoding, Utf8CharactersStayCharactersAndGraphicsOffStarsThem) {
  struct Case {
    std::optional<std::string> tfencoding;
    Graphics graphics;
    std::string line;
    std::string expected;
  } cases[] = {
      {std::nullopt, Graphics::on, kAccents, kAccents},
      {"utf-8", Graphics::on, kAccents, kAccents},
      {"klingon", Graphics::on, kAccents, kAccents},
      // Graphics off: one "*" for every character beyond ASCII, however many
      // bytes it takes, with the marks that stand on it.
      {std::nullopt, Graphics::off, kAccents, "caf* * * *"},
      {std::nullopt, Graphics::off, "\xcc\x81\xcc\x81z 漢字 e\xcc\x81t\xcc\x81 a \xcc\x81", "*z ** ** a*"},
      {std::nullopt, Graphics::off, "caf\x82 \xff", "caf* *"},  // not UTF-8: a "*" a byte
      // Code page 437 documents: every byte is a character (é is C3 A9).
      {"cp437", Graphics::on, kAccents, kAccents},
      {"cp437", Graphics::off, kAccents, "caf** ** *** ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tfencoding.value_or("(unset)") + (c.graphics == Graphics::on ? " on: " : " off: ") +
                 c.line);
    const Crunched r = crunch(c.line + "\n", {c.tfencoding, c.graphics});
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0], c.expected);
  }
}

TEST(DocumentEncoding, LinesAreCleanedAndComposed) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  } cases[] = {
      // A code page 437 line (é is 82, a lone byte that no UTF-8 sequence
      // starts with) and one with a cut UTF-8 sequence at its end keep their
      // bytes as their code page 437 characters; a control byte still goes.
      {"not utf-8", "caf\x82\x01", "café"},
      {"cut sequence", "ab\xc3", "ab├"},
      {"valid", "d\xc3\xa9j\xc3\xa0", "déjà"},
      // A tab and the C1 control NEL are dropped as control characters.
      {"controls", "\xc3\xa9\tx\xc2\x85", "éx"},
      {"decomposed letters are composed", "e\xcc\x81te\xcc\x81 A\xcc\x8a", "été Å"},
      {"a mark with nothing to compose with stays", "q\xcc\x83", "q\xcc\x83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(crunch(c.line + "\n").lines[0], c.expected);
  }
  // The byte-order mark of a document's start is not text; later it stays.
  const Crunched bom = crunch("\xef\xbb\xbfgrüße\n\xef\xbb\xbfx\n");
  EXPECT_EQ(bom.lines[0], "grüße");
  EXPECT_EQ(bom.lines[1], "\xef\xbb\xbfx");
}

// Wrapping counts cells: a wide character two, a mark none.
TEST(DocumentEncoding, WrapCountsCells) {
  const std::string marks = repeated("\xcc\x81", 1500);  // 3000 bytes, no cells
  struct Case {
    const char* name;
    std::string line;
    int wrapPoint;
    std::vector<std::string> pieces;
    int64_t wraps;
  } cases[] = {
      {"a wide character over the wrap point moves on", "abcd漢字", 5, {"abcd", "漢字"}, 1},
      {"wide characters fill the wrap point", "漢字漢字", 4, {"漢字", "漢字"}, 1},
      {"wrap point 1: a wide character takes a piece of its own", "a漢b", 1, {"a", "漢", "b"}, 3},
      {"only wide characters", repeated("漢", 12), 10, {repeated("漢", 5), repeated("漢", 5), "漢漢"}, 3},
      {"64 composed letters fit 64 cells", repeated("e\xcc\x81", 64), 64, {repeated("é", 64)}, 0},
      {"marks stay with their letter", "abq\xcc\x83z", 2, {"ab", "q\xcc\x83z"}, 1},
      {"spaces break", "漢字 abc def", 6, {"漢字 ", "abc ", "def"}, 3},
      {"a space carrying a mark is no break",
       "a \xcc\x81"
       "bc",
       3,
       {"a \xcc\x81"
        "b",
        "c"},
       1},
      // A line of only marks takes no cells: it is cut where a piece
      // fills its bytes, and still ends.
      {"only combining marks",
       marks,
       64,
       {marks.substr(0, 1024), marks.substr(1024, 1024), marks.substr(2048)},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout;
    layout.wrapPoint = c.wrapPoint;
    const Crunched r = crunch(c.line + "\n", layout);
    EXPECT_EQ(text(r), c.pieces);
    EXPECT_EQ(r.result.stats.wrapCount, c.wraps);
  }
  // Taken as code page 437 bytes, 64 composed letters are 128 and are cut.
  Layout bytes;
  bytes.tfencoding = "cp437";
  const Crunched cp437 = crunch(repeated("é", 64) + "\n", bytes);
  EXPECT_EQ(cp437.lines[0].size(), 64u);
  EXPECT_EQ(cp437.result.stats.wrapCount, 1);
}

// Whatever the wrap point, lines per mini-page and text, the pieces give the
// composed line back in order, and no piece overflows: its cells are within
// the wrap point (a wider character alone excepted), its bytes within the
// slot.
TEST(DocumentEncoding, NoTextIsLostAndNoPieceOverflows) {
  const std::vector<std::string> pool = {
      "a", "b", " ", "é", "e\xcc\x81", "\xcc\x81", "漢", "😀", "\xe2\x80\x8b", "ж"};
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    Layout layout;
    layout.wrapPoint = std::vector<int>{1, 2, 3, 7, 64, 255}[round % 6];
    layout.linesPerPage = std::vector<int>{2, 3, 5, 49}[round % 4];
    std::string document;
    std::string expected;
    const int count = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      std::string line = "x";
      const int length =
          random() % 5 == 0 ? static_cast<int>(random() % 2000) : static_cast<int>(random() % 40);
      for (int k = 0; k < length; ++k) line += pool[random() % pool.size()];
      document += line + "\n";
      expected += composedText(line);
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ", wrap point " << layout.wrapPoint);
    const Crunched r = crunch(document, layout);
    std::string got;
    for (const std::string& piece : r.lines) {
      const size_t cells = columnCells(piece);
      size_t characters = 0;
      for (size_t pos = 0; pos < piece.size();) characters += columnCells(nextUtf8Character(piece, pos)) > 0;
      ASSERT_TRUE(cells <= static_cast<size_t>(layout.wrapPoint) || characters == 1) << piece;
      ASSERT_LE(piece.size(), ColumnSlot::kPieceBytes);
      got += piece;
    }
    ASSERT_EQ(got, expected);
  }
}

// Every joined line has its " | " after the wrap point and four cells, for
// wide characters and accents too, also in pieces carried into the next
// column and block; the header's gap counts the cells of the name.
TEST(DocumentEncoding, TheRuleStandsInTheSameCellColumnOnEveryLine) {
  Layout layout;
  layout.twoColumns = true;
  layout.wrapPoint = 8;
  layout.linesPerPage = 4;
  const std::string document =
      "plain\n漢字\ncafé crème\ne\xcc\x81t\xcc\x81\xcc\x82\nשלום\n" + repeated("字", 13) + "\nend\n";
  const Crunched r = crunch(document, layout);
  const std::vector<std::string> expected = {
      "plain" + std::string(7, ' ') + " | crème",
      "漢字" + std::string(8, ' ') + " | ét\xcc\x81\xcc\x82",
      "café " + std::string(7, ' ') + " | םולש",
      // The long line's pieces fill the next block's left column and go on
      // in its right one.
      repeated("字", 4) + std::string(4, ' ') + " | 字",
      repeated("字", 4) + std::string(4, ' ') + " | end",
      repeated("字", 4) + std::string(4, ' ') + " | ",
  };
  EXPECT_EQ(r.lines, expected);
  for (const std::string& line : r.lines) {
    const size_t rule = line.find(" | ");
    ASSERT_NE(rule, std::string::npos) << line;
    EXPECT_EQ(textCells(line.substr(0, rule)), 12u) << line;
  }

  // Names of the same cells give the same header.
  layout.wrapPoint = 30;
  for (const char* name : {"漢字.txt", "abcd.txt", "ábcdéf.txt"}) {
    layout.name = name;
    const std::string header = crunch("x\n", layout).all[0];
    const size_t second = header.find("Tersefile Page", 2);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(textCells(header.substr(0, second)), 22u + 30 - 14) << name;
  }
}

// Each piece in visual order: right-to-left runs reversed, Arabic letters
// in their joined forms; a piece with no right-to-left character stays.
TEST(DocumentEncoding, RightToLeftPiecesAreInVisualOrder) {
  struct Case {
    const char* name;
    std::string line;
    std::string visual;
  } cases[] = {
      {"hebrew", "שלום", "םולש"},
      {"hebrew in an english line", "say שלום now", "say םולש now"},
      {"english in a hebrew line", "שלום abc", "abc םולש"},
      {"brackets mirror", "(שלום)", "(םולש)"},
      // kaf, teh, beh: initial, medial and final forms, then reversed.
      {"arabic word", "كتب", "\uFE90\uFE98\uFEDB"},
      // seen, lam-alef as one ligature, meem alone after the alef.
      {"arabic with lam and alef", "سلام", "\uFEE1\uFEFC\uFEB3"},
      {"left to right only", "abc ΑΒΓ 漢", "abc ΑΒΓ 漢"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(crunch(c.line + "\n").lines[0], c.visual);
  }
  // Each piece of a wrapped line on its own.
  Layout narrow;
  narrow.wrapPoint = 5;
  EXPECT_EQ(text(crunch("אבג דהו\n", narrow)), (std::vector<std::string>{" גבא", "והד"}));
}

TEST(DocumentEncoding, TheLaserTurnsGraphicsOffOnlyWithoutItsFont) {
  struct Case {
    const char* name;
    bool font;
    std::string expected;
    bool turnedOff;
  } cases[] = {
      // Without the font, graphics go off at the first text; each character
      // beyond ASCII prints as one "*", not one per UTF-8 byte.
      {"without its font", false, "caf* * * *", true},
      {"with its font", true, kAccents, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout;
    layout.laser = true;
    layout.laserFont = c.font;
    const Crunched r = crunch(kAccents + "\n", layout);
    EXPECT_EQ(r.lines[0], c.expected);
    EXPECT_EQ(r.result.graphicsTurnedOff, c.turnedOff);
  }
}

}  // namespace
}  // namespace tf
