#include "crunch/engine/crunch_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "platform/cp437.h"

namespace tf {
namespace {

using Column = std::vector<std::string>;

struct Recorder : CrunchObserver {
  std::string events;
  std::vector<int64_t> attempts;
  void blockStarted() override { events += 'B'; }
  void readAttempt(int64_t linesRead) override {
    events += 'r';
    attempts.push_back(linesRead);
  }
  void beforeBlockWritten() override { events += 'W'; }
};

enum class Columns { one, two };

const char* nameOf(Columns columns) { return columns == Columns::two ? "two columns" : "one column"; }

// Printer type 1 with the given wrap point, lines per mini-page and columns.
CrunchLayout layout(int wrapPoint, int linesPerPage, Columns columns = Columns::one) {
  CrunchLayout given;
  given.wrapPoint = wrapPoint;
  given.linesPerPage = linesPerPage;
  given.twoColumns = columns == Columns::two;
  return given;
}

struct Filled {
  std::vector<Column> left;
  std::vector<Column> right;
  CrunchResult crunch;
  Recorder observer;
  const CrunchStats& stats() const { return crunch.stats; }
};

// The block loop without page assembly: the columns of every block, and
// what the crunch did.
Filled fill(const CrunchLayout& layout, std::string_view document) {
  Filled result;
  LineReader input = LineReader::fromMemory(document);
  CrunchResult crunched;
  CrunchPass pass(layout, crunched, input, result.observer);
  do {
    pass.startBlock();
    pass.fillColumns();
    result.observer.events += 'W';
    const ColumnBuffers& columns = pass.columns();
    const int lines = crunched.linesPerPage;
    Column left, right;
    for (int k = 1; k < lines; ++k) {
      left.push_back(columns.leftColumn[k].str());
      right.push_back(columns.rightColumn[k].str());
    }
    result.left.push_back(left);
    result.right.push_back(right);
    // Slot 100 is the last slot and is never written, nor slot 0.
    EXPECT_TRUE(columns.leftColumn[0].empty() && columns.rightColumn[0].empty());
    EXPECT_TRUE(columns.leftColumn[100].empty() && columns.rightColumn[100].empty());
  } while (pass.moreToCrunch());
  result.crunch = crunched;
  return result;
}

// ---------------------------------------------------------------- cleaning

// A line of a UTF-8 document as the crunch cleans it, by the rule written
// out: a valid line loses its control characters (C0 and C1) and, graphics
// off, has each character beyond ASCII as "*"; a line that is not UTF-8 is
// cleaned byte by byte, its bytes of 128 and above as their code page 437
// characters (or "*").  No line here has marks to compose.
std::string cleanedUtf8(const std::string& line, bool graphicsOff) {
  std::string out;
  if (isValidUtf8(line)) {
    for (size_t pos = 0; pos < line.size();) {
      const size_t start = pos;
      const char32_t ch = *platform::decodeUtf8(line, pos);
      if (ch < 32 || (ch >= 0x80 && ch < 0xA0)) continue;
      if (graphicsOff && ch >= 0x80)
        out += '*';
      else
        out.append(line, start, pos - start);
    }
    return out;
  }
  std::string bytes = line;
  cleanLine(bytes, graphicsOff);
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) < 0x80)
      out += byte;
    else
      platform::appendUtf8(out, platform::cp437ToUnicode(static_cast<uint8_t>(byte)));
  }
  return out;
}

// Lines read from a document are cleaned into their slot, or into the line
// being cut; every way must agree with the rule byte by byte, also where
// only lines with bytes of 128 or more are taken as the characters of a
// UTF-8 document.  One line a crunch: its pieces, read in order, give the
// cleaned line back.
TEST(Cleaning, CrunchedLinesAgreeWithTheByteRule) {
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    const bool graphicsOff = round % 2 == 1;
    const bool converting = round % 4 >= 2;
    const int wrapPoint = round % 8 >= 4 ? 20 : 255;
    const size_t length = static_cast<size_t>(random() % 300);
    const int mix = static_cast<int>(random() % 4);
    std::string line = "x";  // never empty after cleaning, so no blank-line rule
    for (size_t i = 0; i < length; ++i) {
      const bool special = mix > 0 && random() % (mix == 1 ? 40 : mix == 2 ? 8 : 2) == 0;
      char ch = static_cast<char>(special ? (random() % 2 ? random() % 32 : 128 + random() % 128)
                                          : 32 + random() % 96);
      if (ch == '\n') ch = '\t';
      line += ch;
    }
    if (random() % 5 == 0) line += "\xc3\xa9";  // a valid UTF-8 line now and then
    std::string expected = line;
    if (converting)
      expected = cleanedUtf8(line, graphicsOff);
    else
      cleanLine(expected, graphicsOff);

    CrunchLayout given = layout(wrapPoint, 100);
    given.graphics = !graphicsOff;
    if (converting) given.encoding = DocumentEncoding::utf8;
    const Filled filled = fill(given, line + "\n");
    std::string pieces;
    for (const Column& column : filled.left) {
      for (const std::string& piece : column) pieces += piece;
    }
    ASSERT_EQ(pieces, expected) << "round " << round;
  }
}

// Many lines a crunch: clean lines are cut straight from the read buffer,
// the others from their cleaned copy; both agree with the rule, with
// graphics on or off, in one column or two.
TEST(Cleaning, LinesOfADocumentAgreeWithTheByteRule) {
  std::mt19937 random(31);
  std::string document;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "x";  // never empty after cleaning, so no blank-line rule
    const size_t length = static_cast<size_t>(random() % (i % 50 == 0 ? 700 : 140));
    const bool clean = random() % 3 != 0;
    for (size_t k = 0; k < length; ++k) {
      const bool special = !clean && random() % 30 == 0;
      char ch = static_cast<char>(special ? (random() % 2 ? random() % 32 : 128 + random() % 128)
                                          : (random() % 6 == 0 ? ' ' : 33 + random() % 94));
      if (ch == '\n') ch = '\r';
      line += ch;
    }
    document += line + (i % 7 == 0 ? "\r\n" : "\n");
    expected += line;
  }
  for (const bool graphicsOff : {false, true}) {
    std::string cleaned = expected;
    cleanLine(cleaned, graphicsOff);
    for (const Columns columns : {Columns::one, Columns::two}) {
      CrunchLayout given = layout(20, 30, columns);
      given.graphics = !graphicsOff;
      const Filled filled = fill(given, document);
      std::string pieces;
      for (size_t b = 0; b < filled.left.size(); ++b) {
        for (const std::string& piece : filled.left[b]) pieces += piece;
        if (columns == Columns::two) {
          for (const std::string& piece : filled.right[b]) pieces += piece;
        }
      }
      EXPECT_EQ(pieces, cleaned) << "graphics off " << graphicsOff << ", " << nameOf(columns);
    }
  }
}

CrunchLayout laserLayout(int linesPerPage, Columns columns) {
  CrunchLayout given = layout(20, linesPerPage, columns);
  given.laser = true;
  given.graphics = true;
  return given;
}

TEST(Cleaning, LaserTurnsGraphicsOffAtTheFirstPrintableCharacterOfTheLeftColumn) {
  // Control characters alone leave graphics on.
  Filled controls = fill(laserLayout(5, Columns::one), "\x01\x02\n\t\n");
  EXPECT_FALSE(controls.crunch.graphicsTurnedOff);

  Filled text = fill(laserLayout(5, Columns::one), "\x01\x02\n\xe9t\xe9\n");
  EXPECT_EQ(text.left[0], (Column{"", "*t*", "", ""}));
  EXPECT_TRUE(text.crunch.graphicsTurnedOff);

  // The right column has no laser step: a first block whose left column
  // holds an empty line keeps graphics on for the right column; the next
  // block's left column turns them off.
  Filled twoColumns = fill(laserLayout(2, Columns::two), "\n\xe9\n");
  EXPECT_EQ(twoColumns.right[0], (Column{"\xe9"}));
  EXPECT_FALSE(twoColumns.crunch.graphicsTurnedOff);
  Filled later = fill(laserLayout(2, Columns::two), "\n\xe9\nx\xe9\n");
  EXPECT_EQ(later.right[0], (Column{"\xe9"}));
  EXPECT_EQ(later.left[1], (Column{"x*"}));
  EXPECT_TRUE(later.crunch.graphicsTurnedOff);
}

// -------------------------------------------------------------------- wrap

std::string words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "abcd ";
  return text;
}

TEST(Wrap, PiecesAndCounts) {
  struct Case {
    int wrapPoint;
    std::string line;
    Column pieces;
    int64_t wraps;
  };
  const std::string piece50 = words(10);
  const Case cases[] = {
      {4, "aaaa", {"aaaa"}, 0},                                  // exactly the wrap point: not wrapped
      {4, "abc d", {"abc ", "d"}, 1},                            // one more, the space at the wrap point
      {54, words(40), {piece50, piece50, piece50, piece50}, 5},  // 200 characters
      {4, "xxxxxxxxxx", {"xxxx", "xxxx", "xx"}, 3},              // no space: hard break at the wrap point
      {4, " xxxxx", {" ", "xxxx", "x"}, 3},                      // the only space at position 1
      {3, "ab  cd", {"ab ", " cd"}, 1},                          // leading spaces of the rest stay
      {5, "aaaa bbbb cccc", {"aaaa ", "bbbb ", "cccc"}, 3},
      {1, "abc", {"a", "b", "c"}, 3},
      {4, "ab\tcd", {"abcd"}, 0},  // cleaned before the length test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Filled filled = fill(layout(c.wrapPoint, 12), c.line + "\n");
    Column expected = c.pieces;
    expected.resize(11);
    ASSERT_EQ(filled.left.size(), 1u);
    EXPECT_EQ(filled.left[0], expected);
    EXPECT_EQ(filled.stats().wrapCount, c.wraps);
    EXPECT_EQ(filled.stats().linesRead, 2);
  }
}

TEST(Wrap, PiecesPastTheColumnAreCarriedToTheNextColumn) {
  const std::string document = "aaaa bbbb cccc dddd eeee\nz\n";
  // One column: the left column of the next block.
  Filled one = fill(layout(5, 4), document);
  ASSERT_EQ(one.left.size(), 2u);
  EXPECT_EQ(one.left[0], (Column{"aaaa ", "bbbb ", "cccc "}));
  EXPECT_EQ(one.left[1], (Column{"dddd ", "eeee", "z"}));
  EXPECT_EQ(one.stats().linesRead, 2);  // carried pieces are no read attempts
  EXPECT_EQ(one.stats().wrapCount, 7);  // five pieces

  // Two columns: the right column of the same block.
  Filled two = fill(layout(5, 4, Columns::two), document);
  ASSERT_EQ(two.left.size(), 1u);
  EXPECT_EQ(two.left[0], (Column{"aaaa ", "bbbb ", "cccc "}));
  EXPECT_EQ(two.right[0], (Column{"dddd ", "eeee", "z"}));
  EXPECT_EQ(two.stats().linesRead, 2);
}

TEST(Wrap, CarriedPiecesCrossBlocksInTwoColumns) {
  Filled filled = fill(layout(3, 4, Columns::two), "a1 a2 a3 a4 a5 a6 a7 a8\nz\n");
  ASSERT_EQ(filled.left.size(), 2u);
  EXPECT_EQ(filled.left[0], (Column{"a1 ", "a2 ", "a3 "}));
  EXPECT_EQ(filled.right[0], (Column{"a4 ", "a5 ", "a6 "}));
  EXPECT_EQ(filled.left[1], (Column{"a7 ", "a8", "z"}));
  EXPECT_EQ(filled.right[1], (Column{"", "", ""}));
  EXPECT_EQ(filled.stats().wrapCount, 13);
  EXPECT_EQ(filled.observer.attempts, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(filled.observer.events, "BrWBrrW");
}

TEST(Wrap, CarryEndingTheDocumentStillGetsItsBlock) {
  // The document is at its end after the long line, but its pieces are
  // carried, so another block follows; its read attempt meets the end.
  Filled filled = fill(layout(2, 3), "aabbccdd");
  ASSERT_EQ(filled.left.size(), 2u);
  EXPECT_EQ(filled.left[0], (Column{"aa", "bb"}));
  EXPECT_EQ(filled.left[1], (Column{"cc", "dd"}));
  EXPECT_EQ(filled.stats().linesRead, 1);
  Filled more = fill(layout(2, 3), "aabbcc");
  ASSERT_EQ(more.left.size(), 2u);
  EXPECT_EQ(more.left[1], (Column{"cc", ""}));
  EXPECT_EQ(more.stats().linesRead, 2);
}

TEST(Wrap, HugeLineWithTheLargestColumnsNeverPassesSlotNinetyNine) {
  Filled filled = fill(layout(1, 100, Columns::two), std::string(1000, 'x') + "\n");
  // 99 slots a column, 198 a block: 1000 pieces take 6 blocks.
  ASSERT_EQ(filled.left.size(), 6u);
  size_t pieces = 0;
  for (size_t b = 0; b < filled.left.size(); ++b) {
    for (const Column* column : {&filled.left[b], &filled.right[b]}) {
      ASSERT_EQ(column->size(), 99u);
      for (const std::string& slot : *column) pieces += slot.size();
    }
  }
  EXPECT_EQ(pieces, 1000u);
  EXPECT_EQ(filled.stats().wrapCount, 2 * 1000 - 3);
  EXPECT_EQ(filled.stats().linesRead, 2);
}

TEST(Wrap, ALayoutOutsideTheBuffersIsBounded) {
  // A layout made by hand may hold anything; the pass keeps to the ranges
  // the column buffers have.
  struct Case {
    int wrapPoint;
    int linesPerPage;
    size_t firstSlot;
    int usedLines;
  } cases[] = {{1000, 1000, 255, 100}, {-5, 1, 1, 2}, {0, -3, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.wrapPoint << " " << c.linesPerPage);
    CrunchLayout layout;
    layout.wrapPoint = c.wrapPoint;
    layout.linesPerPage = c.linesPerPage;
    layout.twoColumns = false;
    const std::string document(300, 'x');
    LineReader input = LineReader::fromMemory(document);
    CrunchObserver quiet;
    CrunchResult result;
    CrunchPass pass(layout, result, input, quiet);
    pass.startBlock();
    pass.fillColumns();
    EXPECT_EQ(pass.columns().leftColumn[1].size(), c.firstSlot);
    EXPECT_EQ(result.linesPerPage, c.usedLines);
    EXPECT_TRUE(pass.columns().leftColumn[100].empty());
  }
}

// -------------------------------------------------------- blank-line rule

TEST(BlankLines, RunsOfEmptyLinesBecomeOne) {
  struct Case {
    const char* name;
    CrunchLayout given;
    std::string document;
    std::vector<Column> left;
    std::vector<Column> right;
    int64_t removed;
  };
  const Column none(4);
  const Case cases[] = {
      {"three empties", layout(10, 5), "a\n\n\n\nb\n", {{"a", "", "b", ""}}, {none}, 2},
      {"one character keeps the run", layout(10, 5), "a\n\nx\n\nb\n", {{"a", "", "x", "b"}}, {none}, 1},
      {"two characters end it", layout(10, 6), "a\n\nab\n\nb\n", {{"a", "", "ab", "", "b"}}, {Column(5)}, 0},
      {"only empties", layout(10, 5), "\n\n\n", {{"", "", "", ""}}, {none}, 2},
      {"one-character last piece", layout(4, 5), "\nabc x\n\nb\n", {{"", "abc ", "x", "b"}}, {none}, 1},
      {"run reset per column", layout(10, 3, Columns::two), "a\n\n\nb\n", {{"a", ""}}, {{"", "b"}}, 0},
      {"run reset per block", layout(10, 3), "a\n\n\nb\n", {{"a", ""}, {"", "b"}}, {Column(2), Column(2)}, 0},
      {"carried piece, then empties",
       layout(3, 3),
       "\nab cd\n\n\n\n",
       {{"", "ab "}, {"cd", ""}, {"", ""}},
       {Column(2), Column(2), Column(2)},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filled filled = fill(c.given, c.document);
    EXPECT_EQ(filled.left, c.left);
    EXPECT_EQ(filled.right, c.right);
    EXPECT_EQ(filled.stats().blanksRemoved, c.removed);
  }
}

// ----------------------------------------------------------------- counts

TEST(Counts, ReadAttemptsAndBlocks) {
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "line " + std::to_string(i) + "\n";
  Filled big = fill(layout(64, 49, Columns::two), thousand);
  EXPECT_EQ(big.left.size(), 11u);
  EXPECT_EQ(big.stats().linesRead, 1001);

  // Exactly 2 (linesPerPage - 1) lines: the next read would meet the end
  // only in the next block, which is not started.
  std::string full;
  for (int i = 0; i < 96; ++i) full += "x\n";
  Filled one = fill(layout(64, 49, Columns::two), full);
  EXPECT_EQ(one.left.size(), 1u);
  EXPECT_EQ(one.stats().linesRead, 96);

  Filled empty = fill(layout(64, 49, Columns::two), "");
  EXPECT_EQ(empty.left.size(), 1u);
  EXPECT_EQ(empty.stats().linesRead, 1);
  EXPECT_EQ(empty.observer.events, "BrW");

  Filled three = fill(layout(64, 3), "a\nb\nc\n");
  EXPECT_EQ(three.observer.events, "BrrWBrrW");
  EXPECT_EQ(three.observer.attempts, (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST(Counts, HundredThousandLines) {
  std::string document;
  for (int i = 0; i < 100000; ++i) document += (i % 10 == 0 ? "\n\n" : "text\n");
  Filled filled = fill(layout(64, 49, Columns::two), document);
  // 110,000 lines, of which the second empty of every pair is dropped.
  EXPECT_EQ(filled.stats().linesRead, 110001);
  EXPECT_EQ(filled.stats().blanksRemoved, 10000);
  EXPECT_EQ(filled.left.size(), (100000 + 95) / 96);
}

// No text is lost whatever the wrap point, lines per mini-page and columns:
// every non-blank character of the cleaned document comes out, in order, and
// no slot exceeds the wrap point.
TEST(Wrap, NoTextIsLost) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const int wrapPoint = std::vector<int>{1, 2, 3, 7, 64, 255}[round % 6];
    const int lines = std::vector<int>{2, 3, 5, 49, 100}[round % 5];
    const Columns columns = round % 2 ? Columns::two : Columns::one;
    std::string document;
    std::string expected;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      const int length =
          random() % 4 == 0 ? static_cast<int>(random() % 700) : static_cast<int>(random() % 30);
      for (int k = 0; k < length; ++k) {
        const int pick = static_cast<int>(random() % 10);
        const char ch = pick == 0 ? ' ' : pick == 1 ? '\t' : static_cast<char>('a' + random() % 26);
        document += ch;
        if (ch != ' ' && ch != '\t') expected += ch;
      }
      document += random() % 3 == 0 ? "\r\n" : "\n";
    }
    SCOPED_TRACE(::testing::Message() << "wrap point " << wrapPoint << ", lines per mini-page " << lines
                                      << ", " << nameOf(columns));
    Filled filled = fill(layout(wrapPoint, lines, columns), document);
    std::string got;
    for (size_t b = 0; b < filled.left.size(); ++b) {
      for (const Column* column : {&filled.left[b], &filled.right[b]}) {
        for (const std::string& slot : *column) {
          ASSERT_LE(slot.size(), static_cast<size_t>(wrapPoint));
          for (char ch : slot) {
            if (ch != ' ') got += ch;
          }
        }
      }
    }
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace tf
