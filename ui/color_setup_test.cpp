/*
 * Runs the whole colour command against a scripted terminal, by keyboard with TestApp(false) and
 * by mouse otherwise. Each test calls prepare, queues its replies or clicks, and then calls
 * runColours, which returns when the command ends or the script runs out. Leaving a script short
 * is how a test stops at a chosen question; it then looks at the screen and at the colours stored
 * so far. ColorFileStub stands in for the disk and records what would be saved.
 */
#include "ui/color_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless_terminal.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using platform::ScriptExhausted;
using testing::TestApp;

// The default pair 7 on 0 is also the pair a restart sets. The default fill 177 differs from what
// the replies 0, 1 and 3 choose, so a change to one of those shows.
void prepare(TestApp& t, int fore = 7, int back = 0, int fill = 177) {
  t.startLikeProgram();
  t.settings.saved.colors = {static_cast<int16_t>(fore), static_cast<int16_t>(back),
                             static_cast<int16_t>(fill)};
  t.terminal.setIdleLimit(5);
}

// The colour file as the command writes it: the colours it was given, or a
// failure.
struct ColorFileStub {
  // One entry for each successful write, copied at that moment; a failing write adds nothing.
  std::vector<ScreenColors> written;
  bool fails = false;
  ColorFileWriter writer() {
    // The writer holds a pointer to this stub, so the stub must outlive the run that uses it.
    return [this](const Settings& s, std::string& error) {
      if (fails) {
        // The command's message names the file and leaves this reason out.
        error = "no room";
        return false;
      }
      written.push_back(s.saved.colors);
      return true;
    };
  }
};

// Runs the command until it ends or waits for input the script does not
// give; true when it ended.  A stop leaves the screen and the settings as
// they are at that wait.
bool runColours(TestApp& t, ColorFileStub* file = nullptr) {
  // Lives until this function returns, which covers the run that writes through it.
  ColorFileStub unused;
  try {
    setScreenColors(t.app, (file ? file : &unused)->writer());
    return true;
  } catch (const ScriptExhausted&) {
    return false;
  }
}

// Each reply typed once its question shows.
void answer(TestApp& t, const std::vector<std::string>& replies) {
  // The whole script is queued before the command starts. Replies to typed questions end in \r;
  // the save question takes a single key.
  for (const auto& r : replies) t.terminal.answer(r);
}

bool operator==(const ScreenColors& a, const ScreenColors& b) {
  return a.foreColor == b.foreColor && a.backColor == b.backColor && a.backgroundChar == b.backgroundChar;
}

// Drops blanks at the end only; leading ones stay, so a comparison still checks the column where
// text starts.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The step a run stopped at, told by the question on screen.
std::string waitingAt(const TestApp& t) {
  // Columns 11 to 68 lie inside the panel, whose sides are at 10 and 69. The sample is told by row
  // 18, because its row 16 holds the two colour samples and no question.
  const std::string row16 = trimmed(t.text(16, 11, 68)), row18 = trimmed(t.text(18, 11, 68));
  if (row18.find("This is your choice") != std::string::npos) return "sample";
  // Keyboard prompts and mouse prompts alike.
  if (row16.find("foreground color") != std::string::npos) return "foreground";
  if (row16.find("background character") != std::string::npos) return "character";
  if (row16.find("background color") != std::string::npos) return "background";
  if (row16.find("Save this color set") != std::string::npos) return "save";
  // An unknown screen returns its own text, so a failed comparison shows what was there.
  return "?" + row16;
}

// --- the colour screen ------------------------------------------------------------

TEST(ColourScreen, SwatchesInTheirOwnColoursOnBlack) {
  TestApp t(false);
  prepare(t);
  // With no reply queued, the run stops at the first question with the colour screen still up.
  EXPECT_FALSE(runColours(t));
  struct Segment {
    int from, to;  // columns
    uint8_t attr;
  };
  struct Row {
    int row;
    std::string text;
    std::vector<Segment> segments;  // cells not listed are 7 on 0
  };
  // A foreground swatch is 15 cells wide, ten of label and five of block, all in its colour: the
  // third on row 5 covers columns 31 to 45. A background swatch is 11 wide, so the second covers
  // 12 to 22. BLACK is 0 on 7, which is 7 x 16 + 0 = 112.
  const std::vector<Row> rows = {
      {3, "    [ 0 ] BLACK                  Foreground Colors", {{11, 15, 112}}},
      {5,
       "    [ 1 ] █████    [ 2 ] █████    [ 3 ] █████    [ 4 ] █████    [ 5 ] █████",
       {{1, 15, 1}, {16, 30, 2}, {31, 45, 3}, {46, 60, 4}, {61, 75, 5}}},
      {7,
       "    [ 6 ] █████    [ 7 ] █████    [ 8 ] █████    [ 9 ] █████    [10 ] █████",
       {{1, 15, 6}, {16, 30, 7}, {31, 45, 8}, {46, 60, 9}, {61, 75, 10}}},
      {9,
       "   [ 11 ] █████   [ 12 ] █████   [ 13 ] █████   [ 14 ] █████   [ 15 ] █████",
       {{1, 15, 11}, {16, 30, 12}, {31, 45, 13}, {46, 60, 14}, {61, 75, 15}}},
      {11, " [ 0 ]BLACK                Background Colors", {{7, 11, 112}}},
      {13,
       " [ 1 ]█████ [ 2 ]█████ [ 3 ]█████ [ 4 ]█████ [ 5 ]█████ [ 6 ]█████ [ 7 ]█████",
       {{1, 11, 1}, {12, 22, 2}, {23, 33, 3}, {34, 44, 4}, {45, 55, 5}, {56, 66, 6}, {67, 77, 7}}},
  };
  // The panel starts at row 15, so these rows hold the swatches alone. A row missing from the
  // table must be blank.
  for (int r = 1; r <= 14; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const Row* want = nullptr;
    for (const auto& w : rows)
      if (w.row == r) want = &w;
    EXPECT_EQ(trimmed(t.row(r)), want ? want->text : "");
    for (int c = 1; c <= Console::kCols; ++c) {
      uint8_t attr = 7;
      if (want)
        for (const auto& s : want->segments)
          if (c >= s.from && c <= s.to) attr = s.attr;
      ASSERT_EQ(t.attr(r, c), attr) << "column " << c;
    }
  }
  EXPECT_EQ(t.text(16, 12, 60), "Enter the number for the foreground color (0-15):");
}

TEST(ColourScreen, ColourFromAttributeAsDrawn) {
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(colourFromAttribute(static_cast<uint8_t>(i)), i);
  // Anything above 15 has a background or the top bit set and gives 0: 30 is 14 on 1 (1 x 16 +
  // 14), not colour 14.
  for (int a : {0, 112, 16, 23, 30, 113, 127, 128, 135, 255}) EXPECT_EQ(colourFromAttribute(a), 0) << a;
  // The cells of the swatches as the colour screen draws them ("BLACK" is 0
  // on 7) give their colours.
  const int drawn[16] = {112, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int colour = 0; colour < 16; ++colour)
    EXPECT_EQ(colourFromAttribute(static_cast<uint8_t>(drawn[colour])), colour);
}

// --- the keyboard way -------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::vector<std::string> replies;
  std::string stopsAt;  // "" when the command ends
  // The settings expected at the stop, which may be halfway through a round: each colour is stored
  // as soon as its question is answered.
  int fore, back, fill;
};

TEST(ColourKeyboard, ReplyRules) {
  // A restart shows as the foreground question with 7 on 0 stored again. A refused number is never
  // stored: after 5 and 8 the text colour is 5 and the background still 0. The sample is turned
  // down by the whole reply n in either case, so "no" and an empty reply go on.
  const std::vector<KeyCase> cases = {
      {"a whole run", {"14\r", "1\r", "y\r", "2\r", "n"}, "", 14, 1, 177},
      {"equal colours restart at 7 on 0", {"3\r", "3\r"}, "foreground", 7, 0, 177},
      {"black text gets white at once", {"0\r"}, "background", 0, 7, 177},
      {"the background typed then replaces it", {"0\r", "3\r"}, "sample", 0, 3, 177},
      {"black on black restarts", {"0\r", "0\r"}, "foreground", 7, 0, 177},
      {"text colour 16 is refused", {"16\r"}, "foreground", 7, 0, 177},
      {"a negative colour is refused", {"-1\r"}, "foreground", 7, 0, 177},
      {"asked again after a refusal", {"16\r", "15\r"}, "background", 15, 0, 177},
      {"background 8 is refused", {"5\r", "8\r"}, "background", 5, 0, 177},
      {"asked again after 8", {"5\r", "8\r", "2\r"}, "sample", 5, 2, 177},
      {"n restarts", {"14\r", "1\r", "n\r"}, "foreground", 7, 0, 177},
      {"N restarts", {"14\r", "1\r", "N\r"}, "foreground", 7, 0, 177},
      {"no goes on", {"14\r", "1\r", "no\r"}, "character", 14, 1, 177},
      {"an empty reply goes on", {"14\r", "1\r", "\r"}, "character", 14, 1, 177},
      {"Y goes on", {"14\r", "1\r", "Y\r"}, "character", 14, 1, 177},
      {"0 is no pattern", {"14\r", "1\r", "y\r", "0\r"}, "save", 14, 1, 32},
      {"1 light shade", {"14\r", "1\r", "y\r", "1\r"}, "save", 14, 1, 176},
      {"3 dark shade", {"14\r", "1\r", "y\r", "3\r"}, "save", 14, 1, 178},
      {"4 keeps the fill", {"14\r", "1\r", "y\r", "4\r"}, "save", 14, 1, 177},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t(false);
    prepare(t);
    answer(t, c.replies);
    bool ended = runColours(t);
    EXPECT_EQ(ended, c.stopsAt.empty());
    // A finished run has no question to compare; the panel may still show the last one.
    if (!ended) {
      EXPECT_EQ(waitingAt(t), c.stopsAt);
    }
    EXPECT_EQ(t.settings.saved.colors.foreColor, c.fore);
    EXPECT_EQ(t.settings.saved.colors.backColor, c.back);
    EXPECT_EQ(t.settings.saved.colors.backgroundChar, c.fill);
  }
}

TEST(ColourKeyboard, ARefusedColourIsWipedAndAskedAgainInPlace) {
  TestApp t(false);
  prepare(t);
  // 12 is a valid text colour but lies beyond the backgrounds 0 to 7, so the second question
  // refuses it.
  answer(t, {"5\r", "12\r"});
  EXPECT_FALSE(runColours(t));
  // The typed 12 is gone from the question's row. The blank in front is column 11, as prompts
  // start at column 12.
  EXPECT_EQ(trimmed(t.text(16, 11, 68)), " Enter the number for the background color (0-7):");
  EXPECT_EQ(trimmed(t.text(17, 11, 68)), " Redo from start");
  EXPECT_EQ(trimmed(t.text(18, 11, 68)), " MONOCHROME -- Choose 7 or 0 only");
  // Wiping the reply must stop short of the panel's sides.
  EXPECT_EQ(t.text(16, 10, 10) + t.text(16, 69, 69), "║║");
}

TEST(ColourKeyboard, SampleShowsThePairBothWaysRound) {
  TestApp t(false);
  prepare(t);
  answer(t, {"14\r", "1\r"});
  EXPECT_FALSE(runColours(t));
  const uint8_t normal = TestApp::colors(14, 1), reversed = TestApp::colors(1, 14);
  EXPECT_EQ(t.text(16, 30, 47), "NORMAL    REVERSED");
  // NORMAL is printed with four blanks after it, so its colours reach column 39, right up to
  // REVERSED.
  for (int c = 30; c <= 39; ++c) EXPECT_EQ(t.attr(16, c), normal) << c;
  for (int c = 40; c <= 47; ++c) EXPECT_EQ(t.attr(16, c), reversed) << c;
  EXPECT_EQ(t.text(18, 24, 55), "This is your choice. OK? (Y/N): ");
  EXPECT_EQ(t.attr(18, 24), normal);
}

TEST(ColourKeyboard, CharacterScreenInTheChosenColours) {
  TestApp t(false);
  prepare(t);
  answer(t, {"14\r", "1\r", "y\r"});
  EXPECT_FALSE(runColours(t));
  // The three patterns cover columns 28 to 34, 41 to 47 and 54 to 60, with nothing drawn under 0.
  // The mouse test for the fill character clicks in these places.
  const std::string shades = "                           ░░░░░░░      ▒▒▒▒▒▒▒      ▓▓▓▓▓▓▓";
  const std::vector<std::string> want = {"",
                                         "",
                                         "",
                                         "                    BACKGROUND CHARACTERS FOR MENU SCREEN",
                                         "",
                                         "",
                                         "                0             1            2            3",
                                         "",
                                         shades,
                                         shades,
                                         shades,
                                         shades,
                                         shades,
                                         ""};
  // The chosen colours are set before the screen is cleared, so blank cells carry them as well.
  for (int r = 1; r <= 14; ++r) {
    EXPECT_EQ(trimmed(t.row(r)), want[r - 1]) << "row " << r;
    for (int c = 1; c <= Console::kCols; ++c)
      ASSERT_EQ(t.attr(r, c), TestApp::colors(14, 1)) << r << "," << c;
  }
  EXPECT_EQ(trimmed(t.text(16, 12, 68)), "Enter the number for the background character (0-3):");
  EXPECT_EQ(trimmed(t.text(18, 12, 68)), "Enter 0 for no background");
}

// --- the mouse way -------------------------------------------------------------------

struct Click {
  // Counted from 1 like the screen; the command adds 1 to the mouse position it polls to arrive at
  // the same cell.
  int row, col;
};

void clickAll(TestApp& t, const std::vector<Click>& clicks) {
  for (const auto& c : clicks) {
    // Longer than the 0.1 second waits the command makes after a click and at the start of a
    // round, so each click meets its own question.
    t.terminal.pause(0.3);
    t.terminal.click(c.row, c.col);
  }
}

TEST(ColourMouse, AClickSelectsTheColourOfTheCell) {
  struct Case {
    const char* name;
    int fore, back;  // the colours before the command: those of the panel
    Click click;
    int colour;
  };
  // The click takes the text colour of the cell's attribute when the background is 0: an empty
  // cell is 7 on 0 and gives 7, and a panel in 12 on 0 gives 12. The panel in 14 on 1 has
  // attribute 30, which gives 0.
  const std::vector<Case> cases = {
      {"swatch 1, its first blank", 7, 0, {5, 1}, 1},
      {"swatch 5, its block", 7, 0, {5, 72}, 5},
      {"swatch 10", 7, 0, {7, 66}, 10},
      {"swatch 15", 7, 0, {9, 75}, 15},
      {"a background swatch", 7, 0, {13, 3}, 1},
      {"BLACK", 7, 0, {3, 13}, 0},
      {"the lower BLACK", 7, 0, {11, 7}, 0},
      {"an empty cell", 7, 0, {1, 40}, 7},
      {"blanks beside the title", 7, 0, {3, 20}, 7},
      {"the panel in 14 on 1", 14, 1, {17, 40}, 0},
      {"the panel in 12 on 0", 12, 0, {15, 10}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    prepare(t, c.fore, c.back);
    clickAll(t, {c.click});
    EXPECT_FALSE(runColours(t));
    EXPECT_EQ(waitingAt(t), "background");
    EXPECT_EQ(t.settings.saved.colors.foreColor, c.colour);
    // Black text sets the background to 7 before the second question; any other choice leaves the
    // old background until that question is answered.
    EXPECT_EQ(t.settings.saved.colors.backColor, c.colour == 0 ? 7 : c.back);
  }
}

TEST(ColourMouse, TheBackgroundMayBeAForegroundSwatch) {
  TestApp t;
  prepare(t);
  // Column 50 on row 9 lies in swatch 14. The limit of 7 holds for typed backgrounds only; a click
  // may give any colour the screen shows.
  clickAll(t, {{5, 3}, {9, 50}});
  EXPECT_FALSE(runColours(t));
  EXPECT_EQ(t.settings.saved.colors.foreColor, 1);
  EXPECT_EQ(t.settings.saved.colors.backColor, 14);
  EXPECT_EQ(t.text(18, 28, 51), "This is your choice. OK?");
  EXPECT_EQ(t.text(16, 70, 72), "YES");
}

TEST(ColourMouse, SampleAnswers) {
  // NO restarts at 7 on 0; a key n too; YES goes on to the characters.
  struct Case {
    const char* name;
    // Typed after the clicks, at the sample question; empty when a click answers or no answer is
    // needed.
    std::string key;
    std::vector<Click> clicks;
    std::string stopsAt;
    int fore, back;
  };
  const std::vector<Case> cases = {
      {"YES", "", {{5, 3}, {13, 40}, {16, 71}}, "character", 1, 4},
      {"NO", "", {{5, 3}, {13, 40}, {18, 71}}, "foreground", 7, 0},
      {"the key n", "n", {{5, 3}, {13, 40}}, "foreground", 7, 0},
      {"equal colours", "", {{5, 3}, {13, 3}}, "foreground", 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    prepare(t);
    clickAll(t, c.clicks);
    if (!c.key.empty()) {
      // The key must come after the sample question shows. While a click is still awaited, keys
      // are read and dropped, and the n would be lost.
      t.terminal.pause(0.5);
      t.terminal.typeText(c.key);
    }
    EXPECT_FALSE(runColours(t));
    EXPECT_EQ(waitingAt(t), c.stopsAt);
    EXPECT_EQ(t.settings.saved.colors.foreColor, c.fore);
    EXPECT_EQ(t.settings.saved.colors.backColor, c.back);
  }
}

TEST(ColourMouse, TheClickedCellGivesTheBackgroundCharacter) {
  struct Case {
    const char* name;
    Click click;
    int fill;
  };
  // The fill is the code of whatever character the cell holds, so the label 2 gives the code of
  // that digit. 201 and 186 are the double-line corner and side in code page 437.
  const std::vector<Case> cases = {
      {"light shade", {9, 28}, 176},
      {"dark shade", {13, 60}, 178},
      {"under 0", {10, 17}, 32},
      {"the label 2", {7, 44}, '2'},
      {"a letter of the title", {4, 21}, 'B'},
      {"the panel's corner", {15, 10}, 201},
      {"the panel's side", {17, 69}, 186},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    prepare(t);
    ColorFileStub file;
    // Text colour 7, background 2, YES to the sample, the click under test, then YES to saving.
    clickAll(t, {{7, 20}, {13, 20}, {16, 71}, c.click, {16, 70}});
    EXPECT_TRUE(runColours(t, &file));
    EXPECT_EQ(t.settings.saved.colors.backgroundChar, c.fill);
    ASSERT_EQ(file.written.size(), 1u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    EXPECT_TRUE(file.written[0] == (ScreenColors{7, 2, static_cast<int16_t>(c.fill)}));
    // The background and character steps show the pointer, and the command must leave it hidden
    // when it ends.
    EXPECT_FALSE(t.console.pointerShown());
  }
}

TEST(ColourMouse, KeysTypedWhileItWaitsForClicksAnswerNothing) {
  // The mouse way takes clicks only; keys typed meanwhile are gone before
  // the next question shows, which then waits for its own answer.
  struct Step {
    std::string keys;  // typed while the click is awaited
    Click click;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string stopsAt;
  } cases[] = {
      {"the sample question", {{"n\ry", {5, 3}}, {"n\r", {13, 40}}}, "sample"},
      {"the save question", {{"", {5, 3}}, {"", {13, 40}}, {"", {16, 71}}, {"y\r", {9, 28}}}, "save"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    prepare(t);
    ColorFileStub file;
    for (const auto& step : c.steps) {
      // The first pause lets the question come up, and the second lets the keys be read and
      // dropped before the click ends the wait.
      t.terminal.pause(0.3);
      t.terminal.typeText(step.keys);
      t.terminal.pause(0.3);
      t.terminal.click(step.click.row, step.click.col);
    }
    EXPECT_FALSE(runColours(t, &file));
    EXPECT_EQ(waitingAt(t), c.stopsAt);
    EXPECT_EQ(t.settings.saved.colors.foreColor, 1);
    EXPECT_EQ(t.settings.saved.colors.backColor, 4);
    EXPECT_TRUE(file.written.empty());
  }
}

// --- saving -------------------------------------------------------------------------

TEST(ColourSave, TheFileIsWrittenOnYOnly) {
  // Held as a std::string, so the comparison with "y" further down is of text and not of pointers.
  // Return and x end the command without saving, just as n does.
  for (const std::string reply : {"y", "n", "\r", "x"}) {
    SCOPED_TRACE(reply);
    TestApp t(false);
    prepare(t);
    ColorFileStub file;
    answer(t, {"14\r", "1\r", "y\r", "2\r", reply});
    EXPECT_TRUE(runColours(t, &file));
    EXPECT_EQ(file.written.size(), reply == "y" ? 1u : 0u);
    if (!file.written.empty()) {
      EXPECT_TRUE(file.written[0] == (ScreenColors{14, 1, 177}));
    }
    // The choice holds for the run either way.
    EXPECT_EQ(t.settings.saved.colors.foreColor, 14);
  }
}

TEST(ColourSave, AFailedWriteNamesTheFileAndWaitsForOk) {
  TestApp t(false);
  prepare(t);
  // Ends in a slash because the command appends MCOLOR.DAT to the path as it stands.
  t.settings.saved.dataPath = "/data/no/";
  ColorFileStub file;
  file.fails = true;
  // The last key answers the OK; the panel stays on screen after it.
  answer(t, {"14\r", "1\r", "y\r", "2\r", "y\r"});
  EXPECT_TRUE(runColours(t, &file));
  EXPECT_EQ(trimmed(t.text(16, 12, 68)), "Cannot write /data/no/MCOLOR.DAT");
  EXPECT_EQ(t.text(17, 70, 73), " OK ");
  EXPECT_EQ(t.terminal.beepCount(), 1);
  // A failed write does not take back the colours chosen.
  EXPECT_EQ(t.settings.saved.colors.foreColor, 14);
}

}  // namespace
}  // namespace tf
