// The byte scans held to the plain rule, one byte at a time: on random lines
// and on the edges of their blocks (every alignment of the start, a byte to
// clean or the LF at every offset of a block, lengths 0 to 64 and longer,
// bytes of every value).  Every text ends where a page the process may not
// touch begins, or just before it with bytes that would change the answer
// after it, so a scan that looks past its end fails.
#include "crunch/engine/byte_scan.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tf {
namespace {

// What the scans must give, one byte at a time: bytes below 32 are dropped,
// those of 128 and above kept or made "*"; nothing where high is stop and
// such a byte comes.
std::optional<std::string> cleanedByRule(std::string_view text, HighBytes high) {
  std::string out;
  for (const char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (code < 32) continue;
    if (code >= 128 && high == HighBytes::stop) return std::nullopt;
    out += code >= 128 && high == HighBytes::star ? '*' : ch;
  }
  return out;
}

// Whether cleaning must look at the byte: below 32, or 128 and above where
// such bytes do not stay.
bool needsCleaning(char ch, HighBytes high) {
  const auto code = static_cast<unsigned char>(ch);
  return code < 32 || (code >= 128 && high != HighBytes::keep);
}

// Room that ends where an unreadable page begins.  Bytes between a text and
// that page are LFs, spaces and bytes to clean, which a scan looking there
// would take for part of its text.
class Fenced {
 public:
  Fenced() {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_ = kRoom + page;
    void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(map, MAP_FAILED);
    base_ = static_cast<char*>(map);
    fence_ = base_ + kRoom;
    EXPECT_EQ(::mprotect(fence_, page, PROT_NONE), 0);
  }
  ~Fenced() { ::munmap(base_, size_); }
  Fenced(const Fenced&) = delete;
  Fenced& operator=(const Fenced&) = delete;

  static constexpr size_t kRoom = 16384;

  // The text, ending gap bytes before the fence.
  char* place(std::string_view text, size_t gap) {
    char* at = fence_ - gap - text.size();
    std::memcpy(at, text.data(), text.size());
    for (size_t i = 0; i < gap; ++i) at[text.size() + i] = "\n \x01\xff\t"[(gap + i) % 5];
    return at;
  }
  // size bytes to write into, ending at the fence.
  char* room(size_t size) { return fence_ - size; }

 private:
  size_t size_ = 0;
  char* base_ = nullptr;
  char* fence_ = nullptr;
};

constexpr HighBytes kAllHigh[] = {HighBytes::keep, HighBytes::star, HighBytes::stop};

const char* nameOf(HighBytes high) {
  return high == HighBytes::keep ? "keep" : high == HighBytes::star ? "star" : "stop";
}

// The bytes the edge texts put in a line of letters: every value once.
std::vector<std::string> oneOfEveryByte(size_t length) {
  std::vector<std::string> texts;
  for (int value = 0; value < 256; ++value) {
    for (size_t at = 0; at < length; ++at) {
      std::string text(length, 'a');
      text[at] = static_cast<char>(value);
      texts.push_back(text);
    }
  }
  return texts;
}

// Random lines of every length up to 64 and some longer, from clean prose
// to any byte at all, with the bytes that matter most (NUL, TAB, LF, CR,
// 31, 127, 128, 255) among them.
std::vector<std::string> randomTexts(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 64; ++n) lengths.push_back(n);
  for (size_t n : {79, 80, 95, 127, 128, 129, 255, 256, 300, 1000, 4096}) lengths.push_back(n);
  const std::string edges("\0\t\n\r\x1f\x7f\x80\xff", 8);
  std::vector<std::string> texts;
  for (int round = 0; round < 8; ++round) {
    for (const size_t length : lengths) {
      const int mix = round % 4;  // 0: clean prose, 1: a byte to clean now and then, 2: often, 3: any byte
      std::string text;
      for (size_t i = 0; i < length; ++i) {
        const unsigned pick = random() % 40;
        if (mix == 3) {
          text += static_cast<char>(random() % 256);
        } else if ((mix == 1 && pick == 0) || (mix == 2 && pick < 8)) {
          text += pick % 2 ? edges[random() % edges.size()] : static_cast<char>(random() % 256);
        } else {
          text += pick < 7 ? ' ' : static_cast<char>(33 + random() % 94);
        }
      }
      texts.push_back(text);
    }
  }
  return texts;
}

// Every text of the random set and the edge set, with the gap before the
// fence that puts its start at each alignment in turn.
template <typename Check>
void forEveryText(size_t edgeLength, Check check) {
  const std::vector<std::string> random = randomTexts(5);
  for (size_t gap = 0; gap < 16; ++gap) {
    for (const std::string& text : random) check(text, gap);
  }
  size_t n = 0;
  for (const std::string& text : oneOfEveryByte(edgeLength)) check(text, n++ % 16);
}

void expectBytes(const char* got, const std::string& expected, const std::string& text) {
  ASSERT_EQ(std::string_view(got, expected.size()), expected) << "from " << testing::PrintToString(text);
}

TEST(ByteScan, CleanCopyKeepsToTheRule) {
  Fenced in, out;
  forEveryText(40, [&](const std::string& text, size_t gap) {
    const char* at = in.place(text, gap);
    for (const HighBytes high : kAllHigh) {
      SCOPED_TRACE(testing::Message() << nameOf(high) << ", gap " << gap << ", " << text.size() << " bytes");
      const std::optional<std::string> expected = cleanedByRule(text, high);
      char* into = out.room(text.size());
      const size_t kept = cleanCopy(into, at, text.size(), high);
      if (!expected) {
        ASSERT_EQ(kept, kStopped) << testing::PrintToString(text);
        continue;
      }
      ASSERT_EQ(kept, expected->size()) << testing::PrintToString(text);
      expectBytes(into, *expected, text);
    }
  });
}

TEST(ByteScan, CleanInPlaceKeepsToTheRule) {
  Fenced in;
  forEveryText(40, [&](const std::string& text, size_t gap) {
    for (const HighBytes high : {HighBytes::keep, HighBytes::star}) {
      SCOPED_TRACE(testing::Message() << nameOf(high) << ", gap " << gap << ", " << text.size() << " bytes");
      char* at = in.place(text, gap);
      const std::string expected = *cleanedByRule(text, high);
      ASSERT_EQ(cleanInPlace(at, text.size(), high), expected.size()) << testing::PrintToString(text);
      expectBytes(at, expected, text);
    }
  });
}

// The line end scan may give up (the line then goes the long way), but
// with blocks only where the first byte to look at is not in a whole block
// of 16 before end, and never in a way the rule does not allow.
TEST(ByteScan, CleanLineEndFindsTheLfOrTheFirstByteToClean) {
  Fenced in;
  auto check = [&](const std::string& text, size_t gap) {
    const char* at = in.place(text, gap);
    for (const HighBytes high : kAllHigh) {
      SCOPED_TRACE(testing::Message() << nameOf(high) << ", gap " << gap << ", " << text.size() << " bytes");
      size_t first = 0;
      while (first < text.size() && !needsCleaning(text[first], high)) ++first;
      const char* dirty = nullptr;
      const char* lf = cleanLineEnd(at, at + text.size(), high, dirty);
      if (lf != nullptr) {
        ASSERT_EQ(lf, at + first) << testing::PrintToString(text);
        ASSERT_EQ(text[first], '\n') << testing::PrintToString(text);
        ASSERT_EQ(dirty, nullptr) << testing::PrintToString(text);
      } else if (dirty != nullptr) {
        ASSERT_EQ(dirty, at + first) << testing::PrintToString(text);
        ASSERT_NE(text[first], '\n') << testing::PrintToString(text);
      } else if (kScansInBlocks) {
        ASSERT_GE(first, text.size() / 16 * 16)
            << "gave up on a byte in a whole block: " << testing::PrintToString(text);
      }
    }
  };
  forEveryText(40, check);
  // The LF at every offset of the blocks, after clean text or after a byte
  // to clean.
  for (size_t at = 0; at < 80; ++at) {
    for (const char before : {'a', '\t', '\xe9'}) {
      std::string text(at, 'a');
      if (at > 0) text[at / 2] = before;
      text += "\nnext line\n" + std::string(at % 23, 'b');
      check(text, at % 16);
    }
  }
}

// The same for the scan that cleans on its way to the LF: when it does not
// give up, it gives the line before the LF cleaned by the rule; with blocks
// it gives up only on an LF in the last 15 bytes before end, or on a byte of
// 128 or more before the LF when it must stop there.
TEST(ByteScan, CleanLineFromCleansTheLineBeforeItsLf) {
  Fenced in, out;
  auto check = [&](const std::string& text, size_t gap) {
    const char* at = in.place(text, gap);
    const size_t lf = text.find('\n');
    for (const HighBytes high : kAllHigh) {
      SCOPED_TRACE(testing::Message() << nameOf(high) << ", gap " << gap << ", " << text.size() << " bytes");
      const std::optional<std::string> expected =
          lf == std::string::npos ? std::nullopt : cleanedByRule(std::string_view(text).substr(0, lf), high);
      char* into = out.room(text.size() + 16);
      const char* next = nullptr;
      const size_t kept = cleanLineFrom(into, at, at + text.size(), high, next);
      if (kept != kLongWay) {
        ASSERT_TRUE(expected.has_value())
            << "took a line the rule leaves to the long way: " << testing::PrintToString(text);
        ASSERT_EQ(kept, expected->size()) << testing::PrintToString(text);
        expectBytes(into, *expected, text);
        ASSERT_EQ(next, at + lf + 1) << testing::PrintToString(text);
      } else if (kScansInBlocks && expected) {
        ASSERT_GT(lf + 16, text.size())
            << "gave up on an LF with a whole block after it: " << testing::PrintToString(text);
      }
    }
  };
  forEveryText(40, check);
  for (size_t at = 0; at < 80; ++at) {
    for (const char before : {'a', '\t', '\r', '\xe9', '\0'}) {
      std::string text(at, 'a');
      if (at > 0) text[(7 * at + 3) % at] = before;  // somewhere before the LF
      text += "\n" + std::string(16 + at % 19, 'b');
      check(text, at % 16);
    }
  }
}

TEST(ByteScan, AfterLastSpaceFindsTheLastSpaceBeforeSize) {
  Fenced in;
  std::vector<std::string> texts = randomTexts(9);
  for (size_t at = 0; at < 300; ++at) {
    std::string text(300, 'x');
    text[at] = ' ';
    texts.push_back(text);
    texts.push_back(std::string(at, ' ') + std::string(40, 'y'));
  }
  for (const std::string& text : texts) {
    for (size_t size : {text.size(), text.size() / 2, text.size() > 3 ? size_t{3} : text.size()}) {
      // Every text has 16 readable bytes from its start.
      for (size_t gap = size < 16 ? 16 - size : 0, last = gap + 16; gap < last; ++gap) {
        const char* from = in.place(std::string_view(text).substr(0, size), gap);
        const size_t space = std::string_view(text).substr(0, size).rfind(' ');
        const size_t expected = space == std::string::npos ? 0 : space + 1;
        ASSERT_EQ(afterLastSpace(from, size), expected)
            << size << " of " << testing::PrintToString(text) << ", gap " << gap;
      }
    }
  }
}

TEST(ByteScan, BlockCopiesCopyWhatTheyAreAskedTo) {
  Fenced in, out;
  std::mt19937 random(3);
  for (size_t blocks = 0; blocks <= 20; ++blocks) {
    std::string text;
    for (size_t i = 0; i < 16 * blocks; ++i) text += static_cast<char>(random() % 256);
    for (size_t gap = 0; gap < 16; ++gap) {
      const char* from = in.place(text, gap);
      char* into = out.room(text.size());
      copyBlocks(into, from, blocks);
      expectBytes(into, text, text);
    }
  }
  for (size_t size = 0; size <= 64; ++size) {
    const size_t room = 16 * copyBlocksFor(size);
    ASSERT_LE(room, size + kCopySlack);
    std::string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char>(random() % 256);
    for (size_t gap = room - size; gap < room - size + 16; ++gap) {
      const char* from = in.place(text, gap);
      char* into = out.room(room);
      copyWithSlack(into, from, size);
      expectBytes(into, text, text);
    }
  }
}

TEST(Cleaning, DropsControlsAndStarsHighCharactersWhenGraphicsAreOff) {
  struct Case {
    std::string line;
    bool graphicsOff;
    std::string cleaned;
  };
  const Case cases[] = {
      {"a\tb", false, "ab"},  // tabs are dropped, not expanded
      {"\x0c\x01x\x1f\x7f", false, "x\x7f"},
      {"a\rb\r", false, "ab"},  // a lone CR is a control character
      {std::string("n\0ul", 4), false, "nul"},
      {"\x80\xe9\xff", false, "\x80\xe9\xff"},
      {"\x80\xe9\xff", true, "***"},
      {"caf\xe9\t!", true, "caf*!"},
      {" ", true, " "},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    cleanLine(line, c.graphicsOff);
    EXPECT_EQ(line, c.cleaned) << c.line;
  }
}

// Long lines take the block-wise paths; they must agree with the rule byte
// by byte, wherever in a block the bytes to clean fall.
TEST(Cleaning, BlockWisePathsAgreeWithTheByteRule) {
  std::mt19937 random(11);
  for (int round = 0; round < 4000; ++round) {
    const bool graphicsOff = round % 2 == 1;
    const size_t length = static_cast<size_t>(random() % 90);
    const int mix = static_cast<int>(random() % 4);  // how often a byte needs cleaning
    std::string line;
    for (size_t i = 0; i < length; ++i) {
      const bool special = mix > 0 && random() % (mix == 1 ? 40 : mix == 2 ? 8 : 2) == 0;
      line += static_cast<char>(special ? (random() % 2 ? random() % 32 : 128 + random() % 128)
                                        : 32 + random() % 96);
    }
    std::string expected;
    for (const char ch : line) {
      const auto code = static_cast<unsigned char>(ch);
      if (code < 32) continue;
      expected += graphicsOff && code >= 128 ? '*' : ch;
    }
    std::string cleaned = line;
    cleanLine(cleaned, graphicsOff);
    ASSERT_EQ(cleaned, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tf
