#include "shell/menu_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/output_files.h"
#include "print/printer_driver.h"
#include "print/printer_types.h"
#include "print/testing/printer_codes.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TestApp;
using namespace std::string_literals;

using testing::codes;
const std::vector<std::string>& kType1 = testing::kType1Codes;

// The driver picker on printer type 1 without a mouse, listing a directory
// of its own.
struct DriverRig {
  DriverRig() : t(false) {
    t.startLikeProgram();
    t.settings.run.printerType.printerSelection = "1";
    t.settings.run.printerType.type1Flag = "Y";
    setBuiltInCodes(t.settings);
    t.settings.run.currentDirectory = dir.str();
  }
  // Each key once the program waits for input after the one before, so every
  // screen it answers is shown.
  void type(const std::string& keys) {
    for (char k : keys) t.terminal.answer(std::string(1, k));
  }
  TempDir dir;
  TestApp t;
};

TEST(LoadPrinterDriver, AFiveLineFileChosenInThePickerIsInForce) {
  DriverRig rig;
  rig.dir.write("EPSON.TFP",
                "\x1bM\r\n\x0f\r\n\r\n\x1b\x00"s + "1\r\n\x1b@");  // the last line may lack its end
  rig.type("EPSON.TFP\rY\r");  // the name typed in the picker, confirmed; OK
  loadPrinterDriver(rig.t.app);
  const std::vector<std::string> loaded = {"\x1bM"s, "\x0f"s, ""s, "\x1b\x00"s + "1", "\x1b@"s};
  EXPECT_EQ(codes(rig.t.settings), loaded);
  EXPECT_TRUE(rig.t.everShown(16, "Printer configuration loaded..."));
  EXPECT_EQ(rig.t.settings.run.fileMask, "*.TFP");
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(LoadPrinterDriver, AFourLineFileGivesTheErrorAndThePickerAgain) {
  DriverRig rig;
  // Type 5 has no built-in codes, so leaving the picker keeps what was read.
  rig.t.settings.run.printerType = {"5", "", "", "", "", ""};
  rig.t.settings.run.printerCodes.resetCode = "old";
  rig.dir.write("SHORT.TFP", "a\r\nb\r\nc\r\nd\r\n");
  rig.type("SHORT.TFP\rY");
  rig.type("\r");   // OK on the error
  rig.type("\rY");  // no name, "No File, Correct?" yes: no choice
  loadPrinterDriver(rig.t.app);
  EXPECT_TRUE(rig.t.everShown(16, "ERROR....Filename error...try again..."));
  EXPECT_EQ(rig.t.terminal.beepCount(), 1);
  EXPECT_EQ(codes(rig.t.settings), (std::vector<std::string>{"a", "b", "c", "d", "old"}));
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(LoadPrinterDriver, ADriverJustSavedIsFoundInThePicker) {
  DriverRig rig;
  // The working directory is not the picker's (an empty Change directory
  // entry goes back to the start directory without changing into it).
  ASSERT_NE(std::filesystem::current_path(), rig.dir.path());
  rig.type("27\r77\rX\rX\rX\rX\rX\rY\rMINE\rY\r");  // ESC M, saved as MINE, used now
  createPrinterDriver(rig.t.app);
  setBuiltInCodes(rig.t.settings);
  rig.type("MINE.TFP\rY\r");
  loadPrinterDriver(rig.t.app);
  EXPECT_TRUE(rig.t.everShown(16, "Printer configuration loaded..."));
  EXPECT_EQ(codes(rig.t.settings), (std::vector<std::string>{"\x1bM", "", "", "", ""}));
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(LoadPrinterDriver, LeavingThePickerPutsBackTheBuiltInCodes) {
  DriverRig rig;
  rig.t.settings.run.printerCodes = {"a", "b", "c", "d", "e"};
  rig.type("\rY");
  loadPrinterDriver(rig.t.app);
  EXPECT_EQ(codes(rig.t.settings), kType1);
}

// While another program holds the crunched file (crunching into it or
// printing from it), the menus neither crunch into it nor print from it:
// the message says so and the command ends.
TEST(CrunchedFileLock, TheMenusNeitherCrunchNorPrintWhileAnotherProgramHoldsIt) {
  TempDir dir;
  TestApp t;
  t.startLikeProgram();
  t.settings.run.printerType.printerSelection = "1";
  t.settings.run.printerType.type1Flag = "Y";
  setBuiltInCodes(t.settings);
  t.settings.run.tempFilePath = dir.write("TERSEFIL.TMP", "the other program's crunch\r\n");
  t.settings.run.inputFileName = dir.write("memo.txt", "My own document.\r\n");
  struct Command {
    const char* name;
    void (*run)(App&);
  } commands[] = {{"crunch", crunchCurrentFile}, {"print", printCurrentCrunchedFile}};
  platform::FileLock other(t.settings.run.tempFilePath);
  ASSERT_EQ(other.state(), platform::FileLock::State::held);
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    const int beeps = t.terminal.beepCount();
    t.terminal.answer("\r");  // OK
    c.run(t.app);
    EXPECT_EQ(t.text(16, 12, 63), "another Tersefile is printing from TERSEFIL.TMP here");
    EXPECT_EQ(t.terminal.beepCount(), beeps + 1);
    EXPECT_TRUE(t.terminal.scriptEmpty());
  }
  EXPECT_EQ(dir.read("TERSEFIL.TMP"), "the other program's crunch\r\n");
  EXPECT_EQ(t.printed.data, "");
}

// The menus' crunched file and the settings file go to the program's own
// data directory, which the first of them makes.
TEST(OwnDataDirectory, TheMenusCrunchAndSaveIntoItOnceMade) {
  TempDir dir;
  TestApp t;
  t.startLikeProgram();
  t.settings.run.printerType.printerSelection = "1";
  t.settings.run.printerType.type1Flag = "Y";
  setBuiltInCodes(t.settings);
  const std::string own = dir.str() + "/config/tersefile/";
  t.settings.saved.dataPath = own;
  t.settings.run.ownDataDirectory = own;
  t.settings.run.tempFilePath = own + "TERSEFIL.TMP";
  t.settings.run.inputFileName = dir.write("memo.txt", "My own document.\r\n");
  t.terminal.answer("\r");  // the crunch report's OK
  crunchCurrentFile(t.app);
  EXPECT_NE(testing::readFile(own + "TERSEFIL.TMP").find("My own document."), std::string::npos);
  t.terminal.answer("Y");
  saveConfiguration(t.app);
  EXPECT_TRUE(std::filesystem::exists(own + "TERSEFIL.CFG"));
  EXPECT_EQ(t.terminal.beepCount(), 0);
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

}  // namespace
}  // namespace tf
