#include "files/file_picker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using platform::ScriptExhausted;
using testing::TempDir;
using testing::TestApp;

// Normal (yellow on blue) and inverse (blue on brown) tell apart at a glance.
constexpr int kFore = 14, kBack = 1;
const uint8_t kNormal = TestApp::colors(kFore, kBack);
const uint8_t kInverse = TestApp::colors(kBack, kFore);

std::string numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%03d.TXT", i);
  return name;
}

// A row of the listing: the names first..last in their 14-column zones.
std::string listingRow(int first, int last) {
  std::string row;
  for (int i = first; i <= last; ++i) row += numbered(i) + std::string(6, ' ');
  row.resize(80, ' ');
  return row;
}

const std::string kBlankRow(80, ' ');

// The confirmation of a path as row 21 shows it: a path longer than 54
// cells keeps its end behind "...".
std::string confirmation(const std::string& path) {
  std::string shown = path.size() <= 54 ? path : "..." + path.substr(path.size() - 51);
  return " " + shown + ", Correct? ";
}

// One picker run on a fresh temporary directory, as the document choice
// starts it: every name, offerChoice "Y".
struct PickerRun {
  explicit PickerRun(bool mouse = true) : t(mouse) {
    t.startLikeProgram();
    t.settings.saved.colors.foreColor = kFore;
    t.settings.saved.colors.backColor = kBack;
    t.settings.saved.colors.backgroundChar = 176;  // "░"
    t.console.setColor(kFore, kBack);
    t.settings.run.currentDirectory = dir.str();
    t.settings.run.fileMask = "*.*";
    t.settings.dialog.offerChoice = "Y";
    // A run that keeps waiting ends the test's script after a few seconds.
    t.terminal.setIdleLimit(5);
  }
  void numberedFiles(int count) {
    for (int i = 1; i <= count; ++i) dir.write(numbered(i), "x\n");
  }
  std::string path(const std::string& name) const { return dir.str() + "/" + name; }
  // True when the picker ended; false when it still waited for input the
  // script did not give (the screen then shows that wait).
  bool ends() {
    try {
      pickFile(t.app);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  // Steps are kept apart in time, so a key and a click reach the program in
  // the order scripted.
  void key(const std::string& k) {
    t.terminal.pause(0.3);
    t.terminal.typeText(k);
  }
  void click(int row, int col) {
    t.terminal.pause(0.3);
    t.terminal.click(row, col);
  }
  // A reply typed once its prompt shows; keys typed before a prompt
  // shows are dropped.
  void type(const std::string& text) {
    t.terminal.pause(0.3);
    t.terminal.answer(text + "\r");
  }

  TempDir dir;
  TestApp t;
};

// --- the listing -----------------------------------------------------------------

TEST(FilePicker, ListingLayoutPageByPage) {
  // Keyboard only: at the end of the listing the typed entry waits.  Pages
  // hold 75 names, then 74, since a later page counts from 1 before any name.
  struct Case {
    int files;
    std::string keys;  // answers to the page-full questions
    std::vector<std::pair<int, std::string>> rows;
    std::string row21;
  } cases[] = {
      {0, "", {{6, "no files match" + std::string(66, ' ')}, {7, kBlankRow}}, ""},
      {1, "", {{6, listingRow(1, 1)}, {7, kBlankRow}}, ""},
      {5, "", {{6, listingRow(1, 5)}, {7, kBlankRow}}, ""},
      {75, "", {{6, listingRow(1, 5)}, {20, listingRow(71, 75)}}, "MORE -- Choose a file here?"},
      {75, "NY", {{6, kBlankRow}, {20, kBlankRow}, {23, kBlankRow}}, ""},
      {76, "N", {{20, listingRow(71, 75)}}, "Look at more files?"},
      {76, "NY", {{6, listingRow(76, 76)}, {7, kBlankRow}}, ""},
      {150,
       "NY",
       {{6, listingRow(76, 80)}, {19, listingRow(141, 145)}, {20, listingRow(146, 149)}},
       "MORE -- Choose a file here?"},
      {150, "NYNY", {{6, listingRow(150, 150)}, {7, kBlankRow}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files, keys " + c.keys);
    PickerRun run(false);
    run.numberedFiles(c.files);
    for (char k : c.keys) run.key(std::string(1, k));
    EXPECT_FALSE(run.ends());
    // Columns 75 to 80 hold the YES/NO selector while a question waits.
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(run.t.text(row, 1, 74), text.substr(0, 74)) << "row " << row;
    if (c.row21.empty()) {
      EXPECT_EQ(run.t.text(22, 35, 54), "Enter the filename: ");
    } else {
      EXPECT_NE(run.t.row(21).find(c.row21), std::string::npos) << run.t.row(21);
    }
  }
}

TEST(FilePicker, FrameTitleShowsThePatternInUpperCaseNamesAsOnDisk) {
  PickerRun run(false);
  run.dir.write("ReadMe.txt", "x");
  run.dir.write("notes", "x");
  run.dir.write(".hidden", "x");
  std::filesystem::create_directory(run.dir.path() / "subdir");
  run.t.settings.run.fileMask = "*.*";
  EXPECT_FALSE(run.ends());
  std::string pattern = run.path("*.*");
  for (auto& ch : pattern) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string title = " File Listing for " + pattern + " ";
  const std::string top = run.t.row(4);
  EXPECT_NE(top.find(title), std::string::npos) << top;
  EXPECT_EQ(run.t.text(4, 1, 3), "░░░");
  EXPECT_EQ(run.t.attr(4, 1), kNormal);
  // Sorted byte by byte: upper case first; directories and hidden files left out.
  EXPECT_EQ(run.t.row(6), "ReadMe.txt    notes" + std::string(61, ' '));
  // The bottom band and the blank sides of the frame.
  std::string band;
  for (int i = 0; i < 80; ++i) band += "░";
  EXPECT_EQ(run.t.row(23), band);
  EXPECT_EQ(run.t.text(5, 1, 1), " ");
}

TEST(FilePicker, NamesLongerThanAZoneRunOnAndWrap) {
  PickerRun run(false);
  const std::string longName = "A rather long file name.text";  // 28 cells: covers two zones
  run.dir.write("A.TXT", "x");
  run.dir.write(longName, "x");
  run.dir.write("B.TXT", "x");
  run.dir.write("C.TXT", "x");
  run.dir.write("D.TXT", "x");
  run.dir.write(std::string(70, 'Z'), "x");  // does not leave room for a zone after it
  run.dir.write("é.txt", "x");
  EXPECT_FALSE(run.ends());
  // A name that ends on a zone's first column skips that zone: the cursor
  // goes on to the next one.  A name leaving too little room ends the row.
  EXPECT_EQ(run.t.row(6),
            longName + std::string(14, ' ') + "A.TXT" + std::string(9, ' ') + "B.TXT" + std::string(19, ' '));
  EXPECT_EQ(run.t.row(7),
            "C.TXT" + std::string(9, ' ') + "D.TXT" + std::string(9, ' ') + std::string(52, 'Z'));
  // UTF-8 names show their characters through code page 437.
  EXPECT_EQ(run.t.row(8), std::string(18, 'Z') + std::string(10, ' ') + "é.txt" + std::string(47, ' '));
}

// --- the page-full questions -----------------------------------------------------------

TEST(FilePicker, DecliningBothPageQuestionsEndsWithTheOkBox) {
  {
    SCOPED_TRACE("N by key to both: the OK box waits for a key");
    PickerRun run;
    run.numberedFiles(75);
    run.key("N");
    run.key("N");
    EXPECT_FALSE(run.ends());
    EXPECT_EQ(run.t.text(21, 54, 73), "Return to main menu.");
    EXPECT_EQ(run.t.attr(21, 54), kInverse);
    EXPECT_EQ(run.t.text(20, 75, 80), "╔════╗");
    EXPECT_EQ(run.t.text(21, 75, 80), "║ OK ║");
    EXPECT_EQ(run.t.text(25, 1, 5), "     ");  // no choice step ran: no status line
  }
  {
    SCOPED_TRACE("a click on NO of the second question ends the OK box at once");
    PickerRun run;
    run.numberedFiles(75);
    run.key("N");
    run.click(21, 77);
    EXPECT_TRUE(run.ends());
    EXPECT_TRUE(run.t.everShown(21, "Return to main menu."));
    EXPECT_EQ(run.t.settings.dialog.selectedFile, "");
    EXPECT_EQ(run.t.settings.dialog.answer, "");
    EXPECT_EQ(run.t.settings.dialog.mouseButton, kButtonUp);
    EXPECT_FALSE(run.t.console.pointerShown());
  }
  {
    SCOPED_TRACE("a click on NO of the first question, then N by key");
    PickerRun run;
    run.numberedFiles(75);
    run.click(21, 76);
    run.key("n");
    EXPECT_FALSE(run.ends());
    EXPECT_EQ(run.t.text(21, 54, 73), "Return to main menu.");
  }
}

TEST(FilePicker, ChoosingAtAFullPage) {
  struct Case {
    const char* what;
    bool yesByClick;
    int clickRow, clickCol;  // the choice on page 1
    bool lookAgainAsked;
    std::string selected;  // name in the directory, "" for none
  } cases[] = {
      {"a name, YES by click", true, 8, 31, false, "F013.TXT"},
      {"a name, YES by key", false, 20, 57, false, "F075.TXT"},
      {"the blank end of a name's zone", false, 6, 11, false, "F001.TXT"},
      {" CANCEL ", true, 23, 40, true, ""},
      {"between zones", false, 6, 13, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PickerRun run;
    run.numberedFiles(80);
    if (c.yesByClick)
      run.click(19, 77);
    else
      run.key("y");
    run.click(c.clickRow, c.clickCol);
    run.key("\r");  // accept the confirmation
    if (c.lookAgainAsked) run.key("N");
    EXPECT_TRUE(run.ends());
    EXPECT_EQ(run.t.everShown(21, "Look at more files?"), c.lookAgainAsked);
    EXPECT_FALSE(run.t.everShown(6, "F076.TXT"));
    EXPECT_EQ(run.t.settings.dialog.selectedFile, c.selected.empty() ? "" : run.path(c.selected));
    EXPECT_FALSE(run.t.everShown(21, "Return to main menu."));
  }
}

TEST(FilePicker, NoFileAcceptedDuringAFullPageThenMorePagesWithoutQuestions) {
  PickerRun run;
  run.numberedFiles(150);
  run.key("Y");
  run.click(23, 38);  // " CANCEL "
  run.key("Y");       // " No File, Correct? "
  run.key("Y");       // Look at more files?
  run.key("Y");       // page 2 full: only this question again
  EXPECT_TRUE(run.ends());
  EXPECT_EQ(run.t.row(6), listingRow(150, 150));
  EXPECT_EQ(run.t.settings.dialog.selectedFile, "");
  // No second choice question, no final choice step, no OK box.
  EXPECT_FALSE(run.t.everShown(21, "Return to main menu."));
  EXPECT_TRUE(run.t.terminal.scriptEmpty());
}

// --- clicks in the choice step -------------------------------------------------

TEST(FilePicker, ClicksOnTheListing) {
  const std::string longName = "A rather long file name.text";
  struct Case {
    const char* what;
    int row, col;
    std::string selected;  // "" for no file
  } cases[] = {
      {"first letter of a name", 6, 43, "B.TXT"},
      {"last cell of a zone holding a short name", 6, 54, "B.TXT"},
      {"a zone left blank after a long name", 6, 30, ""},
      {"a long name in its first zone", 6, 2, longName},
      {"a long name past its first twelve cells", 6, 25, longName},
      {"a long name between zones", 6, 14, longName},
      {"a blank zone", 7, 15, ""},
      {"outside the zones", 6, 72, ""},
      {"the frame band", 4, 5, ""},
      {" CANCEL ", 23, 41, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PickerRun run;
    run.dir.write(longName, "x");
    run.dir.write("B.TXT", "x");
    run.click(c.row, c.col);
    run.key("\r");
    EXPECT_FALSE(run.t.everShown(21, "Look at more files?"));
    ASSERT_TRUE(run.ends());
    EXPECT_EQ(run.t.settings.dialog.selectedFile, c.selected.empty() ? "" : run.path(c.selected));
    if (c.selected.empty()) {
      EXPECT_TRUE(run.t.everShown(21, " No File, Correct? "));
    } else {
      EXPECT_TRUE(run.t.everShown(21, confirmation(run.path(c.selected))));
      // The whole name is highlighted where it was drawn.
      const int start = c.selected == longName ? 1 : 43;
      for (int col = start; col < start + static_cast<int>(c.selected.size()); ++col)
        ASSERT_EQ(run.t.attr(6, col), kInverse) << col;
      EXPECT_EQ(run.t.attr(6, start + static_cast<int>(c.selected.size())), kNormal);
    }
    // The status line and the label of a mouse choice.
    EXPECT_TRUE(run.t.everShown(25, "Click on your choice...Press any key to enter file manually"));
    EXPECT_EQ(run.t.text(23, 37, 44), " CANCEL ");
    EXPECT_EQ(run.t.attr(23, 37), kInverse);
  }
}

TEST(FilePicker, TheConfirmationEndsInColumn55InTheColoursLeftByTheClick) {
  PickerRun run;
  run.dir.write("B.TXT", "x");
  run.click(6, 3);
  EXPECT_FALSE(run.ends());
  const std::string shown = " " + run.path("B.TXT") + ", Correct? ";
  const int from = 55 - static_cast<int>(run.path("B.TXT").size());
  EXPECT_EQ(run.t.text(21, from, from + static_cast<int>(shown.size()) - 1), shown);
  EXPECT_EQ(run.t.attr(21, from), kInverse);
  EXPECT_EQ(run.t.text(18, 75, 79), "╔═══╗");
}

TEST(FilePicker, AClickOnOtherTextInAZoneReadsItBack) {
  PickerRun run;  // an empty directory: "no files match" on row 6
  run.click(6, 3);
  run.key("\r");
  EXPECT_TRUE(run.ends());
  EXPECT_EQ(run.t.settings.dialog.selectedFile, run.path("no files mat"));
}

TEST(FilePicker, AClickOnAUtf8NameHandsBackTheNameAsOnDisk) {
  PickerRun run;
  run.dir.write("Résumé 2024.txt", "x");
  run.click(6, 14);
  run.key("\r");
  EXPECT_TRUE(run.ends());
  EXPECT_EQ(run.t.settings.dialog.selectedFile, run.path("Résumé 2024.txt"));
}

TEST(FilePicker, ALongPathIsShortenedFromTheLeftSoTheQuestionFits) {
  PickerRun run;
  std::filesystem::path deep = run.dir.path() / std::string(40, 'd') / std::string(30, 'e');
  std::filesystem::create_directories(deep);
  testing::writeFile((deep / "LETTER.TXT").string(), "x");
  run.t.settings.run.currentDirectory = deep.string();
  run.click(6, 2);
  EXPECT_FALSE(run.ends());
  const std::string path = deep.string() + "/LETTER.TXT";
  const std::string expected = " ..." + path.substr(path.size() - 51) + ", Correct? ";
  EXPECT_EQ(run.t.text(21, 1, 66), expected);
}

// --- the N answer -------------------------------------------------------------

TEST(FilePicker, NToAClickedNameTakesTheHighlightAwayAndAsksAgain) {
  PickerRun run;
  run.numberedFiles(5);
  run.click(6, 18);  // F002.TXT
  run.key("N");
  EXPECT_FALSE(run.ends());
  for (int col = 15; col <= 22; ++col) ASSERT_EQ(run.t.attr(6, col), kNormal) << col;
  EXPECT_EQ(run.t.row(6), listingRow(1, 5));
  EXPECT_EQ(run.t.text(21, 20, 77), std::string(58, ' '));
  EXPECT_EQ(run.t.text(18, 75, 79), "     ");
  // The pointer is put back on the name.
  EXPECT_EQ(run.t.terminal.pointer().row0, 5);
  EXPECT_EQ(run.t.terminal.pointer().col0, 14);
  EXPECT_EQ(run.t.settings.dialog.chosenRow, 6);
  EXPECT_EQ(run.t.settings.dialog.chosenCol, 15);
}

TEST(FilePicker, AfterNAnotherNameCanBeChosen) {
  PickerRun run;
  run.numberedFiles(6);
  run.click(6, 18);
  run.key("N");
  run.click(7, 2);
  run.key("Y");
  EXPECT_TRUE(run.ends());
  EXPECT_EQ(run.t.settings.dialog.selectedFile, run.path("F006.TXT"));
  EXPECT_EQ(run.t.attr(6, 15), kNormal);
  EXPECT_EQ(run.t.attr(7, 1), kInverse);
}

TEST(FilePicker, NToNoFileBeforeAnyNameWasClickedRestoresNothing) {
  PickerRun run;
  run.numberedFiles(3);
  run.click(23, 40);  // " CANCEL "
  run.key("N");
  EXPECT_FALSE(run.ends());
  EXPECT_EQ(run.t.row(6), listingRow(1, 3));
  EXPECT_EQ(run.t.settings.dialog.chosenRow, 0);
  // The pointer stays where it was clicked.
  EXPECT_EQ(run.t.terminal.pointer().row0, 22);
  EXPECT_EQ(run.t.terminal.pointer().col0, 39);
}

TEST(FilePicker, ALaterRunStartsWithNoSelectedFile) {
  PickerRun run;
  run.numberedFiles(75);
  run.t.settings.dialog.selectedFile = "/some/driver.TFP";  // left by the other caller
  run.key("N");
  run.key("N");
  run.key("\r");  // the OK box
  EXPECT_TRUE(run.ends());
  EXPECT_EQ(run.t.settings.dialog.selectedFile, "");
}

// --- typed names ------------------------------------------------------------------

TEST(FilePicker, TypedNames) {
  struct Case {
    const char* what;
    bool mouse;
    std::vector<std::string> replies;  // names typed one after another
    std::string selected;
    int invalid;  // "INVALID FILENAME" reports
  } cases[] = {
      {"a name as on disk", false, {"Letter.txt"}, "Letter.txt", 0},
      {"a name after a key, with a mouse", true, {"Letter.txt"}, "Letter.txt", 0},
      {"a name in other case is another name", false, {"LETTER.TXT", "Letter.txt"}, "Letter.txt", 1},
      {"a directory is no file", false, {"sub", "Letter.txt"}, "Letter.txt", 1},
      {"a relative path below the directory", false, {"sub/inner.txt"}, "sub/inner.txt", 0},
      {"no name", false, {""}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PickerRun run(c.mouse);
    run.dir.write("Letter.txt", "x");
    std::filesystem::create_directory(run.dir.path() / "sub");
    run.dir.write("sub/inner.txt", "x");
    if (c.mouse) run.key("x");  // any key leads to typing; the key is dropped
    for (const auto& reply : c.replies) run.type(reply);
    run.key("\r");
    EXPECT_TRUE(run.ends());
    EXPECT_EQ(run.t.settings.dialog.selectedFile, c.selected.empty() ? "" : run.path(c.selected));
    EXPECT_EQ(run.t.terminal.beepCount(), c.invalid);
    EXPECT_EQ(run.t.everShown(22, "INVALID FILENAME -- Try again"), c.invalid > 0);
    if (!c.selected.empty()) {
      EXPECT_TRUE(run.t.everShown(21, confirmation(run.path(c.selected))));
    }
    // Without a mouse there is no label and no status line.
    EXPECT_EQ(run.t.everShown(23, " CANCEL "), c.mouse);
  }
}

TEST(FilePicker, ATypedAbsolutePathIsTakenAsItIs) {
  TempDir elsewhere;
  const std::string driver = elsewhere.write("LASER.TFP", "x");
  {
    PickerRun run(false);
    run.type(driver);
    run.key("\r");
    EXPECT_TRUE(run.ends());
    EXPECT_EQ(run.t.settings.dialog.selectedFile, driver);
    EXPECT_EQ(run.t.terminal.beepCount(), 0);
    EXPECT_TRUE(run.t.everShown(21, confirmation(driver)));
  }
  // One that names no file is refused as any other name.
  PickerRun run(false);
  run.type(elsewhere.str() + "/MISSING.TFP");
  run.type("");
  run.key("\r");
  EXPECT_TRUE(run.ends());
  EXPECT_EQ(run.t.settings.dialog.selectedFile, "");
  EXPECT_TRUE(run.t.everShown(22, "INVALID FILENAME -- Try again"));
}

TEST(FilePicker, TheInvalidNameReportStaysTwoSecondsThenTheChoiceStartsAgain) {
  PickerRun run(false);
  run.type("missing.txt");
  EXPECT_FALSE(run.ends());
  EXPECT_TRUE(run.t.everShown(22, "INVALID FILENAME -- Try again"));
  // Back at the prompt, the report blanked.
  EXPECT_EQ(run.t.text(22, 35, 54), "Enter the filename: ");
  EXPECT_EQ(run.t.text(22, 55, 74), std::string(20, ' '));
  EXPECT_GE(run.t.clock.now(), 2.0);
}

TEST(FilePicker, ThePickerLeavesTheWholeScreenAsTextWindow) {
  PickerRun run;
  run.numberedFiles(2);
  run.click(6, 1);
  run.key("y");
  EXPECT_TRUE(run.ends());
  run.t.console.locate(25, 1);
  run.t.console.printLine("x");  // the bottom row of the whole screen scrolls
  EXPECT_EQ(run.t.text(24, 1, 1), "x");
}

}  // namespace
}  // namespace tf
