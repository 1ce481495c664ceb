/*
 * Checks the crunched output as text, from single blocks to documents of 100,000 lines. Most tests
 * build a layout with automaticLayout, run a document held in memory through crunch and compare
 * the resulting lines, which splitLines cuts at CR LF. Line indexes follow the shape of a block: 0
 * is the header, 1 is empty, the joined rows start at 2, and the separator and two empty lines
 * close it, linesPerPage + 4 lines in all. The later tests run the same engine with real files and
 * with outputs that fail.
 */
#include "crunch/engine/page_assembly.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "crunch/engine/report_figures.h"
#include "crunch/engine/testing/test_printers.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

enum class Columns { one, two };
enum class Margin { off, on };

// The layout of the printer with its wrap point and lines per mini-page
// automatic, for memo.txt.
CrunchLayout automaticLayout(int printer, Columns columns, Margin margin) {
  CrunchLayout layout = printerLayout(printer, columns == Columns::two, margin == Margin::on);
  layout.documentName = "memo.txt";
  return layout;
}

// Logs the engine's callbacks as one letter each, so a test can check their order and number by
// comparing a short string.
struct Recorder : CrunchObserver {
  std::string events;
  void blockStarted() override { events += 'B'; }
  void readAttempt(int64_t) override { events += 'r'; }
  void beforeBlockWritten() override { events += 'W'; }
};

struct Crunched {
  std::string bytes;
  std::vector<std::string> lines;
  CrunchResult result;
  std::string events;
};

// Splits at CR LF; every line of the crunched file must end with one.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    // The helper returns a value, so it cannot use the ASSERT macros, which return from the
    // function without one. The break below ends the loop instead; without it start would wrap
    // round from npos.
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at the end";
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    // The search stops at CR LF pairs, so a lone LF would stay hidden inside a line without this
    // check.
    EXPECT_EQ(lines.back().find('\n'), std::string::npos);
    start = end + 2;
  }
  return lines;
}

// The engine on the layout: what it did.
CrunchResult crunchWith(const CrunchLayout& layout, LineReader& input, CrunchWriter& output,
                        CrunchObserver& observer) {
  CrunchResult crunched;
  runCrunch(layout, crunched, input, output, observer);
  return crunched;
}

Crunched crunch(const CrunchLayout& layout, std::string_view document) {
  Crunched result;
  LineReader input = LineReader::fromMemory(document);
  {
    // The writer keeps the address of result.bytes, so its scope ends before the bytes are split
    // and the result is returned.
    CrunchWriter output(&result.bytes);
    Recorder observer;
    result.result = crunchWith(layout, input, output, observer);
    result.events = observer.events;
  }
  result.lines = splitLines(result.bytes);
  return result;
}

std::string spaces(size_t n) { return std::string(n, ' '); }

TEST(PageAssembly, MemoExampleByteForByte) {
  const CrunchLayout layout = automaticLayout(1, Columns::two, Margin::off);
  ASSERT_EQ(layout.wrapPoint, 64);
  ASSERT_EQ(layout.linesPerPage, 49);
  const Crunched crunched = crunch(layout, "Dear all,\r\n\r\nThe meeting moves to Friday.\r\n");

  // The gap is the wrap point less the name's 8 characters and 14 more: 64 - 8 - 14 = 42.
  std::string expected = " Tersefile Page 1  -- MEMO.TXT" + spaces(42) + "Tersefile Page 2  -- MEMO.TXT\r\n";
  expected += "\r\n";
  const std::vector<std::string> left = {"Dear all,", "", "The meeting moves to Friday."};
  // A block of 49 lines per mini-page has 48 rows, since the slots run from 1 to linesPerPage - 1.
  // Rows past the end of the text are still padded to 68 columns and get their " | ".
  for (int k = 0; k < 48; ++k) {
    const std::string text = k < 3 ? left[k] : "";
    expected += text + spaces(64 - text.size() + 4) + " | \r\n";
  }
  expected += std::string(136, '-') + "\r\n\r\n\r\n";
  EXPECT_EQ(crunched.bytes, expected);
  ASSERT_EQ(crunched.lines.size(), 53u);
  for (int line = 3; line <= 50; ++line) {
    EXPECT_EQ(crunched.lines[line - 1].substr(68, 3), " | ") << line;  // columns 69 to 71
  }
  // One block is started, read and written. The three lines take three reads, and the fourth read
  // meets the end of the document.
  EXPECT_EQ(crunched.events, "BrrrrW");
}

// What one printer type prints with the margin on or off. The header is indented ten columns more
// than the text, 20 against 10 or 26 against 16, while the separator has an indent of its own, so
// the three are checked separately.
struct MarginCase {
  int printer;
  Margin margin;
  size_t headerIndent;
  size_t textIndent;
  size_t separatorIndent;
  size_t dashes;
};

TEST(PageAssembly, MarginsAndSeparatorsByPrinter) {
  const MarginCase cases[] = {
      {1, Margin::off, 0, 0, 0, 136},   {1, Margin::on, 20, 10, 16, 120}, {5, Margin::off, 0, 0, 0, 136},
      {5, Margin::on, 20, 10, 16, 120}, {2, Margin::off, 0, 0, 0, 120},   {2, Margin::on, 20, 10, 16, 100},
      {3, Margin::off, 0, 0, 0, 120},   {3, Margin::on, 20, 10, 16, 100}, {4, Margin::off, 0, 0, 0, 179},
      {4, Margin::on, 26, 16, 24, 160},
  };
  for (const MarginCase& c : cases) {
    for (const Columns columns : {Columns::one, Columns::two}) {
      SCOPED_TRACE(::testing::Message()
                   << "type " << c.printer << ", margin " << (c.margin == Margin::on ? "on" : "off") << ", "
                   << (columns == Columns::two ? "two" : "one") << " columns");
      const CrunchLayout layout = automaticLayout(c.printer, columns, c.margin);
      const Crunched crunched = crunch(layout, "text\n");
      const size_t lines = static_cast<size_t>(layout.linesPerPage);
      ASSERT_EQ(crunched.lines.size(), lines + 4);
      // The 15 characters after the indent are " Tersefile Page" with its leading space; the page
      // number is left to other tests.
      EXPECT_EQ(crunched.lines[0].substr(0, c.headerIndent + 15), spaces(c.headerIndent) + " Tersefile Page");
      EXPECT_EQ(crunched.lines[1], "");
      const size_t wrapPoint = static_cast<size_t>(layout.wrapPoint);
      // The left half is padded to wrapPoint + 4 columns and "text" fills 4 of them, so exactly
      // wrapPoint spaces remain before " | ".
      const std::string textSlot = columns == Columns::two
                                       ? spaces(c.textIndent) + "text" + spaces(wrapPoint) + " | "
                                       : spaces(c.textIndent) + "text";
      EXPECT_EQ(crunched.lines[2], textSlot);
      EXPECT_EQ(crunched.lines[lines + 1], spaces(c.separatorIndent) + std::string(c.dashes, '-'));
      EXPECT_EQ(crunched.lines[lines + 2], "");
      EXPECT_EQ(crunched.lines[lines + 3], "");
      // A row without text keeps its margin spaces even in one column: the spaces at a line's end
      // are not trimmed.
      const std::string emptySlot =
          columns == Columns::two ? spaces(c.textIndent + wrapPoint + 4) + " | " : spaces(c.textIndent);
      EXPECT_EQ(crunched.lines[3], emptySlot);
    }
  }
}

// Every wrap point joins its lines with copies of its own size: each line
// of a block is the left text padded to the wrap point and four more, " | "
// and the right text, after the margin; one column is its text alone.
TEST(PageAssembly, EveryWrapPointJoinsItsLines) {
  std::string document;
  // The lengths run from 0 to 36, so the document has empty lines, lines that narrow wrap points
  // must cut and lines that fit whole. The letter changes from line to line, which makes a row in
  // the wrong place show up.
  for (int i = 0; i < 400; ++i)
    document += std::string(static_cast<size_t>(i % 37), static_cast<char>('a' + i % 26)) + "\n";
  for (int wrap = 1; wrap <= 255; ++wrap) {
    for (const Margin margin : {Margin::off, Margin::on}) {
      for (const Columns columns : {Columns::two, Columns::one}) {
        const bool two = columns == Columns::two;
        SCOPED_TRACE("wrap " + std::to_string(wrap) + ", margin " + (margin == Margin::on ? "on" : "off") +
                     ", " + (two ? "two" : "one") + " columns");
        CrunchLayout layout = automaticLayout(1, columns, margin);
        layout.wrapPoint = wrap;
        layout.linesPerPage = 20;
        const size_t indent = margin == Margin::on ? 10 : 0;
        LineReader input = LineReader::fromMemory(document);
        CrunchResult result;
        CrunchObserver quiet;
        // The pass and the block writer are driven by hand here instead of through runCrunch,
        // because the test needs the column buffers of each block to build the rows it expects.
        CrunchPass pass(layout, result, input, quiet);
        std::string expected;
        std::string bytes;
        CrunchWriter output(&bytes);
        BlockWriter blocks(layout);
        do {
          pass.startBlock();
          pass.fillColumns();
          // Bytes still waiting in the writer count as already written, so before marks where this
          // block will start once everything is flushed.
          const size_t before = bytes.size() + output.pending();
          blocks.write(pass.columns(), result.stats, output, quiet);
          // Without the flush part of the block could still be in the writer's buffer and be
          // absent from bytes.
          output.flush();
          std::vector<std::string> lines = splitLines(bytes.substr(before));
          ASSERT_EQ(lines.size(), static_cast<size_t>(result.linesPerPage + 4));
          for (int k = 1; k < result.linesPerPage; ++k) {
            std::string line = spaces(indent) + pass.columns().leftColumn[k].str();
            if (two) {
              // resize fills with spaces up to the column where " | " starts, which is indent +
              // wrap + 4: for wrap 13 with the margin on, 10 + 13 + 4 = 27.
              line.resize(indent + static_cast<size_t>(layout.boundedWrapPoint()) + 4, ' ');
              line += " | " + pass.columns().rightColumn[k].str();
            }
            // Slot k stands at index k + 1, because the header and the empty line come first and
            // the slots count from 1.
            ASSERT_EQ(lines[static_cast<size_t>(k) + 1], line) << "line " << k;
          }
        } while (pass.moreToCrunch());
      }
    }
  }
}

TEST(PageAssembly, MarginOffAfterACrunchWithTheMarginOn) {
  CrunchLayout layout = automaticLayout(1, Columns::one, Margin::on);
  EXPECT_EQ(crunch(layout, "x\n").lines[2], spaces(10) + "x");
  layout.leftMargin = false;
  // Clearing leftMargin does not change the wrap point already stored in the layout, so it is
  // worked out again for the wider text.
  layout.wrapPoint = layout.automaticWrapPoint();
  const Crunched off = crunch(layout, "x\n");
  EXPECT_EQ(off.lines[0], " Tersefile Page 1  -- MEMO.TXT");
  EXPECT_EQ(off.lines[2], "x");
}

TEST(PageAssembly, HeadersCountPagesPerBlock) {
  CrunchLayout two = automaticLayout(1, Columns::two, Margin::off);
  // Three lines per mini-page leave two slots a column, four lines of text a block. The document's
  // a to d fill the first block and e opens the second.
  two.linesPerPage = 3;
  two.documentName = "dir/notes.txt";
  const Crunched twoColumns = crunch(two, "a\nb\nc\nd\ne\n");
  // Blocks of 7 lines; the gap is 64 - 13 - 14 = 37.
  ASSERT_EQ(twoColumns.lines.size(), 14u);
  EXPECT_EQ(twoColumns.lines[0],
            " Tersefile Page 1  -- DIR/NOTES.TXT" + spaces(37) + "Tersefile Page 2  -- DIR/NOTES.TXT");
  EXPECT_EQ(twoColumns.lines[7],
            " Tersefile Page 3  -- DIR/NOTES.TXT" + spaces(37) + "Tersefile Page 4  -- DIR/NOTES.TXT");
  EXPECT_EQ(twoColumns.result.stats.leftPageNumber, 3);
  EXPECT_EQ(twoColumns.result.stats.rightPageNumber, 4);
  // Index 9 is the first row of the second block, 7 + 2. The "e" and 67 spaces make up the 68
  // columns before " | ".
  EXPECT_EQ(twoColumns.lines[9], "e" + spaces(67) + " | ");

  CrunchLayout one = automaticLayout(1, Columns::one, Margin::off);
  one.linesPerPage = 3;
  const Crunched oneColumn = crunch(one, "a\nb\nc\n");
  ASSERT_EQ(oneColumn.lines.size(), 14u);
  EXPECT_EQ(oneColumn.lines[0], " Tersefile Page 1  -- MEMO.TXT");
  EXPECT_EQ(oneColumn.lines[7], " Tersefile Page 2  -- MEMO.TXT");
  // With one column the header advances the left page number alone, so the right one keeps its
  // starting 0.
  EXPECT_EQ(oneColumn.result.stats.rightPageNumber, 0);
}

// The printed name depends on the encoding of the crunch. The cases cover both directions of
// conversion, and the one-column layout leaves the gap out of the comparison. In the code page 437
// case é stays a small letter, since a to z are the letters raised.
TEST(PageAssembly, TheNameIsPrintedInTheCrunchedFilesCharacterSet) {
  struct Case {
    DocumentEncoding encoding;
    std::string name;
    std::string printed;
  } cases[] = {
      // café.txt as the disk spells it: its code page 437 characters.
      {DocumentEncoding::cp437, "caf\xC3\xA9.txt", "CAF\x82.TXT"},
      // UTF-8: the name composed, in visual order, control characters as
      // "?"; a name that is not UTF-8 as its code page 437 characters.
      {DocumentEncoding::utf8, "cafe\xCC\x81.txt", "CAFé.TXT"},
      {DocumentEncoding::utf8, "שלום.txt", "TXT.םולש"},
      {DocumentEncoding::utf8, "a\tb\xC2\x85.txt", "A?B?.TXT"},
      {DocumentEncoding::utf8, "caf\x82.txt", "CAFé.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    CrunchLayout layout = automaticLayout(1, Columns::one, Margin::off);
    layout.encoding = c.encoding;
    layout.documentName = c.name;
    EXPECT_EQ(crunch(layout, "x\n").lines[0], " Tersefile Page 1  -- " + c.printed);
  }
}

// A CR or LF from the name would split the header and push each later line down. Every control
// byte becomes one "?", so the printed name has as many bytes as the given one and the gap can be
// worked out from c.name: "a\nb.txt" has 7 bytes, giving 64 - 7 - 14 = 43 spaces.
TEST(PageAssembly, ControlBytesInTheNameNeverBreakTheBlock) {
  struct Case {
    std::string name;
    std::string printed;
  } cases[] = {
      {"a\nb.txt", "A?B.TXT"},
      {"a\r\nb", "A??B"},
      {"\x1b[2Jx", "?[2JX"},
      {std::string("t\x01\x7f\x1f", 4), "T???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    CrunchLayout layout = automaticLayout(1, Columns::two, Margin::off);
    layout.linesPerPage = 3;
    layout.documentName = c.name;
    const Crunched crunched = crunch(layout, "one\ntwo\nthree\nfour\nfive\n");
    // Two blocks of 3 + 4 lines: the headers stay one line each, so every
    // block keeps its size and the sheets do not drift.
    ASSERT_EQ(crunched.lines.size(), 14u);
    const std::string gap(static_cast<size_t>(64 - static_cast<long>(c.name.size()) - 14), ' ');
    EXPECT_EQ(crunched.lines[0],
              " Tersefile Page 1  -- " + c.printed + gap + "Tersefile Page 2  -- " + c.printed);
    // The 22 characters are the second header up to the name, which shows that block 2 starts at
    // index 7 and carries page 3.
    EXPECT_EQ(crunched.lines[7].substr(0, 22), " Tersefile Page 3  -- ");
  }
}

// With 60 characters the gap works out as 64 - 60 - 14 = -10 and is held at 0, so the right half
// follows the name directly. With 50 it comes to 0 by itself, which tests the limit from the other
// side.
TEST(PageAssembly, NameLongerThanTheGapGetsNoGap) {
  CrunchLayout layout = automaticLayout(1, Columns::two, Margin::off);
  layout.documentName = std::string(60, 'n');
  const std::string name(60, 'N');
  EXPECT_EQ(crunch(layout, "").lines[0], " Tersefile Page 1  -- " + name + "Tersefile Page 2  -- " + name);
  layout.documentName = std::string(50, 'n');  // gap exactly 0
  EXPECT_EQ(crunch(layout, "").lines[0],
            " Tersefile Page 1  -- " + std::string(50, 'N') + "Tersefile Page 2  -- " + std::string(50, 'N'));
}

TEST(PageAssembly, EmptyDocumentGivesOneBlockOfPaddedLines) {
  const Crunched two = crunch(automaticLayout(1, Columns::two, Margin::off), "");
  ASSERT_EQ(two.lines.size(), 53u);
  for (int k = 2; k < 50; ++k) EXPECT_EQ(two.lines[k], spaces(68) + " | ");
  // The read that meets the end of the input is counted too, so an empty document has 1 line read.
  EXPECT_EQ(two.result.stats.linesRead, 1);

  const Crunched one = crunch(automaticLayout(1, Columns::one, Margin::off), "");
  ASSERT_EQ(one.lines.size(), 53u);
  for (int k = 2; k < 50; ++k) EXPECT_EQ(one.lines[k], "");
}

TEST(PageAssembly, ReportFiguresOfWholeCrunches) {
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "Line number " + std::to_string(i) + ".\n";
  const Crunched big = crunch(automaticLayout(1, Columns::two, Margin::off), thousand);
  // A block of two columns holds 2 * 48 = 96 lines, so 1,000 lines need 11 blocks of 53 lines
  // each.
  EXPECT_EQ(big.lines.size(), 11u * 53);
  ReportFigures f = reportFigures(big.result.stats);
  // The 1001 original lines include the read that meets the end. Eleven blocks end with left page
  // 21, and 21 * 50 gives the 1050 crunched lines; the pages saved are 16 - 6 = 10.
  EXPECT_EQ((std::vector<int64_t>{f.originalLines, f.originalPages, f.tersefileLines, f.tersefilePages,
                                  f.wraps, f.blankLinesOut, f.pagesSaved}),
            (std::vector<int64_t>{1001, 16, 1050, 6, 0, 0, 10}));

  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += "Line " + std::to_string(i) + "\n";
  const Crunched small = crunch(automaticLayout(1, Columns::one, Margin::off), ten);
  ASSERT_EQ(small.lines.size(), 53u);
  EXPECT_EQ(small.lines[0], " Tersefile Page 1  -- MEMO.TXT");
  // The tenth line sits in slot 10, which is index 11.
  EXPECT_EQ(small.lines[11], "Line 10");
  for (int k = 12; k < 50; ++k) EXPECT_EQ(small.lines[k], "") << k;  // slots 11 to 48
  f = reportFigures(small.result.stats);
  // The ten lines and the final read make 11, and the single left page gives 50 crunched lines.
  // One page before and one after leave nothing saved.
  EXPECT_EQ((std::vector<int64_t>{f.originalLines, f.originalPages, f.tersefileLines, f.tersefilePages,
                                  f.pagesSaved}),
            (std::vector<int64_t>{11, 1, 50, 1, 0}));
}

// The line counts here exceed 65,535, so a counter of 16 bits anywhere on the way to the figures
// would give a wrong total.
TEST(PageAssembly, HundredThousandLinesCountPastSixteenBits) {
  std::string document;
  for (int i = 0; i < 100000; ++i) document += "A short line of prose.\n";
  const Crunched crunched = crunch(automaticLayout(1, Columns::two, Margin::off), document);
  // 96 lines a block: 1,042 blocks, the last one meeting the end in its
  // right column.
  EXPECT_EQ(crunched.lines.size(), 1042u * 53);
  const CrunchStats& stats = crunched.result.stats;
  EXPECT_EQ(stats.linesRead, 100001);
  EXPECT_EQ(stats.leftPageNumber, 2083);
  EXPECT_EQ(stats.rightPageNumber, 2084);
  // Again 50 lines for each page up to the last left one: 2083 * 50 = 104,150.
  EXPECT_EQ(reportFigures(stats).tersefileLines, 104150);
  EXPECT_EQ(crunched.lines.back(), "");
  // The last header starts after 1,041 whole blocks. Its gap is still 42 although the page numbers
  // have four digits, because the gap depends on the wrap point and the name.
  EXPECT_EQ(crunched.lines[1041 * 53],
            " Tersefile Page 2083  -- MEMO.TXT" + spaces(42) + "Tersefile Page 2084  -- MEMO.TXT");
}

TEST(PageAssembly, FileOutputMatchesMemoryAcrossFlushes) {
  std::string document;
  // The largest product is 149,999 * 7,919 = 1,187,842,081, which still fits a 32-bit int. A line
  // ends after each i divisible by 5, so the first line has one word and the later ones five.
  for (int i = 0; i < 150000; ++i) document += "word " + std::to_string(i * 7919) + (i % 5 ? " " : "\n");
  const CrunchLayout layout = automaticLayout(1, Columns::two, Margin::off);
  const Crunched memory = crunch(layout, document);
  // This guards the test itself: with less than two flush sizes of output the file writer might
  // never hand over a full buffer in mid-crunch.
  ASSERT_GT(memory.bytes.size(), 2 * CrunchWriter::kFlushSize);

  testing::TempDir dir;
  const std::string path = dir.str() + "/TERSEFIL.TMP";
  LineReader input(dir.write("doc.txt", document));
  CrunchWriter output(path);
  CrunchObserver quiet;
  crunchWith(layout, input, output, quiet);
  // The file is closed before it is read back, so that no output is still waiting in the writer.
  output.close();
  EXPECT_EQ(testing::readFile(path), memory.bytes);
}

TEST(PageAssembly, HugeLinesFromAFileMatchTheSameDocumentInMemory) {
  // Lines longer than half the read buffer are spilled and cut in place.
  std::string document = "first\n";
  // These words form one enormous line with tabs among the spaces, which has to be wrapped many
  // times. The row of x's further on has no space at all and is three read buffers long.
  for (int i = 0; i < 300000; ++i) document += "w" + std::to_string(i % 977) + (i % 13 ? " " : "\t");
  document += "\r\nmiddle\n";
  document += std::string(3 * LineReader::kBufferSize, 'x') + "\nlast";
  const CrunchLayout layout = automaticLayout(1, Columns::two, Margin::off);
  const Crunched memory = crunch(layout, document);

  testing::TempDir dir;
  LineReader input(dir.write("doc.txt", document));
  std::string bytes;
  CrunchWriter output(&bytes);
  CrunchObserver quiet;
  const CrunchResult fromFile = crunchWith(layout, input, output, quiet);
  output.close();
  // Comparing to a bool keeps a failure from printing both outputs in full.
  EXPECT_TRUE(bytes == memory.bytes);
  EXPECT_EQ(fromFile.stats.wrapCount, memory.result.stats.wrapCount);
  // Five lines, the last without a line end, and the read that meets the end make 6.
  EXPECT_EQ(fromFile.stats.linesRead, 6);
}

// /dev/full can be opened but refuses writes with ENOSPC, so the constructor succeeds and the
// failure has to surface while crunchWith runs. Neither case calls close, so an error held back
// until then would reach FAIL. The last case fails earlier, when the output file is created.
TEST(PageAssembly, WriteFailuresThrow) {
  const CrunchLayout layout = automaticLayout(1, Columns::two, Margin::off);
  LineReader input = LineReader::fromMemory("one\ntwo\n");
  CrunchObserver quiet;
  {
    CrunchWriter full("/dev/full");
    try {
      crunchWith(layout, input, full, quiet);
      FAIL() << "writing to /dev/full succeeded";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code(), ENOSPC);
    }
  }
  // A buffer handed over and written while the crunch goes on fails too:
  // the failure comes out of the crunch, not later.
  std::string document;
  // The lines are 44 bytes each, about 2.6 MB in total. The reader points into document without
  // copying it, so the string has to stay alive and unchanged during the crunch.
  for (int i = 0; i < 60000; ++i) document += "a line long enough to fill the buffers soon\n";
  LineReader big = LineReader::fromMemory(document);
  {
    CrunchWriter full("/dev/full");
    try {
      crunchWith(layout, big, full, quiet);
      FAIL() << "writing to /dev/full succeeded";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code(), ENOSPC);
    }
  }
  testing::TempDir dir;
  try {
    // The constructor itself must throw here, as no byte is ever written.
    CrunchWriter missing(dir.str() + "/no/such/dir/TERSEFIL.TMP");
    FAIL() << "created a file in a missing directory";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), ENOENT);
  }
}

}  // namespace
}  // namespace tf
