#include "ui/menu_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "platform/cp437.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using platform::cp437;
using testing::TestApp;

constexpr int16_t kFore = 7, kBack = 1, kShade = 176;  // 176: "░"
const uint8_t kNormal = TestApp::colors(kFore, kBack);
const uint8_t kBright = TestApp::colors(15, kFore);

std::string rep(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The program's main menu with the given bracket texts.
MenuTable mainMenu(const std::string& name = "", const std::string& mask = "", const std::string& temp = "",
                   const std::string& path = "") {
  MenuTable m{};
  m[0] = {" F)ile  ",
          " Select file mask [" + mask + "]",
          " Change directory ",
          " Select a file for crunching [" + name + "]",
          " Shell to DOS ",
          " Quit program ",
          "",
          "",
          "",
          "",
          "Choose and view files"};
  m[1] = {" P)rinter  ",
          " Print current crunched file [" + name + "]",
          " Send Formfeed to printer ",
          " Preview first page ",
          " Create custom printer driver ",
          " Load custom printer driver ",
          "",
          "",
          "",
          "",
          "Print and preview"};
  m[2] = {" L)ayout  ",
          " *One or two columns [1-COL]",
          " *Print graphic characters [OFF]",
          " *Add left margin [OFF]",
          "",
          "",
          "",
          "",
          "",
          "",
          "Layout pages"};
  m[3] = {" S)etup  ",
          " *Choose Printer                       ",
          " *Set wrap point (line length) ",
          " *Set Maximum lines per mini-page ",
          " *Set screen colors                    ",
          " *Set path for Tersefile data files [" + path + "]",
          "  Save configuration (becomes default) ",
          "",
          "",
          "",
          "Set Program parameters and defaults."};
  m[4] = {" C)runch  ",
          " Crunch current file [" + name + "]",
          " Delete temporary file [" + temp + "]",
          " View input file [" + name + "]",
          "",
          "",
          "",
          "",
          "",
          "",
          "Crunch"};
  m[5] = {" H)elp  ", " Read manual ", " Information on Other products ", "", "", "", "", "", "",
          "",         "Get Help"};
  return m;
}

const std::string kTitle = cp437("╡ Tersefile 4.5 -- [] ╞");

// A script of words: Right Left Up Down Enter Esc F1, click:r,c press:r,c
// move:r,c (button held) release:r,c, wait:seconds; any other word is typed.
void play(platform::HeadlessTerminal& term, const std::string& steps) {
  std::istringstream in(steps);
  std::string w;
  while (in >> w) {
    size_t colon = w.find(':');
    if (w == "Right")
      term.pressExtended(key::kRight);
    else if (w == "Left")
      term.pressExtended(key::kLeft);
    else if (w == "Up")
      term.pressExtended(key::kUp);
    else if (w == "Down")
      term.pressExtended(key::kDown);
    else if (w == "F1")
      term.pressExtended(key::kF1);
    else if (w == "Enter")
      term.pressEnter();
    else if (w == "Esc")
      term.pressEscape();
    else if (colon != std::string::npos && colon > 0) {
      std::string what = w.substr(0, colon), args = w.substr(colon + 1);
      if (what == "wait") {
        term.pause(std::stod(args));
        continue;
      }
      int r = std::stoi(args), c = std::stoi(args.substr(args.find(',') + 1));
      if (what == "click")
        term.click(r, c);
      else if (what == "press")
        term.pressMouse(r, c);
      else if (what == "move")
        term.moveMouse(r, c, 1);
      else if (what == "release")
        term.releaseMouse(r, c);
      else
        ADD_FAILURE() << "unknown step " << w;
    } else {
      term.typeText(w);
    }
  }
}

// One program on the headless console running the menu bar once.
struct Bar {
  explicit Bar(bool mouse = true) : t(mouse) {
    t.startLikeProgram();
    t.terminal.setIdleLimit(5);  // a script that runs dry fails at once
  }
  int16_t run(const MenuTable& menus, int16_t menu, int16_t item, const std::string& steps,
              const std::string& mousePresent = "YES", const std::string& title = kTitle) {
    play(t.terminal, steps);
    return runMenuBar(t.app, menus, kFore, kBack, kShade, title, menu, item, mousePresent);
  }
  TestApp t;
};

struct Case {
  int16_t menu, item;
  const char* steps;
  int16_t choice;
};

TEST(MenuBar, KeysChooseItems) {
  const Case cases[] = {
      {0, 0, "Enter", 1},
      {0, 3, "Enter", 3},
      {0, 9, "Enter", 1},  // beyond the items: the first
      {2, 3, "Enter", 23},
      {0, 0, "Down Enter", 2},
      {0, 0, "Up Enter", 5},  // wraps to the last
      {0, 5, "Down Enter", 1},
      {2, 0, "Up Up Up Up Enter", 23},
      {0, 0, "Right Enter", 11},
      {0, 0, "Left Enter", 51},  // wraps to the last menu
      {5, 2, "Right Enter", 1},  // past the last menu to the first, item 1
      {1, 4, "Right Left Enter", 11},
      {3, 0, "3", 33},        // a digit chooses at once
      {3, 0, "7 Enter", 31},  // Setup has six items
      {3, 0, "6", 36},
      {0, 0, "6 0 Enter", 1},
      {0, 0, "Down Down 1", 1},
      {0, 0, "Esc", -1},
      {4, 2, "Down Esc", -1},
      {0, 0, "c Enter", 41},  // hot letters in either case
      {0, 0, "C Down Enter", 42},
      {0, 0, "h 2", 52},
      {0, 3, "x Enter", 3},   // not a hot letter: ignored
      {0, 0, "F1 Enter", 1},  // other extended keys too
      {6, 0, "Enter", 61},    // one past the last menu
      {6, 4, "Enter", 61},
      {6, 0, "Right Enter", 1},
      {6, 0, "Left Enter", 51},
      {6, 0, "p Enter", 11},
      {6, 0, "Down Up 1 Enter", 61},
      {7, 0, "Enter", 1},  // beyond that: the first menu
  };
  for (const char* mouse : {"YES", "NO"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mouse) + " from " + std::to_string(c.menu) + "," + std::to_string(c.item) +
                   ": " + c.steps);
      Bar bar(std::string(mouse) == "YES");
      EXPECT_EQ(bar.run(mainMenu(), c.menu, c.item, c.steps, mouse), c.choice);
    }
  }
}

TEST(MenuBar, ClicksActAsDigitsAndHotLetters) {
  // The File menu opens at rows 4-10, columns 1-37; its title stands at
  // columns 2-7, Printer's at 10-17 and Help's at 50-55.
  const Case cases[] = {
      {0, 0, "click:5,3", 1},          // on the text of item 1
      {0, 0, "click:6,30", 2},         // on the blanks after item 2
      {0, 0, "click:7,1", 3},          // on the left border of item 3
      {0, 0, "click:9,37", 5},         // on the right border of item 5
      {0, 0, "click:2,12 Enter", 11},  // on ")" of P)rinter
      {0, 0, "click:2,11 Enter", 11},  // on its letter
      {0, 0, "click:2,52 Down Enter", 52},
      {6, 0, "click:2,3 Enter", 1},  // one past the end: titles still open
      // Nothing chosen: the dropdown's top and bottom border, the background
      // beside an item, the background, the title box, the status line, the
      // bar's borders, blanks and side lines.
      {0, 0, "click:4,20 Enter", 1},
      {0, 0, "click:10,10 Enter", 1},
      {0, 0, "click:5,60 Enter", 1},
      {0, 0, "click:12,40 Enter", 1},
      {0, 0, "click:17,30 Enter", 1},
      {0, 0, "click:16,40 Enter", 1},
      {0, 0, "click:25,40 Enter", 1},
      {0, 0, "click:25,1 Enter", 1},
      {0, 0, "click:1,40 Enter", 1},
      {0, 0, "click:3,40 Enter", 1},
      {0, 0, "click:2,9 Enter", 1},
      {0, 0, "click:2,60 Enter", 1},
      {0, 0, "click:2,1 Enter", 1},
      {0, 0, "click:2,80 Enter", 1},
      // A button held on a title reopens that menu at every poll; dragging
      // onto an item chooses it there.
      {0, 0, "press:2,12 wait:1 move:5,12", 11},
      {0, 0, "press:2,51 wait:0.5 move:3,60 wait:0.5 move:6,70", 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.menu) + "," + std::to_string(c.item) + ": " + c.steps);
    Bar bar;
    EXPECT_EQ(bar.run(mainMenu(), c.menu, c.item, c.steps), c.choice);
  }
}

TEST(MenuBar, AKeyIsTakenAsItComesNotAtTheNextPoll) {
  for (bool mouse : {true, false}) {
    SCOPED_TRACE(mouse ? "with a mouse" : "without");
    Bar bar(mouse);
    EXPECT_EQ(bar.run(mainMenu(), 0, 0, "wait:0.03 Down wait:0.21 Enter", mouse ? "YES" : "NO"), 2);
    EXPECT_NEAR(bar.t.clock.now(), 0.24, 1e-9);
  }
}

TEST(MenuBar, KeysTypedTogetherWaitForNoPoll) {
  // A paste of arrows: the keys waiting are taken one after another at once,
  // with no pause of the mouse poll between them.
  std::string steps;
  for (int i = 0; i < 52; ++i) steps += "Down ";
  Bar bar;
  EXPECT_EQ(bar.run(mainMenu(), 0, 0, steps + "Enter"), 3);
  EXPECT_NEAR(bar.t.clock.now(), 0, 1e-9);
}

TEST(MenuBar, WithoutAMouseItWaitsForAKeyWithoutPolling) {
  Bar bar(false);
  bar.t.terminal.setIdleLimit(3600);
  EXPECT_EQ(bar.run(mainMenu(), 0, 0, "wait:600 Enter", "NO"), 1);
  EXPECT_LE(bar.t.terminal.waitCount(), 1);
}

TEST(MenuBar, ClicksAreIgnoredWithoutAMouse) {
  Bar bar;
  EXPECT_EQ(bar.run(mainMenu(), 0, 0, "click:6,3 click:2,12 Enter", "NO"), 1);
}

TEST(MenuBar, SharedHotLettersStepThroughTheirMenus) {
  MenuTable m{};
  m[0] = {" S)ave  ", " Save the file ", "", "", "", "", "", "", "", "", "Save"};
  m[1] = {" E)dit  ", " Edit the file ", "", "", "", "", "", "", "", "", "Edit"};
  m[2] = {" S)earch  ", " Search the file ", "", "", "", "", "", "", "", "", "Search"};
  const Case cases[] = {
      {0, 0, "s Enter", 1},
      {0, 0, "s s Enter", 21},
      {0, 0, "s s s Enter", 1},  // past the last, from the start again
      {0, 0, "e s Enter", 21},   // the search goes on after the letter found last
      {0, 0, "e s s Enter", 1},
      {2, 0, "s Enter", 1},  // the first search starts at the first menu
      {0, 0, "Right s Enter", 21},
      {0, 0, "Left s Enter", 21},  // after an arrow the search starts at the open menu
      {0, 0, "Left s s Enter", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.menu) + ": " + c.steps);
    Bar bar;
    EXPECT_EQ(bar.run(m, c.menu, c.item, c.steps), c.choice);
  }
}

TEST(MenuBar, DrawsTheMainScreenWithTheFileMenuOpen) {
  Bar bar;
  ASSERT_EQ(bar.run(mainMenu(), 0, 0, "Esc"), -1);
  const TestApp& t = bar.t;
  const std::string shade43 = rep("░", 43);
  EXPECT_EQ(t.row(1), "╔" + rep("═", 27) + "╡ Tersefile 4.5 -- [] ╞" + rep("═", 28) + "╗");
  EXPECT_EQ(t.row(2),
            "║ F)ile   P)rinter   L)ayout   S)etup   C)runch   H)elp  " + std::string(22, ' ') + "║");
  EXPECT_EQ(t.row(3), "╚╗     ╔" + rep("═", 71) + "╝");
  EXPECT_EQ(t.row(4), "╔╝     ╚" + rep("═", 28) + "╗" + shade43);
  EXPECT_EQ(t.row(5), "║1.  Select file mask []            ║" + shade43);
  EXPECT_EQ(t.row(6), "║2.  Change directory               ║" + shade43);
  EXPECT_EQ(t.row(7), "║3.  Select a file for crunching [] ║" + shade43);
  EXPECT_EQ(t.row(10), "╚" + rep("═", 35) + "╝" + shade43);
  EXPECT_EQ(t.row(11), rep("░", 80));
  EXPECT_EQ(t.row(15), rep("░", 9) + "╔" + rep("═", 58) + "╗" + rep("░", 11));
  EXPECT_EQ(t.text(16, 10, 47), "║" + std::string(23, ' ') + "Tersefile 4.5 ");
  EXPECT_EQ(t.row(19), rep("░", 9) + "╚" + rep("═", 58) + "╝" + rep("░", 11));
  EXPECT_EQ(t.row(24), rep("░", 80));
  EXPECT_EQ(t.row(25), std::string(29, ' ') + "Choose and view files" + std::string(30, ' '));

  // The highlighted title (without its last blank) and item, the rest normal.
  for (int c = 2; c <= 8; ++c) EXPECT_EQ(t.attr(2, c), kBright) << c;
  EXPECT_EQ(t.attr(2, 9), kNormal);
  EXPECT_EQ(t.attr(5, 1), kNormal);
  for (int c = 2; c <= 24; ++c) EXPECT_EQ(t.attr(5, c), kBright) << c;
  EXPECT_EQ(t.attr(5, 25), kNormal);
  EXPECT_EQ(t.attr(6, 2), kNormal);
  EXPECT_EQ(t.attr(12, 40), kNormal);
  EXPECT_EQ(t.attr(16, 34), kNormal);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(t.attr(25, c), kBright) << c;
  EXPECT_EQ(t.console.attribute(), kNormal);
}

TEST(MenuBar, MovingToAnotherMenuErasesTheDropdownAndHighlightsItsFirstItem) {
  Bar bar;
  ASSERT_EQ(bar.run(mainMenu(), 0, 3, "Left Esc"), -1);
  const TestApp& t = bar.t;
  // Help reaches past column 78: its dropdown ends at column 80.
  EXPECT_EQ(t.row(3), "╚" + rep("═", 48) + "╗     ╔" + rep("═", 23) + "╝");
  EXPECT_EQ(t.row(4), rep("░", 43) + "╔" + rep("═", 5) + "╝     ╚" + rep("═", 23) + "╗");
  EXPECT_EQ(t.row(5), rep("░", 43) + "║1.  Read manual                    ║");
  EXPECT_EQ(t.row(6), rep("░", 43) + "║2.  Information on Other products  ║");
  EXPECT_EQ(t.row(7), rep("░", 43) + "╚" + rep("═", 35) + "╝");
  for (int r = 8; r <= 10; ++r) EXPECT_EQ(t.row(r), rep("░", 80)) << r;
  EXPECT_EQ(t.attr(2, 2), kNormal);
  EXPECT_EQ(t.attr(2, 50), kBright);
  EXPECT_EQ(t.attr(5, 45), kBright);
  EXPECT_EQ(t.attr(6, 45), kNormal);
  EXPECT_EQ(t.row(25), std::string(36, ' ') + "Get Help" + std::string(36, ' '));
}

TEST(MenuBar, OnePastTheLastMenuOpensNothing) {
  Bar bar;
  ASSERT_EQ(bar.run(mainMenu(), 6, 0, "Esc"), -1);
  const TestApp& t = bar.t;
  EXPECT_EQ(t.row(3), "╚" + rep("═", 78) + "╝");
  for (int r = 4; r <= 14; ++r) EXPECT_EQ(t.row(r), rep("░", 80)) << r;
  // A single highlighted blank after the last title, which ends at column 57.
  EXPECT_EQ(t.text(2, 57, 59), "   ");
  EXPECT_EQ(t.attr(2, 56), kNormal);
  EXPECT_EQ(t.attr(2, 57), kNormal);
  EXPECT_EQ(t.attr(2, 58), kBright);
  EXPECT_EQ(t.attr(2, 59), kNormal);
  EXPECT_EQ(t.row(25), std::string(80, ' '));
  EXPECT_EQ(t.attr(25, 40), kBright);

  // Leaving it turns that blank back to normal.
  Bar moved;
  ASSERT_EQ(moved.run(mainMenu(), 6, 0, "Right Esc"), -1);
  EXPECT_EQ(moved.t.attr(2, 58), kNormal);
  EXPECT_EQ(moved.t.attr(2, 2), kBright);
}

TEST(MenuBar, OddLengthTitleGetsTheExtraLineAfterIt) {
  struct TitleCase {
    const char* title;
    int before, after;
  } cases[] = {{"ab", 38, 38}, {"abc", 37, 38}, {"", 39, 39}};
  for (const auto& c : cases) {
    Bar bar;
    ASSERT_EQ(bar.run(mainMenu(), 0, 0, "Esc", "YES", c.title), -1);
    EXPECT_EQ(bar.t.row(1), "╔" + rep("═", c.before) + c.title + rep("═", c.after) + "╗") << c.title;
  }
}

TEST(MenuBar, LongPathsAreShortenedToFitTheScreen) {
  const std::string name = "/HOME/USER/" + std::string(70, 'D') + "/LETTER.TXT";
  const std::string title = cp437("╡ Tersefile 4.5 -- [") + name + cp437("] ╞");
  Bar bar;
  ASSERT_EQ(bar.run(mainMenu(name), 4, 1, "Enter", "YES", title), 41);
  const TestApp& t = bar.t;
  EXPECT_EQ(t.row(1).substr(0, t.row(1).find("...")), "╔╡ Tersefile 4.5 -- [");
  EXPECT_EQ(t.text(1, 66, 80), "/LETTER.TXT] ╞╗");
  EXPECT_EQ(t.row(2).substr(t.row(2).size() - 3), "║");

  EXPECT_EQ(t.text(5, 1, 29), "║1.  Crunch current file [...");
  EXPECT_EQ(t.text(5, 68, 80), "LETTER.TXT] ║");
  EXPECT_EQ(t.text(7, 1, 25), "║3.  View input file [...");
  EXPECT_EQ(t.text(7, 68, 80), "LETTER.TXT] ║");
  EXPECT_EQ(t.text(4, 80, 80), "╗");
  EXPECT_EQ(t.text(8, 1, 1), "╚");
  EXPECT_EQ(t.text(8, 80, 80), "╝");
  EXPECT_EQ(t.attr(5, 78), kBright);
  EXPECT_EQ(t.attr(5, 79), kNormal);
}

TEST(ShortenForDisplay, KeepsTheTextAroundTheBracketsAndTheEndOfThePath) {
  struct ShortCase {
    std::string text;
    size_t max;
    std::string shown;
  } cases[] = {
      {"short [x]", 20, "short [x]"},
      {"exact [xy]", 10, "exact [xy]"},
      {" Crunch current file [/A/B/CDEFGHIJ]", 30, " Crunch current file [...GHIJ]"},
      {"T [abcdefghij] X", 12, "T [...hij] X"},
      {"T [a[b]cdefgh]", 10, "T [...fgh]"},  // brackets inside the path stay inside
      {"abcdefghij", 6, "...hij"},           // no brackets: the end of the text
      {"[abcdefghij]", 5, "...j]"},          // no room for the path
      {"abcdef", 2, "ef"},
  };
  for (const auto& c : cases) {
    std::string shown = shortenForDisplay(c.text, c.max);
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_LE(shown.size(), c.max);
  }
}

}  // namespace
}  // namespace tf
