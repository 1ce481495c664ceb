#include "print/printer_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print/stand_ins.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using namespace std::string_literals;

// The printer's bytes of a line on a printer of code page 437 alone.
struct DotMatrix {
  explicit DotMatrix(int width = 0) : text(width, standIns) {}
  std::string line(std::string_view utf8) {
    std::string out;
    EXPECT_TRUE(text.encodeLine(utf8, out)) << utf8;
    return out;
  }
  PrintStandIns standIns;
  PrinterText text;
};

// What the dot-matrix printers print for a character, and whether it is a
// stand-in: the code page's own characters are themselves, others their
// closest form in it, else "?" for each cell.
TEST(PrinterText, DotMatrixPrintsEachCharacterAsCloseAsCodePage437Goes) {
  struct Case {
    const char* utf8;
    std::string printed;
    bool standIn;
  };
  const Case cases[] = {
      {"é", "\x82", false},        // the code page's own
      {"α", "\xE0", false},        //
      {"½", "\xAB", false},        //
      {"ő", "o", true},            // a letter without its accent
      {"ǘ", "\x81", true},         // keeps the mark the code page has: ü
      {"ấ", "\x83", true},         // â
      {"Ł", "L", true},            // no decomposition: our table
      {"œ", "oe", true},           //
      {"\u2018", "'", true},       // typographic quotes
      {"\u2019", "'", true},       //
      {"\u201C", "\"", true},      //
      {"\u201E", "\"", true},      //
      {"\u2013", "-", true},       // dashes and the minus sign
      {"\u2014", "-", true},       //
      {"\u2212", "-", true},       //
      {"\u2026", "...", true},     // the ellipsis spelled out
      {"\u2022", "*", true},       // a bullet
      {"\u2003", " ", true},       // an em space
      {"\u3000", "  ", true},      // the ideographic space keeps its two cells
      {"\uFB01", "fi", true},      // a ligature spelled out
      {"\uFF21", "A ", true},      // a fullwidth letter, its second cell blank
      {"\u2460", "1", true},       // a circled digit
      {"¾", "3/4", true},          // with the fraction slash made plain
      {"€", "EUR", true},          //
      {"\u2501", "\xC4", true},    // box drawing of another weight
      {"\u256D", "\xDA", true},    // a rounded corner
      {"\u02C6", "^", true},       // a spacing accent
      {"\u02DB", "?", true},       // a spacing accent with no plain form
      {"ж", "?", true},            // other scripts: "?"
      {"中", "??", true},          // one for each cell
      {"\U0001F600", "??", true},  // an emoji
      {"q\u0303", "q", true},      // a mark no letter takes: it goes, counted
      {"\u200D", "", false},       // a joiner draws nothing: nothing lost
      {"\uFE0F", "", false},       // a variation selector
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    DotMatrix printer;
    EXPECT_EQ(printer.line(c.utf8), c.printed + "\r\n");
    EXPECT_EQ(printer.standIns.characters, c.standIn ? 1 : 0);
    EXPECT_FALSE(printer.standIns.fromFonts);
  }
}

TEST(PrinterText, ALineThatIsNotUtf8IsLeftToBeSentAsItIs) {
  DotMatrix printer;
  std::string out = "kept";
  EXPECT_FALSE(printer.text.encodeLine("caf\x82 \xe9", out));
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(printer.standIns.characters, 0);
}

// Lines wider than the printer are cut as the printer device cuts them, in
// cells: pieces of the width, each ended by CR LF; a line of exactly the
// width is not cut, and a wide character is not split.
TEST(PrinterText, LongLinesAreCutAtTheWidthInCells) {
  struct Case {
    const char* utf8;
    std::string printed;
  };
  const Case cases[] = {
      {"abcdéfghij",
       "abcd\x82"
       "fghij\r\n"},
      {"abcdéfghijk",
       "abcd\x82"
       "fghij\r\nk\r\n"},
      {"abcdefghi中", "abcdefghi\r\n??\r\n"},
      {"中中中中中中中中中中中", "??????????\r\n??????????\r\n??\r\n"},
      {"abcdefghi\u2026", "abcdefghi.\r\n..\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    DotMatrix printer(10);
    EXPECT_EQ(printer.line(c.utf8), c.printed);
  }
}

const std::string kFontDir = "/usr/share/fonts/X11/misc";

bool fontsInstalled() {
  for (const BitmapFontFile& f : laserGlyphFonts(kFontDir))
    if (!std::filesystem::exists(f.path)) return false;
  return true;
}

// The laser printer with its fonts: the code page in the laser font, others
// in the job's fonts with a switch to each and back before the line ends;
// the switches take no cells, and what no font has is a stand-in.
TEST(PrinterText, LaserSwitchesFontsForCharactersTheCodePageLacks) {
  if (!fontsInstalled()) GTEST_SKIP() << "xfonts-base or xfonts-unifont not installed";
  BitmapFonts glyphs(laserGlyphFonts(kFontDir));
  const LaserFonts fonts({U'ő', U'中', U'\U0001F600'}, glyphs);
  PrintStandIns standIns;
  standIns.fromFonts = true;
  PrinterText text(10, standIns, &fonts, &glyphs);
  struct Case {
    const char* utf8;
    std::string printed;
  };
  const Case cases[] = {
      {"aé中b", "a\x82\x1b(1334X\x22\x1b(1333Xb\r\n"},
      {"ő中", "\x1b(1334X!\x22\x1b(1333X\r\n"},
      {"中中中中中", "\x1b(1334X\x22\x22\x22\x22\x22\x1b(1333X\r\n"},
      {"中中中中中ő", "\x1b(1334X\x22\x22\x22\x22\x22\r\n!\x1b(1333X\r\n"},
      {"x\U0001F600y", "x??y\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string out;
    EXPECT_TRUE(text.encodeLine(c.utf8, out));
    EXPECT_EQ(out, c.printed);
  }
  EXPECT_EQ(standIns.characters, 1);
  EXPECT_EQ(standInMessage(standIns), "1 character printed as a stand-in (no font has U+1F600)");

  // Beta shares 0xE1 with the sharp s in code page 437, but the laser font's
  // 0xE1 is drawn as the sharp s: beta comes from the job's own font.
  EXPECT_TRUE(printsFromFont(U'β'));
  EXPECT_FALSE(printsFromFont(U'ß'));
  const LaserFonts beta({U'β'}, glyphs);
  PrinterText betaText(10, standIns, &beta, &glyphs);
  std::string out;
  EXPECT_TRUE(betaText.encodeLine("ßβ", out));
  EXPECT_EQ(out, "\xe1\x1b(1334X!\x1b(1333X\r\n");
}

TEST(StandIns, MessagesNameTheFirstFewAndWhatToInstall) {
  struct Case {
    bool fromFonts;
    std::vector<std::pair<char32_t, std::string>> counted;
    std::string message;
    std::vector<std::string> panel;
  };
  const Case cases[] = {
      {false, {}, "", {}},
      {false,
       {{0x151, ""}, {0x151, ""}, {0x4E2D, ""}},
       "3 characters printed as stand-ins (the printer has no U+0151 U+4E2D)",
       {"3 characters printed as stand-ins:", "the printer has no U+0151 U+4E2D"}},
      {true,
       {{0x1F600, ""}, {0x1F601, ""}, {0x1F602, ""}, {0x1F603, ""}, {0x1F604, ""}, {0x1F600, ""}},
       "6 characters printed as stand-ins (no font has U+1F600 U+1F601 U+1F602 U+1F603 ...)",
       {"6 characters printed as stand-ins:", "no font has U+1F600 U+1F601 U+1F602 U+1F603 ..."}},
      {true,
       {{0x4E2D, "xfonts-unifont"}, {0x1F600, ""}, {0x3B1, "xfonts-base and xfonts-unifont"}},
       "3 characters printed as stand-ins (install xfonts-unifont and xfonts-base for U+4E2D U+03B1; no "
       "font has U+1F600)",
       {"3 characters printed as stand-ins:", "install xfonts-unifont and xfonts-base for U+4E2D U+03B1",
        "no font has U+1F600"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PrintStandIns s;
    s.fromFonts = c.fromFonts;
    for (const auto& [ch, missing] : c.counted) countStandIn(s, ch, missing);
    EXPECT_EQ(standInMessage(s), c.message);
    EXPECT_EQ(standInPanelLines(s), c.panel);
    for (const std::string& line : standInPanelLines(s)) EXPECT_LE(line.size(), 57u);
  }
}

}  // namespace
}  // namespace tf
