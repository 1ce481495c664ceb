/*
 * Drives the main menu's commands through dispatchChoice, the way the main loop does, and checks
 * what they leave behind in the settings, on the screen, at the printer and in real files of a
 * temporary directory. Keys are scripted before the dispatch, because a command reads its answers
 * while it runs. An empty script afterwards shows that the command asked for as many answers as
 * were queued. Tests that walk through several cases build a new program state for each, so no
 * case inherits settings from the one before.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "print/printer_types.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TestApp;

// A program at its menus: a data directory of its own, printer type 1.
struct AtTheMenu {
  AtTheMenu() {
    t.startLikeProgram();
    // The slash is part of the value: the commands append file names such as "TERSEFIL.CFG"
    // directly to dataPath.
    t.settings.saved.dataPath = dir.str() + "/";
    t.settings.run.startDirectory = dir.str();
    t.settings.run.currentDirectory = dir.str();
    t.settings.run.tempFilePath = t.settings.saved.dataPath + "TERSEFIL.TMP";
    t.settings.run.printerType.printerSelection = "1";
    t.settings.run.printerType.type1Flag = "Y";
    t.settings.saved.columnsFlag = "2-COL]";
    t.settings.saved.graphicsFlag = "ON]";
    t.settings.saved.leftMarginFlag = "OFF]";
  }
  // Declared before t, so the directory is constructed first and outlives the app that uses it.
  TempDir dir;
  TestApp t;
};

struct MainMenuTest : ::testing::Test, AtTheMenu {};

TEST_F(MainMenuTest, MenuTableShowsNamesInUpperCaseAndTheDataPathAsTyped) {
  t.settings.run.inputFileName = "/docs/letter.txt";
  t.settings.saved.dataPath = "/Data/Tf/";
  t.settings.run.tempFilePath = "/Data/Tf/TERSEFIL.TMP";
  MenuTable m = buildMenuTable(t.settings);
  // The fixture sets no file mask, and an empty value still gets its brackets.
  EXPECT_EQ(m[0][1], " Select file mask []");
  EXPECT_EQ(m[0][3], " Select a file for crunching [/DOCS/LETTER.TXT]");
  EXPECT_EQ(m[1][1], " Print current crunched file [/DOCS/LETTER.TXT]");
  EXPECT_EQ(m[2][1], " *One or two columns [2-COL]");
  EXPECT_EQ(m[3][5], " *Set path for Tersefile data files [/Data/Tf/]");
  EXPECT_EQ(m[3][6], "  Save configuration (becomes default) ");
  EXPECT_EQ(m[4][2], " Delete temporary file [/DATA/TF/TERSEFIL.TMP]");
  EXPECT_EQ(m[5][0], " H)elp  ");
  // There is no choice 53, so the label keeps the empty string the table starts with.
  EXPECT_EQ(m[5][3], "");
  EXPECT_EQ(m[6][0], "");
  // Column 10 holds the menu's description, beyond the item columns.
  EXPECT_EQ(m[3][10], "Set Program parameters and defaults.");
}

// Commands that ask something get a harmless reply here, such as "n" to quitting. Choice 3 picks
// no file, so it stays on the File menu instead of moving to Crunch.
TEST_F(MainMenuTest, EachChoiceSaysWhereTheNextPassOpens) {
  struct Case {
    int16_t choice;
    std::vector<std::string> answers;  // what the command asks, answered in turn
    int16_t menu, item;
  } cases[] = {
      {1, {"\r"}, 0, 1},
      {2, {"\r"}, 0, 3},
      {3, {"x", "\r", "\r"}, 0, 3},
      {4, {"exit\r"}, 0, 1},
      {5, {"n"}, 0, 1},
      {11, {"x"}, 0, 4},
      {12, {}, 1, 1},
      {13, {"\r"}, 1, 1},
      {14, {"x\r"}, 1, 1},
      {15, {"x", "\r", "\r"}, 1, 1},
      {21, {}, 2, 2},
      {22, {}, 2, 3},
      {23, {}, 2, 1},
      {31, {"1\r", "\r"}, 1, 1},
      {32, {"\r"}, 3, 3},
      {33, {"\r"}, 3, 3},
      {34, {"7\r", "0\r", "y\r", "4\r", "n"}, 3, 5},
      {35, {"\r"}, 3, 6},
      {36, {"n"}, 0, 1},
      {41, {}, 1, 1},
      {42, {"n"}, 0, 4},
      {43, {}, 4, 1},
      {52, {}, 5, 1},
      {-1, {}, 0, 7},
      {99, {}, 0, 7},
  };
  for (const auto& c : cases) {
    AtTheMenu f;
    f.t.settings.run.nextMenu = 2;
    // No item in the table sets 7, so the 0 and 7 expected for -1 and 99 show that an unknown
    // choice resets the menu but leaves the item alone.
    f.t.settings.run.nextItem = 7;
    // The colour setup takes clicks only when a mouse is present.
    if (c.choice == 34) f.t.settings.run.mousePresent = "NO";
    for (const auto& a : c.answers) f.t.terminal.answer(a);
    dispatchChoice(f.t.app, c.choice);
    EXPECT_EQ(f.t.settings.run.nextMenu, c.menu) << "choice " << c.choice;
    EXPECT_EQ(f.t.settings.run.nextItem, c.item) << "choice " << c.choice;
    EXPECT_TRUE(f.t.terminal.scriptEmpty()) << "choice " << c.choice << " left keys unread";
  }
}

TEST_F(MainMenuTest, ChoosingTheInputDocument) {
  const std::string letter = dir.write("Letter.txt", "Dear reader\n");
  {
    SCOPED_TRACE("a typed name becomes the document; the Crunch menu opens next");
    AtTheMenu f;
    f.t.settings.run.currentDirectory = dir.str();
    // With maskEntry empty the command replaces this mask by "*.*" before it opens the picker.
    f.t.settings.run.fileMask = "*.TFP";  // left by a driver load; no mask was entered
    f.t.terminal.answer("x");
    f.t.terminal.answerLines("Letter.txt\r\r");
    dispatchChoice(f.t.app, 3);
    EXPECT_EQ(f.t.settings.run.fileMask, "*.*");
    EXPECT_EQ(f.t.settings.run.inputFileName, letter);
    EXPECT_EQ(f.t.settings.run.windowTitle, platform::cp437("╡ Tersefile 4.5 -- [" + letter + "] ╞"));
    // dispatchChoice first stores 0 and 3 from the item table; the command runs after that and
    // overwrites them with 4 and 1 because a file was chosen.
    EXPECT_EQ(f.t.settings.run.nextMenu, 4);
    EXPECT_EQ(f.t.settings.run.nextItem, 1);
  }
  {
    SCOPED_TRACE("no choice empties the document and the brackets");
    AtTheMenu f;
    f.t.settings.run.inputFileName = letter;
    // A mask the user entered is kept, unlike the leftover one above.
    f.t.settings.run.maskEntry = "*.md";
    f.t.settings.run.fileMask = "*.md";
    f.t.terminal.answer("x");
    f.t.terminal.answerLines("\r\r");
    dispatchChoice(f.t.app, 3);
    EXPECT_EQ(f.t.settings.run.fileMask, "*.md");
    EXPECT_EQ(f.t.settings.run.inputFileName, "");
    EXPECT_EQ(f.t.settings.run.windowTitle, platform::cp437("╡ Tersefile 4.5 -- [] ╞"));
    EXPECT_EQ(f.t.settings.run.nextMenu, 0);
    EXPECT_EQ(f.t.settings.run.nextItem, 3);
  }
}

// A bare Enter counts as no, so the first dispatch returns normally. After a "y" the command
// leaves by the ProgramExit exception.
TEST_F(MainMenuTest, QuitEndsOnlyAfterY) {
  t.terminal.answerLines("\r");
  dispatchChoice(t.app, 5);
  // Columns 12 to 48 inclusive are 37 characters, the whole question with its trailing blank.
  EXPECT_EQ(t.text(16, 12, 48), "Are you sure you want to quit (Y/N)? ");
  t.terminal.answerLines("y");
  EXPECT_THROW(dispatchChoice(t.app, 5), ProgramExit);
  // Exactly one directory change is recorded, so the declined quit made none.
  EXPECT_EQ(t.system.directoryChanges, std::vector<std::string>{dir.str()});
}

TEST_F(MainMenuTest, WrapPointReplies) {
  struct Case {
    const char* reply;
    int16_t saved;
    bool message;
  } cases[] = {
      {"\r", 70, false},     {"abc\r", 0, false}, {"65.5\r", 66, false},
      {"64.5\r", 64, false}, {"0\r", 0, false},   {"255\r", 255, false},
      {"256\r", 70, true},   {"-3\r", 70, true},  {"99999\r", 70, true},
  };
  for (const auto& c : cases) {
    AtTheMenu f;
    // Starting from 70 separates a kept value from a stored 0: an empty or refused reply leaves
    // 70, while "abc" stores 0. Halves round to even, so 65.5 gives 66 and 64.5 gives 64.
    f.t.settings.saved.savedWrapPoint = 70;
    f.t.terminal.answerLines(c.reply);
    if (c.message) f.t.terminal.answerLines("\r");  // the OK of the message
    dispatchChoice(f.t.app, 32);
    EXPECT_EQ(f.t.settings.saved.savedWrapPoint, c.saved) << c.reply;
    EXPECT_TRUE(f.t.terminal.scriptEmpty()) << c.reply;
  }
}

TEST_F(MainMenuTest, WrapPointScreenShowsTheSavedValueElseTheCurrentOne) {
  t.settings.run.wrapPoint = 64;
  t.terminal.answerLines("\r");
  dispatchChoice(t.app, 32);
  // The two blanks before 64 are the prompt's own and the one numberForm puts in front; it adds
  // one behind as well.
  EXPECT_EQ(t.text(16, 12, 35), "Current wrap point:  64 ");
  EXPECT_EQ(t.text(18, 12, 46), "Press <Enter> to use current value.");
  EXPECT_EQ(t.text(17, 12, 48), "Enter a new line width for wrapping: ");

  AtTheMenu f;
  f.t.settings.run.wrapPoint = 64;
  // A saved value other than 0 wins over the current one, so 60 is shown and not 64.
  f.t.settings.saved.savedWrapPoint = 60;
  f.t.terminal.answerLines("\r");
  dispatchChoice(f.t.app, 32);
  EXPECT_EQ(f.t.text(16, 12, 35), "Current wrap point:  60 ");
}

TEST_F(MainMenuTest, MaximumLinesSetsSavedAndCurrentValue) {
  t.settings.run.linesPerPage = 49;
  t.terminal.answerLines("40\r");
  dispatchChoice(t.app, 33);
  EXPECT_EQ(t.text(16, 12, 39), "Current Number of lines: 49 ");
  EXPECT_EQ(t.settings.saved.savedLinesPerPage, 40);
  EXPECT_EQ(t.settings.run.linesPerPage, 40);

  AtTheMenu f;
  f.t.settings.saved.savedLinesPerPage = 40;
  // 101 is one above the limit of 100; the second Enter closes the refusal message.
  f.t.terminal.answerLines("101\r\r");
  dispatchChoice(f.t.app, 33);
  EXPECT_EQ(f.t.settings.saved.savedLinesPerPage, 40);
}

// An empty path in a case stands for the start directory, which differs for each fixture. A
// missing final slash is added and an existing one is not doubled.
TEST_F(MainMenuTest, DataPathReplies) {
  struct Case {
    const char* reply;
    std::string path;
  } cases[] = {{"\r", ""}, {"/opt/tf\r", "/opt/tf/"}, {"/opt/tf/\r", "/opt/tf/"}, {"/\r", "/"}};
  for (const auto& c : cases) {
    AtTheMenu f;
    std::string old = f.t.settings.run.tempFilePath;
    f.t.terminal.answerLines(c.reply);
    dispatchChoice(f.t.app, 35);
    EXPECT_EQ(f.t.settings.saved.dataPath, c.path.empty() ? f.dir.str() + "/" : c.path) << c.reply;
    EXPECT_EQ(f.t.settings.run.tempFilePath, old) << "the crunched file stays where it was";
  }
}

TEST_F(MainMenuTest, SaveConfigurationWritesOnlyOnY) {
  t.terminal.answerLines("n");
  dispatchChoice(t.app, 36);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "TERSEFIL.CFG"));
  t.terminal.answerLines("y");
  dispatchChoice(t.app, 36);
  // The flags are written with their closing brackets, graphics before columns, and each line ends
  // in CR LF.
  EXPECT_EQ(dir.read("TERSEFIL.CFG"), " 0 \r\n 0 \r\n" + dir.str() + "/\r\nON]\r\n2-COL]\r\nOFF]\r\n");
}

TEST_F(MainMenuTest, ASettingsFileThatCannotBeWrittenIsReported) {
  // The fixture never makes this directory, so the write fails; the Enter after "y" closes the
  // message.
  t.settings.saved.dataPath = dir.str() + "/nowhere/";
  t.terminal.answerLines("y\r");
  dispatchChoice(t.app, 36);
  // The path after these words may be shortened to fit the panel, so only the start is checked.
  EXPECT_NE(t.row(16).find("Cannot write"), std::string::npos);
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

TEST_F(MainMenuTest, ScreenColorsAreSavedInTheDataDirectoryOnlyOnY) {
  for (const std::string reply : {"y", "n"}) {
    SCOPED_TRACE(reply);
    AtTheMenu f;
    f.t.settings.run.mousePresent = "NO";
    f.dir.write("MCOLOR.DAT", " 7 \r\n 0 \r\n 0 \r\n");
    f.t.settings.saved.colors.backgroundChar = 177;
    // Only the last reply differs between the two rounds. After "n" the file must still hold its
    // first contents, though new colors were entered.
    f.t.terminal.answerLines("14\r1\ry\r2\r" + reply);
    dispatchChoice(f.t.app, 34);
    EXPECT_EQ(f.dir.read("MCOLOR.DAT"), reply == "y" ? " 14 \r\n 1 \r\n 177 \r\n" : " 7 \r\n 0 \r\n 0 \r\n");
  }
}

TEST_F(MainMenuTest, TheCrunchSendsThePrinterSetUpBeforeEveryBlock) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\n";  // 96 lines a block: three blocks
  t.settings.run.inputFileName = dir.write("memo.txt", lines);
  setBuiltInCodes(t.settings);
  t.terminal.answerLines("\r");  // the report's OK
  dispatchChoice(t.app, 41);
  // "\033" is octal because an octal escape ends after three digits; in "\x1b1" the 1 would be
  // read as part of the hex number.
  std::string setup = std::string("\x1bM") + "\x0f" + "\x1bS0" + "\0331";
  std::string expected = setup + setup + setup;
  // The 200 lines fall into blocks of 96, 96 and 8. Exact equality also shows that none of the
  // document's text reaches the printer.
  EXPECT_EQ(t.printed.data, expected);
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

TEST_F(MainMenuTest, APrinterThatIsOffIsReportedOncePerCrunchAndTheCrunchGoesOn) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\n";  // three blocks
  t.settings.run.inputFileName = dir.write("memo.txt", lines);
  setBuiltInCodes(t.settings);
  t.printed.failing = true;
  t.terminal.answerLines("\r\r");  // one OK for the printer message, then the report's
  dispatchChoice(t.app, 41);
  EXPECT_TRUE(t.terminal.scriptEmpty());
  // All three blocks meet the failing printer, yet there is one beep and one message.
  EXPECT_EQ(t.terminal.beepCount(), 1);
  EXPECT_EQ(dir.read("TERSEFIL.TMP").substr(0, 15), " Tersefile Page");
}

TEST_F(MainMenuTest, DeleteRemovesTheCrunchedFileOnlyOnY) {
  dir.write("TERSEFIL.TMP", "x");
  t.terminal.answerLines("\r");
  dispatchChoice(t.app, 42);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "TERSEFIL.TMP"));
  EXPECT_EQ(t.text(17, 12, 28), "This will delete ");
  t.terminal.answerLines("y");
  dispatchChoice(t.app, 42);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "TERSEFIL.TMP"));
  // A message would wait for an Enter that is not queued here.
  t.terminal.answerLines("y");  // no file any more: nothing is said
  dispatchChoice(t.app, 42);
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

TEST_F(MainMenuTest, FormFeedGoesToThePrinter) {
  dispatchChoice(t.app, 12);
  // The command passes only the form feed; the line end is added by the write.
  EXPECT_EQ(t.printed.data, "\f\r\n");
  t.printed.failing = true;
  t.terminal.answerLines("\r");
  dispatchChoice(t.app, 12);
  EXPECT_NE(t.row(16).find("TURN YOUR PRINTER ON"), std::string::npos);
}

TEST_F(MainMenuTest, ReadManualRunsTheReaderOfTheDataDirectoryWithoutAShell) {
  std::string reader = dir.write("TFMAN.COM", "#!/bin/sh\nexit 0\n");
  // readManual takes this reader only if it is executable, else it turns to the shipped manual
  // page.
  std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
  dispatchChoice(t.app, 51);
  ASSERT_EQ(t.system.commands.size(), 1u);
  EXPECT_EQ(t.system.commands[0], reader);
  EXPECT_EQ(t.settings.run.nextMenu, 5);
  EXPECT_EQ(t.settings.run.nextItem, 1);
}

TEST_F(MainMenuTest, ReadManualThatCannotBeShownSaysSo) {
  // The data directory holds no reader here. Whether the manual page is tried and fails with 1, or
  // cannot be found and the status stays -1, the same message follows.
  t.system.commandStatus = 1;
  t.terminal.answerLines("\r");
  dispatchChoice(t.app, 51);
  EXPECT_NE(t.row(16).find("The manual cannot be shown."), std::string::npos);
}

// The margin toggle serves as the contrast: it keeps 70, while switching columns puts the wrap
// point back to 0, which means automatic.
TEST_F(MainMenuTest, ToggleColumnsClearsTheSavedWrapPoint) {
  t.settings.saved.savedWrapPoint = 70;
  dispatchChoice(t.app, 23);
  EXPECT_EQ(t.settings.saved.savedWrapPoint, 70);
  dispatchChoice(t.app, 21);
  EXPECT_EQ(t.settings.saved.columnsFlag, "1-COL]");
  EXPECT_EQ(t.settings.saved.savedWrapPoint, 0);
}

}  // namespace
}  // namespace tf
