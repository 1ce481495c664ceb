#include "print/line_batch.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using namespace std::string_literals;
using Sent = LineGatherer::Sent;

// A printer that keeps its bytes and where each write to it ended.
struct Printer {
  struct Sink : platform::PrinterSink {
    explicit Sink(Printer& p) : printer(p) {}
    bool write(std::string_view bytes, platform::PrinterWait&, std::string&) override {
      printer.out.append(bytes);
      printer.ends.push_back(printer.out.size());
      return true;
    }
    Printer& printer;
  };

  explicit Printer(int width) { device.setPrinterWidth(width); }

  std::string out;
  std::vector<size_t> ends;
  platform::PrinterDevice device{
      [this](platform::PrinterWait&, std::string&) { return std::make_unique<Sink>(*this); }};
};

// The file's lines as the reader hands them out, each written with its line
// break: what the gatherer must send, write for write.
void lineByLine(const std::string& bytes, Printer& printer, bool batch) {
  std::optional<platform::PrinterDevice::Batch> batching;
  if (batch) batching.emplace(printer.device);
  LineReader reader = LineReader::fromMemory(bytes);
  reader.limitLines(LineReader::kTextFileLimit, LongLines::pieces);
  while (!reader.atEnd()) printer.device.printerWrite(reader.nextLine(), true);
}

// The file through the gatherer, and how each line went: G gathered, W
// written the usual way.
std::string gathered(const std::string& path, Printer& printer, bool batch) {
  std::optional<platform::PrinterDevice::Batch> batching;
  if (batch) batching.emplace(printer.device);
  CrunchedFile file;
  EXPECT_TRUE(file.open(path));
  LineGatherer lines(file, printer.device);
  // As in a print job, the file has been read from before its first line.
  if (file.atEnd()) return "";
  std::string ways;
  for (;;) {
    const Sent sent = lines.sendNext();
    if (sent == Sent::nothing) break;
    ways += sent == Sent::gathered ? 'G' : 'W';
  }
  EXPECT_FALSE(file.failed());
  return ways;
}

// Lines of 98 bytes and CR LF: the read buffer holds this many whole, with 88
// bytes to spare.
constexpr size_t kLineBytes = 100;
const std::string kFiller = std::string(kLineBytes - 2, 'f') + "\r\n";
constexpr size_t kFillerLines = LineReader::kBufferSize / kLineBytes;
std::string filler() {
  std::string bytes;
  for (size_t n = 0; n < kFillerLines; ++n) bytes += kFiller;
  return bytes;
}
constexpr size_t kSpare = LineReader::kBufferSize - kFillerLines * kLineBytes;

TEST(LineGatherer, SendsWhatLinesSentOneByOneWouldAndGathersThoseThatFit) {
  const std::string fill = filler();
  const std::string g(kFillerLines, 'G');
  struct Case {
    const char* name;
    std::string bytes;
    int width;
    std::string ways;
  } cases[] = {
      {"CR LF lines", "ab\r\ncd\r\n", 10, "GG"},
      {"an LF only", "ab\ncd\r\nef\n", 10, "WGW"},
      {"empty lines", "\r\n\n\r\n", 10, "GWG"},
      {"an empty LF only line first", "\nab\r\n", 10, "WG"},
      {"a last line without a line end", "ab\r\ncd", 10, "GW"},
      {"exactly the width, and one more", "0123456789\r\n0123456789x\r\nab\r\n", 10, "GWG"},
      {"lone CRs stay in a line", "a\rb\r\nab\r\r\n0123456789\r\r\n", 10, "GGW"},
      {"a line longer than the reader hands out whole",
       std::string(LineReader::kTextFileLimit + 5, 'z') + "\r\nab\r\n", 0, "WGG"},
      // A line whose LF is not read yet goes the usual way, which reads on:
      // the buffer's last line when it is cut, and the first line after a
      // buffer that ends at a line end.
      {"a CR LF split by the buffer's end", fill + std::string(kSpare - 1, 'y') + "\r\nab\r\ncd\r\n", 160,
       g + "WGG"},
      {"a line across the buffer's end", fill + std::string(kSpare + 10, 'y') + "\r\nab\r\n", 160, g + "WG"},
      {"a buffer that ends at a line end", fill + std::string(kSpare - 2, 'y') + "\r\nab\r\ncd\r\n", 160,
       g + "GWG"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    for (const bool batch : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (batch ? ", in a batch" : ", every write sent"));
      const std::string path = dir.write("TERSEFIL.TMP", c.bytes);
      Printer expected(c.width), printer(c.width);
      lineByLine(c.bytes, expected, batch);
      EXPECT_EQ(gathered(path, printer, batch), c.ways);
      EXPECT_TRUE(printer.out == expected.out);
      // The printer is sent the same pieces: in a batch, gathered lines go
      // out where lines written one by one would have.
      EXPECT_EQ(printer.ends, expected.ends);
    }
  }
}

TEST(LineGatherer, GatheredLinesReachThePrinterWhenWritten) {
  testing::TempDir dir;
  Printer printer(160);
  platform::PrinterDevice::Batch batch(printer.device);
  CrunchedFile file;
  ASSERT_TRUE(file.open(dir.write("TERSEFIL.TMP", "ab\r\ncd\r\n")));
  LineGatherer lines(file, printer.device);
  ASSERT_FALSE(file.atEnd());
  EXPECT_EQ(lines.sendNext(), Sent::gathered);
  EXPECT_EQ(lines.sendNext(), Sent::gathered);
  printer.device.flush();
  EXPECT_EQ(printer.out, "") << "gathered, not yet written";
  lines.writeGathered();
  printer.device.flush();
  EXPECT_EQ(printer.out, "ab\r\ncd\r\n");
  EXPECT_EQ(lines.sendNext(), Sent::nothing);
}

// With a text, lines beyond ASCII are its to make; the rest go as before,
// gathered, and lines that are not UTF-8 as their bytes.
TEST(LineGatherer, LinesBeyondAsciiGoThroughTheText) {
  testing::TempDir dir;
  Printer printer(10);
  PrintStandIns standIns;
  PrinterText text(10, standIns);
  CrunchedFile file;
  ASSERT_TRUE(file.open(dir.write("TERSEFIL.TMP", "ab\r\nő é\r\ncd\r\n\x82\xe9\r\n中ef\r\n")));
  LineGatherer lines(file, printer.device, &text);
  ASSERT_FALSE(file.atEnd());
  std::string ways;
  for (Sent sent; (sent = lines.sendNext()) != Sent::nothing;) ways += sent == Sent::gathered ? 'G' : 'W';
  EXPECT_EQ(ways, "GWGWW");
  EXPECT_EQ(printer.out, "ab\r\no \x82\r\ncd\r\n\x82\xe9\r\n??ef\r\n");
  EXPECT_EQ(standIns.characters, 2);
}

// Over many read buffers, each line goes its way: those beyond ASCII through
// the text, the others gathered, as the file has them.
TEST(LineGatherer, LinesBeyondAsciiAnywhereInTheBuffersGoThroughTheText) {
  std::string file, expected;
  PrintStandIns counted;
  PrinterText each(160, counted);
  for (int n = 0; n < 30000; ++n) {
    std::string line(static_cast<size_t>(n % 150), 'a' + n % 26);
    if (n % 37 == 0) line.insert(line.size() / 2, "ő");
    if (n % 101 == 0) line += "\x82";  // not UTF-8
    file += line + "\r\n";
    if (!each.encodeLine(line, expected)) expected += line + "\r\n";
  }
  testing::TempDir dir;
  Printer printer(160);
  platform::PrinterDevice::Batch batch(printer.device);
  PrintStandIns standIns;
  PrinterText text(160, standIns);
  CrunchedFile crunched;
  ASSERT_TRUE(crunched.open(dir.write("TERSEFIL.TMP", file)));
  LineGatherer lines(crunched, printer.device, &text);
  ASSERT_FALSE(crunched.atEnd());
  while (lines.sendNext() != Sent::nothing) {
  }
  lines.writeGathered();
  printer.device.flush();
  EXPECT_TRUE(printer.out == expected);
  EXPECT_EQ(standIns.characters, counted.characters);
  EXPECT_GT(standIns.characters, 700);
}

// The characters a laser job's fonts must hold, wherever they stand in the
// file: in the lines of ASCII passed over in blocks, across the read
// buffer's end, after a line that is not UTF-8.
TEST(CharactersForFonts, FindsEachCharacterBeyondCodePage437Once) {
  const std::string fill = filler();
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> chars;
  } cases[] = {
      {"none", fill + "ab\r\n", {}},
      {"code page 437 and marks that draw nothing", "é ░ \u200d\ufe0f\r\n", {}},
      {"each once, in order", "中 ő\r\nő \U0001F600\r\n\u0301\r\n", {0x151, 0x301, 0x4E2D, 0x1F600}},
      {"after ASCII blocks", fill + fill + "x\r\nő\r\n", {0x151}},
      {"across the buffer's end", fill + std::string(kSpare - 3, 'y') + "中ő\r\n", {0x151, 0x4E2D}},
      {"a line that is not UTF-8 adds none", "\x82\xe9 ő\r\nж", {0x436}},
      {"nor what comes before its first stray byte", "ő \x82\xe9\r\nж", {0x436}},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char32_t> chars = {1};
    EXPECT_TRUE(charactersForFonts(dir.write("TERSEFIL.TMP", c.bytes), chars, [] { return false; }));
    EXPECT_EQ(chars, c.chars);
  }
  std::vector<char32_t> chars;
  EXPECT_FALSE(charactersForFonts(dir.str() + "/none", chars, [] { return false; }));
}

// The lines the print job's total counts, in one pass or in the laser
// printer's scan for its fonts: the lines a crunched file hands out.
TEST(CountCrunchedLines, CountsTheLinesTheJobSends) {
  const std::string fill = filler();
  const std::string cases[] = {"", "one line, no line end", "a\r\nb\r\n\r\n", fill + fill + "x\r\nő\r\nlast",
                               fill + std::string(kSpare - 3, 'y') + "中ő\r\n" + fill,
                               // A line longer than any crunched one, which the job sends in pieces:
                               // the count may fall short of them, never beyond.
                               std::string(LineReader::kBufferSize + 10, 'z') + "\r\nafter\r\n"};
  testing::TempDir dir;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    const bool pieces = bytes.size() > LineReader::kBufferSize + 10;
    const std::string path = dir.write("TERSEFIL.TMP", bytes);
    CrunchedFile file;
    ASSERT_TRUE(file.open(path));
    int64_t expected = 0;
    for (std::string_view line; !file.atEnd() && file.readLine(line);) ++expected;
    const std::optional<int64_t> counted = countCrunchedLines(path, [] { return false; });
    ASSERT_TRUE(counted);
    std::vector<char32_t> chars;
    int64_t scanned = -1;
    EXPECT_TRUE(charactersForFonts(
        path, chars, [] { return false; }, &scanned));
    if (pieces) {
      EXPECT_LE(*counted, expected);
      EXPECT_LE(scanned, expected);
      EXPECT_GE(*counted, 2);
    } else {
      EXPECT_EQ(*counted, expected);
      EXPECT_EQ(scanned, expected);
    }
  }
  EXPECT_EQ(countCrunchedLines(dir.str() + "/none", [] { return false; }), std::nullopt);
  EXPECT_EQ(countCrunchedLines(dir.write("big", fill + fill + fill), [] { return true; }), std::nullopt);
}

TEST(CrunchedFile, AFileThatCannotBeOpenedOrReadSaysSo) {
  testing::TempDir dir;
  CrunchedFile file;
  EXPECT_FALSE(file.open(dir.str() + "/none"));
  EXPECT_FALSE(file.open(dir.str()));  // a directory
  EXPECT_TRUE(file.open(dir.write("TERSEFIL.TMP", "")));
  EXPECT_TRUE(file.atEnd());
  EXPECT_FALSE(file.failed());
}

TEST(CheckStride, TheClockIsReadLessOftenWhileLinesGoOutFast) {
  struct Case {
    const char* name;
    double (*secondsAfterLine)(int line);
    std::vector<int> reads;  // the lines after which the clock is read
    std::vector<int> due;    // and a check is due
  } cases[] = {
      {"no time passes", [](int) { return 0.0; }, {1, 2, 4, 8, 16, 32, 64, 128, 192}, {1}},
      {"every line takes longer than the interval",
       [](int) { return 0.02; },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"every line takes 4 ms", [](int) { return 0.004; }, {1, 2, 4, 5, 7, 8, 10}, {1, 4, 7, 10}},
      // The stride is then at its longest: the first slow line is looked at
      // after at most that many lines, and every line after it.
      {"lines that turn slow",
       [](int line) { return line < 100 ? 0.0 : 0.02; },
       {1, 2, 4, 8, 16, 32, 64, 128, 129, 130},
       {1, 128, 129, 130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int lines = c.reads.back();
    double now = 5;
    CheckStride checks(now, 0.01);
    std::vector<int> reads, due;
    for (int line = 1; line <= lines; ++line) {
      now += c.secondsAfterLine(line);
      const bool readsNext = checks.readsClockNext();
      bool read = false;
      if (checks.due([&] {
            read = true;
            return now;
          }))
        due.push_back(line);
      EXPECT_EQ(read, readsNext) << line;
      if (read) reads.push_back(line);
    }
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(due, c.due);
  }
}

}  // namespace
}  // namespace tf
