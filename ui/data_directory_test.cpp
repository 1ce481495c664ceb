/*
 * Drives prepareDataDirectory with a scripted terminal and a scratch directory that stands in for
 * the user's home. The fixture gives the settings the state start-up would leave, and a test then
 * sets up one outcome: the directory is made, cannot be made, or has no place at all. Each test
 * calls the function a second time to show that the work or the message does not come again.
 */
#include "ui/data_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TestApp;

struct DataDirectoryTest : ::testing::Test {
  DataDirectoryTest() {
    t.startLikeProgram();
    t.settings.run.startDirectory = dir.str() + "/start";
    std::filesystem::create_directory(dir.path() / "start");
  }
  // The program's own data directory below base, as start-up leaves it.
  void ownBelow(const std::string& base) {
    t.settings.saved.dataPath = base + "/tersefile/";
    t.settings.run.ownDataDirectory = t.settings.saved.dataPath;
    t.settings.run.tempFilePath = t.settings.saved.dataPath + "TERSEFIL.TMP";
  }
  // Declared before t, so it is destroyed after it: the scratch directory is there for as long as
  // the app is.
  TempDir dir;
  TestApp t;
};

TEST_F(DataDirectoryTest, TheOwnDirectoryIsMadePrivateWithItsParentsAtTheFirstWrite) {
  const std::string base = dir.str() + "/home/.config";
  ownBelow(base);
  prepareDataDirectory(t.app);
  struct stat info {};
  ASSERT_EQ(::stat((base + "/tersefile").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(t.settings.saved.dataPath, base + "/tersefile/");
  EXPECT_EQ(t.terminal.beepCount(), 0);
  // Made once; a directory the user changed to is no business of this.
  EXPECT_EQ(t.settings.run.ownDataDirectory, "");
  t.settings.saved.dataPath = dir.str() + "/elsewhere/";
  prepareDataDirectory(t.app);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
}

TEST_F(DataDirectoryTest, OneThatCannotBeMadeIsToldOnceAndTheStartDirectoryTakesOver) {
  // A plain file in the middle of the path makes creation fail with "Not a directory", whatever
  // rights the test runs with.
  dir.write("home", "a file where the home directory should be");
  ownBelow(dir.str() + "/home/.config");
  t.terminal.pressEnter();  // OK
  prepareDataDirectory(t.app);
  EXPECT_TRUE(t.terminal.scriptEmpty());
  EXPECT_EQ(t.text(16, 12, 41), "Cannot make the data directory");
  EXPECT_NE(t.row(17).find("/home/.config: Not a directory"), std::string::npos) << t.row(17);
  EXPECT_EQ(t.text(18, 12, 52), "The start directory keeps the data files.");
  EXPECT_EQ(t.terminal.beepCount(), 1);
  EXPECT_EQ(t.settings.saved.dataPath, dir.str() + "/start/");
  EXPECT_EQ(t.settings.run.tempFilePath, dir.str() + "/start/TERSEFIL.TMP");
  // No second Enter is scripted, so this call must return without a dialog; the beep count stays
  // at 1.
  prepareDataDirectory(t.app);
  EXPECT_EQ(t.terminal.beepCount(), 1);
}

TEST_F(DataDirectoryTest, NoneAtAllIsToldOnce) {
  t.settings.saved.dataPath = dir.str() + "/start/";
  t.settings.run.noDataDirectory = "HOME is not set";
  t.terminal.pressEnter();
  prepareDataDirectory(t.app);
  EXPECT_TRUE(t.terminal.scriptEmpty());
  EXPECT_EQ(t.text(16, 12, 46), "No data directory: HOME is not set;");
  EXPECT_EQ(t.text(17, 12, 52), "the start directory keeps the data files.");
  prepareDataDirectory(t.app);
  EXPECT_EQ(t.terminal.beepCount(), 1);
  EXPECT_EQ(t.settings.saved.dataPath, dir.str() + "/start/");
}

}  // namespace
}  // namespace tf
