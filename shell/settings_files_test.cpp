/*
 * Tests the exact text of the settings and colour files, and what reading them leaves in Settings.
 * The write tests compare bytes, or send one TestApp's values through a temporary directory into a
 * second one. The read tests write a file by hand, point dataPath at its directory and check both
 * the values and the failure flag. dataPath has to end in a slash, since the file name is simply
 * appended to it. The colour file is read through loadScreenColors, so those tests also see
 * whether the screen was cleared.
 */
#include "shell/settings_files.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TestApp;

TEST(SettingsFile, IsWrittenAsSixLinesInFileOrder) {
  Settings s;
  s.saved.dataPath = "/home/ann/tf/";
  s.saved.graphicsFlag = "ON]";
  s.saved.columnsFlag = "2-COL]";
  s.saved.leftMarginFlag = "OFF]";
  // A number gets a blank on each side, so 0 becomes " 0 ", while texts are written as they stand.
  EXPECT_EQ(configurationText(s), " 0 \r\n 0 \r\n/home/ann/tf/\r\nON]\r\n2-COL]\r\nOFF]\r\n");
  s.saved.savedWrapPoint = 60;
  s.saved.graphicsFlag.clear();  // an empty flag gives an empty line
  // The six bytes are a blank, 6, 0, a blank, CR and LF.
  EXPECT_EQ(configurationText(s).substr(0, 6), "\x20\x36\x30\x20\r\n");
  // The reader goes by position, so the empty flag must keep its line: the path's CR LF is
  // followed at once by the flag's own, and 2-COL] stays on line five.
  EXPECT_NE(configurationText(s).find("\r\n\r\n2-COL]"), std::string::npos);
}

TEST(SettingsFile, RoundTripsThroughTheDataDirectory) {
  TempDir dir;
  TestApp t;
  Settings& s = t.settings;
  s.saved.dataPath = dir.str() + "/";
  s.saved.savedWrapPoint = 70;
  s.saved.savedLinesPerPage = 40;
  s.saved.graphicsFlag = "OFF]";
  s.saved.columnsFlag = "1-COL]";
  s.saved.leftMarginFlag = "ON]";
  std::string error;
  ASSERT_TRUE(writeConfigurationFile(s, error)) << error;

  // A second app starts from its own values, so what it holds after the load came from the file.
  // Only the data path is carried over, because the file is found through it.
  TestApp u;
  u.settings.saved.dataPath = s.saved.dataPath;
  loadConfiguration(u.settings);
  EXPECT_EQ(u.settings.run.configLoadFailed, 0);
  EXPECT_EQ(u.settings.saved.savedWrapPoint, 70);
  // A load that reads everything also copies the two saved numbers into the run's own.
  EXPECT_EQ(u.settings.run.wrapPoint, 70);
  EXPECT_EQ(u.settings.saved.savedLinesPerPage, 40);
  EXPECT_EQ(u.settings.run.linesPerPage, 40);
  EXPECT_EQ(u.settings.saved.dataPath, s.saved.dataPath);
  EXPECT_EQ(u.settings.saved.graphicsFlag, "OFF]");
  EXPECT_EQ(u.settings.saved.columnsFlag, "1-COL]");
  EXPECT_EQ(u.settings.saved.leftMarginFlag, "ON]");
}

TEST(SettingsFile, AFailedWriteLeavesNoFileBehind) {
  TempDir dir;
  Settings s;
  // The subdirectory is never created, so the write has to fail, and it must not create the
  // directory itself.
  s.saved.dataPath = dir.str() + "/missing/";
  std::string error;
  EXPECT_FALSE(writeConfigurationFile(s, error));
  EXPECT_NE(error.find("TERSEFIL.CFG"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SettingsFile, ReadingStopsAtTheFirstValueThatCannotBeRead) {
  // Values read before the failure stay: "three lines" keeps 64, 40 and /d/ but never reaches the
  // graphics flag. 70000 does not fit 16 bits and ends the reading, whereas 300 as a wrap point is
  // readable, merely counts as 0, and the lines after it are still read.
  struct Case {
    const char* name;
    std::string contents;
    int16_t wrap, lines;
    const char* path;  // nullptr: untouched
    const char* graphics;
    int16_t failed;
  } cases[] = {
      {"complete", " 64 \r\n 40 \r\n/d/\r\nON]\r\n1-COL]\r\nOFF]\r\n", 64, 40, "/d/", "ON]", 0},
      {"LF line ends and extra lines", "64\n40\n/d/\nON]\n1-COL]\nOFF]\nmore\n", 64, 40, "/d/", "ON]", 0},
      {"three lines", " 64 \r\n 40 \r\n/d/\r\n", 64, 40, "/d/", "keep", 1},
      {"empty", "", 0, 0, nullptr, "keep", 1},
      {"garbage number", "sixty\r\n 40 \r\n", 0, 0, nullptr, "keep", 1},
      {"beyond 16 bits", " 70000 \r\n 40 \r\n", 0, 0, nullptr, "keep", 1},
      {"wrap point out of range counts as automatic", " 300 \r\n 101 \r\n/d/\r\nON]\r\n1-COL]\r\nOFF]\r\n", 0,
       0, "/d/", "ON]", 0},
      {"path cut at a comma", " 1 \r\n 2 \r\n/a,b/\r\nON]\r\n1-COL]\r\nOFF]\r\n", 1, 2, "/a", "ON]", 0},
      {"huge line", " 64 \r\n" + std::string(200000, '4') + "\r\n", 64, 0, nullptr, "keep", 1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("TERSEFIL.CFG", c.contents);
    TestApp t;
    t.settings.saved.dataPath = dir.str() + "/";
    // No case has this text in its file, so a flag that was never reached can be told from one
    // that was read.
    t.settings.saved.graphicsFlag = "keep";
    loadConfiguration(t.settings);
    EXPECT_EQ(t.settings.saved.savedWrapPoint, c.wrap) << c.name;
    EXPECT_EQ(t.settings.saved.savedLinesPerPage, c.lines) << c.name;
    EXPECT_EQ(t.settings.saved.dataPath, c.path ? std::string(c.path) : dir.str() + "/") << c.name;
    EXPECT_EQ(t.settings.saved.graphicsFlag, c.graphics) << c.name;
    EXPECT_EQ(t.settings.run.configLoadFailed, c.failed) << c.name;
    // The saved wrap point may already be 64 here, yet the run's must still be 0.
    if (c.failed) {
      EXPECT_EQ(t.settings.run.wrapPoint, 0) << c.name << ": not copied after a failure";
    }
  }
}

TEST(SettingsFile, MissingFileSetsTheFailureFlagOnly) {
  TempDir dir;
  TestApp t;
  t.settings.saved.dataPath = dir.str() + "/";
  loadConfiguration(t.settings);
  EXPECT_EQ(t.settings.run.configLoadFailed, 1);
  // The path still names the directory the test set, as no line was read to replace it.
  EXPECT_EQ(t.settings.saved.dataPath, dir.str() + "/");
}

TEST(ColourFile, GivesTheColoursAndClearsTheScreenInThem) {
  TempDir dir;
  dir.write("MCOLOR.DAT", " 1 \r\n 7 \r\n 177 \r\n");
  TestApp t;
  t.settings.saved.dataPath = dir.str() + "/";
  // The x in the first cell shows later whether the screen was cleared.
  t.console.printText("x");
  loadScreenColors(t.app);
  EXPECT_EQ(t.settings.saved.colors.foreColor, 1);
  EXPECT_EQ(t.settings.saved.colors.backColor, 7);
  EXPECT_EQ(t.settings.saved.colors.backgroundChar, 177);
  EXPECT_EQ(t.console.cellChar(1, 1), ' ');
  // The cleared cell has the new colours only if they are set before the clearing.
  EXPECT_EQ(t.attr(1, 1), TestApp::colors(1, 7));
}

TEST(ColourFile, ShortOrBadFileKeepsWhatWasReadAndLeavesTheScreen) {
  // The 7 on 0 of the empty file is what readScreenColors sets before it reads. -3 is kept, since
  // a sign is allowed and the colour's range is not checked there. After 99999 fails, the 176 on
  // the next line is not read.
  struct Case {
    std::string contents;
    int16_t fore, back, fill;
  } cases[] = {
      {"", 7, 0, 0},
      {" 3 \r\n", 3, 0, 0},
      {"-3 \r\n 2 \r\nxyz\r\n", -3, 2, 0},
      {" 3 \r\n 99999 \r\n 176 \r\n", 3, 0, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("MCOLOR.DAT", c.contents);
    TestApp t;
    t.settings.saved.dataPath = dir.str() + "/";
    t.console.printText("x");
    loadScreenColors(t.app);
    EXPECT_EQ(t.settings.saved.colors.foreColor, c.fore) << c.contents;
    EXPECT_EQ(t.settings.saved.colors.backColor, c.back) << c.contents;
    EXPECT_EQ(t.settings.saved.colors.backgroundChar, c.fill) << c.contents;
    EXPECT_EQ(t.console.cellChar(1, 1), 'x') << "not cleared: " << c.contents;
  }
}

TEST(ColourFile, IsWrittenInTheNumberForm) {
  Settings s;
  s.saved.colors = {14, 1, 176};
  EXPECT_EQ(screenColorsText(s), " 14 \r\n 1 \r\n 176 \r\n");
}

}  // namespace
}  // namespace tf
