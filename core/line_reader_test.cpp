#include "core/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace tf {
namespace {

std::vector<std::string> readAll(LineReader& reader) {
  std::vector<std::string> lines;
  std::string line;
  while (!reader.atEnd()) {
    reader.readLine(line);
    lines.push_back(line);
  }
  return lines;
}

struct LinesCase {
  std::string bytes;
  std::vector<std::string> lines;
};

const std::vector<LinesCase>& linesTable() {
  static const std::vector<LinesCase> table = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR stays in the line
      {"a\r", {"a\r"}},
      {"a\r\r\n", {"a\r"}},
      {"\n\n", {"", ""}},
      {"\r\n\r\n\n", {"", "", ""}},
      {std::string("x\0y\nz", 5), {std::string("x\0y", 3), "z"}},
  };
  return table;
}

TEST(LineReader, LinesEndAtLineFeedOrCarriageReturnLineFeed) {
  testing::TempDir dir;
  int n = 0;
  for (const LinesCase& c : linesTable()) {
    SCOPED_TRACE(n);
    LineReader memory = LineReader::fromMemory(c.bytes);
    EXPECT_EQ(readAll(memory), c.lines);

    const std::string path = dir.write("doc" + std::to_string(n++), c.bytes);
    LineReader file(path);
    EXPECT_EQ(readAll(file), c.lines);
  }
}

TEST(LineReader, LinesAcrossBufferRefills) {
  // A CR LF split by a refill, and a line several buffers long.
  const size_t buffer = LineReader::kBufferSize;
  std::string first(buffer - 1, 'x');
  std::string longLine(buffer * 3 + 17, 'y');
  const std::string bytes = first + "\r\n" + longLine + "\r\nend";
  testing::TempDir dir;
  LineReader reader(dir.write("doc", bytes));
  EXPECT_EQ(readAll(reader), (std::vector<std::string>{first, longLine, "end"}));
}

TEST(LineReader, TellsHowFarItHasReadAcrossRefills) {
  // Lines of 100 bytes over two and a half buffers: after each line, the
  // bytes of the lines handed out so far, whichever way they were found.
  std::string bytes;
  while (bytes.size() < LineReader::kBufferSize * 5 / 2) bytes += std::string(98, 'x') + "\r\n";
  testing::TempDir dir;
  LineReader reader(dir.write("doc", bytes));
  EXPECT_EQ(reader.bytesRead(), 0);
  int64_t expected = 0;
  std::string line;
  while (!reader.atEnd()) {
    reader.readLine(line);
    expected += 100;
    ASSERT_EQ(reader.bytesRead(), expected);
  }
  EXPECT_EQ(reader.bytesRead(), static_cast<int64_t>(bytes.size()));
  LineReader memory = LineReader::fromMemory("a\nbc\n");
  memory.readLine(line);
  EXPECT_EQ(memory.bytesRead(), 2);
}

TEST(LineReader, ReadsAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "one\r\ntwo\n", 9), 9);
  ::close(fds[1]);
  LineReader reader(fds[0]);
  EXPECT_EQ(readAll(reader), (std::vector<std::string>{"one", "two"}));
  ::close(fds[0]);
}

TEST(LineReader, FileErrors) {
  testing::TempDir dir;
  try {
    LineReader missing(dir.str() + "/no such file");
    FAIL() << "a missing file opened";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), ENOENT);
  }
  try {
    LineReader directory(dir.str());
    FAIL() << "a directory opened";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), EISDIR);
  }
  // A directory already open as a descriptor fails at the first read.
  const int fd = ::open(dir.str().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  LineReader reader(fd);
  EXPECT_THROW(reader.atEnd(), FileError);
  ::close(fd);
}

TEST(LineReader, ALineLimitFailsOrCutsLongerLines) {
  struct Case {
    std::string bytes;
    std::vector<std::string> pieces;  // with LongLines::pieces at a limit of 3
    bool fails;                       // with LongLines::fail
  } cases[] = {
      {"abc\r\nde\n", {"abc", "de"}, false},
      {"abcd\n", {"abc", "d"}, true},
      {"abcdefg", {"abc", "def", "g"}, true},
      {"ab\r\n", {"ab"}, false},           // the CR of the line end is no part of the line
      {"abc\r\r\n", {"abc", "\r"}, true},  // but a lone CR before it is
      {"abcdef\r\nx", {"abc", "def", "x"}, true},
  };
  testing::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string path = dir.write("limit" + std::to_string(n++), c.bytes);
    LineReader cut(path);
    cut.limitLines(3, LongLines::pieces);
    EXPECT_EQ(readAll(cut), c.pieces);
    LineReader strict(path);
    strict.limitLines(3, LongLines::fail);
    if (c.fails) {
      EXPECT_THROW(readAll(strict), FileError);
    } else {
      EXPECT_EQ(readAll(strict), c.pieces);
    }
  }
}

// A caller finding its own line ends in the buffered bytes and reading on
// with nextLine where they hold no line end gets every line once, in order.
TEST(LineReader, BufferedBytesHandedOutByTheCallerMixWithReadLines) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 40000; ++i) {
    lines.push_back(std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26)));
    bytes += lines.back() + "\n";
  }
  testing::TempDir dir;
  LineReader reader(dir.write("doc", bytes));
  std::vector<std::string> read;
  for (int i = 0; !reader.atEnd(); ++i) {
    const std::string_view buffered = reader.buffered();
    const void* lf = buffered.empty() ? nullptr : std::memchr(buffered.data(), '\n', buffered.size());
    if (i % 3 != 0 && lf != nullptr) {
      const char* end = static_cast<const char*>(lf);
      read.emplace_back(buffered.data(), static_cast<size_t>(end - buffered.data()));
      reader.skipTo(end + 1);
    } else {
      read.emplace_back(reader.nextLine());
    }
  }
  EXPECT_EQ(read, lines);

  // A reader cutting a truncated line's rest shows nothing until it is
  // passed over.
  LineReader truncating = LineReader::fromMemory("abcdef\nxyz\n");
  truncating.limitLines(3, LongLines::truncate);
  EXPECT_EQ(truncating.buffered(), "abcdef\nxyz\n");
  EXPECT_EQ(truncating.nextLine(), "abc");
  EXPECT_EQ(truncating.buffered(), "xyz\n");
}

TEST(LineReader, ALimitedReaderCutsALineLongerThanItsBufferWithoutHoldingIt) {
  testing::TempDir dir;
  const std::string line(3 * LineReader::kBufferSize + 5, 'x');
  const std::string path = dir.write("huge", line + "\r\nend\n");
  LineReader reader(path);
  reader.limitLines(LineReader::kTextFileLimit, LongLines::pieces);
  size_t total = 0, pieces = 0;
  while (!reader.atEnd()) {
    const std::string_view piece = reader.nextLine();
    EXPECT_FALSE(reader.lastLineSpilled());
    if (piece == "end") break;
    EXPECT_LE(piece.size(), LineReader::kTextFileLimit);
    total += piece.size();
    ++pieces;
  }
  EXPECT_EQ(total, line.size());
  EXPECT_EQ(pieces, (line.size() + LineReader::kTextFileLimit - 1) / LineReader::kTextFileLimit);
}

}  // namespace
}  // namespace tf
