#include "platform/terminal_caps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/testing/render_test_fixtures.h"

// Last: term.h's capability macros (lines, columns, ...) would rename
// everything after it.
#include <curses.h>
#include <term.h>

namespace tf::platform {
namespace {

TEST(AttributeSgr, MapsDosColoursToTheTerminal) {
  TerminalCaps eight = xtermCaps();
  eight.colors = 8;
  TerminalCaps mono = xtermCaps();
  mono.colors = 0;
  mono.setaf = mono.setab = "";
  TerminalCaps noBlink = xtermCaps();
  noBlink.blink = "";
  struct Case {
    const char* name;
    const TerminalCaps& caps;
    uint8_t attr;
    std::string expected;
  } cases[] = {
      {"white on black", xtermCaps(), 0x07, "\x1b[m\x1b[37m\x1b[40m"},
      {"DOS blue is ANSI 4, red is 1", xtermCaps(), 0x41, "\x1b[m\x1b[34m\x1b[41m"},
      {"DOS cyan is ANSI 6, brown is 3", xtermCaps(), 0x63, "\x1b[m\x1b[36m\x1b[43m"},
      {"yellow on blue", xtermCaps(), 0x1e, "\x1b[m\x1b[93m\x1b[44m"},
      {"dark grey", xtermCaps(), 0x08, "\x1b[m\x1b[90m\x1b[40m"},
      {"bright white on magenta", xtermCaps(), 0x5f, "\x1b[m\x1b[97m\x1b[45m"},
      {"blinking light red", xtermCaps(), 0x8c, "\x1b[m\x1b[91m\x1b[40m\x1b[5m"},
      {"8 colours: bright is bold", eight, 0x0e, "\x1b[m\x1b[1m\x1b[33m\x1b[40m"},
      {"8 colours: plain", eight, 0x17, "\x1b[m\x1b[37m\x1b[44m"},
      {"mono: coloured background is reverse", mono, 0x70, "\x1b[m\x1b[7m"},
      {"mono: bright is bold", mono, 0x0f, "\x1b[m\x1b[1m"},
      {"mono: plain", mono, 0x07, "\x1b[m"},
      {"no blink capability", noBlink, 0x87, "\x1b[m\x1b[37m\x1b[40m"},
  };
  for (const auto& c : cases) EXPECT_EQ(attributeSgr(c.caps, c.attr), c.expected) << c.name;
}

// vt100's strings end in padding ("$<5>" after a cursor move, "$<2>" after
// an attribute, "$<50>" after a clear); the terminal needs none (it has
// XON/XOFF), so tputs leaves it out, and text around a "$" that starts no
// padding is kept.
TEST(TerminfoPadding, TakesVt100PaddingOut) {
  int status = 0;
  if (setupterm("vt100", STDOUT_FILENO, &status) != OK) GTEST_SKIP() << "no vt100 in the terminfo database";
  TERMINAL* entry = cur_term;
  const std::string cup = tigetstr("cup");
  ASSERT_NE(cup.find("$<5>"), std::string::npos);
  EXPECT_EQ(terminfoPadding(formatCapability(cup, 3, 4)), "\x1b[4;5H");
  EXPECT_EQ(terminfoPadding(tigetstr("sgr0")), "\x1b[m\x0f");
  EXPECT_EQ(terminfoPadding(tigetstr("clear")), "\x1b[H\x1b[J");
  EXPECT_EQ(terminfoPadding("price $5 <a>"), "price $5 <a>");
  del_curterm(entry);
}

}  // namespace
}  // namespace tf::platform
