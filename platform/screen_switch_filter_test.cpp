#include "platform/screen_switch_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace tf::platform {
namespace {

constexpr const char* kClear = "<CLEAR>";

std::string filtered(std::string_view bytes) {
  ScreenSwitchFilter filter(kClear);
  return filter.feed(bytes) + filter.flush();
}

TEST(ScreenSwitchFilter, SwitchesBecomeTheClearAndAllElsePasses) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // The switches of a pager and an editor, in and out.
      {"\x1b[?1049hpage\x1b[?1049l", "<CLEAR>page<CLEAR>"},
      {"\x1b[?1047h\x1b[?1047l\x1b[?47h\x1b[?47l", "<CLEAR><CLEAR><CLEAR><CLEAR>"},
      {"\x1b[?01049h", "<CLEAR>"},
      // Among other private modes only the switch goes; the rest stays in order.
      {"\x1b[?1;1049h", "\x1b[?1h<CLEAR>"},
      {"\x1b[?1049;25;1000l", "\x1b[?25;1000l<CLEAR>"},
      {"\x1b[?47;1049h", "<CLEAR>"},
      // Other modes, other sequences and plain text are untouched.
      {"\x1b[?25l\x1b[?1h\x1b=", "\x1b[?25l\x1b[?1h\x1b="},
      {"\x1b[?10490h\x1b[?104h\x1b[?1049$p", "\x1b[?10490h\x1b[?104h\x1b[?1049$p"},
      {"\x1b[1049h\x1b[47h", "\x1b[1049h\x1b[47h"},
      {"\x1b]0;title\x07\x1b[31mred\x1b[0m\r\n", "\x1b]0;title\x07\x1b[31mred\x1b[0m\r\n"},
      {"\x1b\x1b[?1049h", "\x1b<CLEAR>"},
      {"\x1b[\x1b[?1049l", "\x1b[<CLEAR>"},
      {"caf\xc3\xa9 \xe2\x95\x94", "caf\xc3\xa9 \xe2\x95\x94"},
  };
  for (const Case& c : cases) EXPECT_EQ(filtered(c.in), c.out) << c.in + 1;
}

TEST(ScreenSwitchFilter, ASequenceCutBetweenChunksIsHeldUntilItEnds) {
  const std::string stream = "ls\r\n\x1b[?1049h\x1b[Hpage\x1b[?1049l$ ";
  // Every cut of the stream into two chunks gives the same output.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    ScreenSwitchFilter filter(kClear);
    std::string out = filter.feed(std::string_view(stream).substr(0, cut));
    out += filter.feed(std::string_view(stream).substr(cut));
    out += filter.flush();
    EXPECT_EQ(out, "ls\r\n<CLEAR>\x1b[Hpage<CLEAR>$ ") << "cut at " << cut;
  }
  // Held bytes are not lost when the child ends in the middle of a sequence.
  ScreenSwitchFilter filter(kClear);
  EXPECT_EQ(filter.feed("end\x1b[?10"), "end");
  EXPECT_EQ(filter.flush(), "\x1b[?10");
}

TEST(ScreenSwitchFilter, AnEndlessParameterListGoesOutAsItCame) {
  std::string longer = "\x1b[?" + std::string(100, '1') + "h";
  EXPECT_EQ(filtered(longer), longer);
}

}  // namespace
}  // namespace tf::platform
