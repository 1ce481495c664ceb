/*
 * Runs the printer driver dialogue and the driver file loader against a simulated terminal. A test
 * builds a DriverRig, queues its whole script of keys with type, and only then calls the function
 * under test, which reads those keys as it draws. The outcome is judged from the codes left in the
 * settings, the files in the rig's directory and the frames the terminal recorded. An empty script
 * at the end shows that no queued answer was left unasked.
 */
#include "print/printer_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/cp437.h"
#include "print/printer_types.h"
#include "print/testing/printer_codes.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::TestApp;

using testing::codes;
const std::vector<std::string>& kType1 = testing::kType1Codes;

// A driver dialogue run in a directory of its own, which is the current
// directory while the test runs, on printer type 1 without a mouse.
struct DriverRig {
  DriverRig() : t(false) {
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    t.startLikeProgram();
    t.settings.run.printerType.printerSelection = "1";
    t.settings.run.printerType.type1Flag = "Y";
    setBuiltInCodes(t.settings);
    t.settings.run.currentDirectory = dir.str();
  }
  // This body runs before the members are destroyed, so the process has left the directory by the
  // time dir goes.
  ~DriverRig() { std::filesystem::current_path(old); }

  // Each key a moment after the one before, so every screen it answers is
  // presented.
  void type(const std::string& keys) {
    for (char k : keys) {
      t.terminal.pause(0.05);
      t.terminal.pressKey(std::string(1, k));
    }
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename());
    // Directory iteration has no specified order, so the names are sorted for a stable comparison.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The attribute row 25 had in the first frame that showed text there.
  int promptAttribute(const std::string& start) const {
    // Row 25 starts at cell 24 * 80 = 1920 of a frame. The text must match from column 1, and the
    // attribute returned is that of its first cell; -1 means no frame matched.
    for (const auto& frame : t.terminal.history()) {
      std::string row;
      for (int c = 0; c < 80; ++c) row += static_cast<char>(frame[24 * 80 + c].ch);
      if (row.rfind(start, 0) == 0) return frame[24 * 80].attr;
    }
    return -1;
  }

  std::filesystem::path old;
  TempDir dir;
  TestApp t;
};

TEST(CreatePrinterDriver, FiveCodesInForceAndSavedAsFiveLines) {
  DriverRig rig;
  rig.type("27\r77\rX\r");     // elite: ESC M
  rig.type("15\rX\r");         // condensed
  rig.type("X\r");             // superscript: empty
  rig.type("27\r\r49\rX\r");   // spacing: an empty entry is byte 0
  rig.type("27\r64\rx\r");     // reset
  rig.type("y\rMYPRINT\r\r");  // saved; an empty answer keeps the codes
  createPrinterDriver(rig.t.app);

  // The s suffix keeps the zero byte, which would end a plain literal. The 1 is added apart
  // because a hex escape takes every hex digit after it: \x001 would be the single byte 1.
  const std::vector<std::string> typed = {"\x1bM"s, "\x0f"s, ""s, "\x1b\x00"s + "1", "\x1b@"s};
  EXPECT_EQ(codes(rig.t.settings), typed);
  EXPECT_EQ(rig.files(), std::vector<std::string>{"MYPRINT.TFP"});
  // The empty superscript code still takes a line, a bare CR LF, so the codes after it keep their
  // places.
  EXPECT_EQ(rig.dir.read("MYPRINT.TFP"), "\x1bM\r\n\x0f\r\n\r\n\x1b\x00"s + "1\r\n\x1b@\r\n");

  EXPECT_EQ(
      rig.t.row(5), "╓" + [] {
        std::string s;
        for (int i = 0; i < 78; ++i) s += "─";
        return s;
      }() + "╖");
  EXPECT_EQ(rig.t.row(6), "║                              Printer Code Setup                              ║");
  EXPECT_EQ(rig.t.row(22),
            "║ command in the Printer menu.                                                 ║");
  EXPECT_EQ(rig.t.text(23, 1, 1), "╙");
  EXPECT_EQ(rig.t.text(23, 80, 80), "╜");
  EXPECT_TRUE(rig.t.everShown(25, "Enter the first ASCII code for elite type. (E.G.:27) 'X' aborts: ? 27"));
  EXPECT_TRUE(rig.t.everShown(25, "Enter the next code for resetting printer. Enter 'X' when done): ? x"));
  EXPECT_TRUE(rig.t.everShown(25, "Enter a filename for your codes (No Extension!): ? MYPRINT"));
  EXPECT_TRUE(rig.t.everShown(25, "Do you want to use these new codes now (Y/N) ? "));
  EXPECT_EQ(rig.promptAttribute("Enter the next code for elite"), TestApp::colors(15, 7));
  // The prompt line is blank in the normal colours at the end.
  EXPECT_EQ(rig.t.text(25, 1, 78), std::string(78, ' '));
  EXPECT_EQ(rig.t.attr(25, 1), TestApp::colors(7, 0));
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(CreatePrinterDriver, FileNamesAndTheUseNowAnswer) {
  struct Case {
    const char* typed;
    const char* file;
  } cases[] = {{"MYPRINT", "MYPRINT.TFP"}, {"MYPRINT.DRV", "MYPRINT.DRV"}, {"Laser", "Laser.TFP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    DriverRig rig;
    rig.type("27\rX\rX\rX\rX\rX\rY\r" + std::string(c.typed) + "\rn\r");
    createPrinterDriver(rig.t.app);
    EXPECT_EQ(rig.files(), std::vector<std::string>{c.file});
    EXPECT_EQ(rig.dir.read(c.file), "\x1b\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(codes(rig.t.settings), kType1);  // N: the built-in codes
  }
}

TEST(CreatePrinterDriver, TheFileGoesToThePickersDirectoryOrToAnAbsolutePath) {
  // A short name, so an absolute path fits the reply's room on row 25.
  char pattern[] = "/tmp/tfXXXXXX";
  // mkdtemp writes the name over the X's, so pattern is an array and not a pointer to a literal.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path elsewhere = pattern;
  std::filesystem::create_directory(elsewhere / "sub");
  struct Case {
    std::string typed;
    std::string file;  // below elsewhere
  } cases[] = {
      {"MYPRINT", "MYPRINT.TFP"},
      {"sub/LASER", "sub/LASER.TFP"},
      {elsewhere.string() + "/sub/A.DRV", "sub/A.DRV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    DriverRig rig;
    // The picker lists a directory other than the working directory.
    rig.t.settings.run.currentDirectory = elsewhere.string();
    rig.type("27\rX\rX\rX\rX\rX\rY\r" + c.typed + "\r\r");
    createPrinterDriver(rig.t.app);
    EXPECT_EQ(testing::readFile((elsewhere / c.file).string()), "\x1b\r\n\r\n\r\n\r\n\r\n");
    std::filesystem::remove(elsewhere / c.file);
    // The rig's own directory is the working one here; a relative name resolved against it would
    // show up as a file.
    EXPECT_TRUE(rig.files().empty());
    EXPECT_TRUE(rig.t.terminal.scriptEmpty());
  }
  std::filesystem::remove_all(elsewhere);
}

TEST(CreatePrinterDriver, XAtTheFirstElitePromptEndsAtOnce) {
  DriverRig rig;
  rig.type("x\r");
  createPrinterDriver(rig.t.app);
  // The elite code is already empty when its first prompt is aborted; the other four keep their
  // built-in values.
  std::vector<std::string> expected = kType1;
  expected[0] = "";
  EXPECT_EQ(codes(rig.t.settings), expected);
  EXPECT_FALSE(rig.t.everShown(25, "Save these codes"));
  EXPECT_TRUE(rig.files().empty());
  EXPECT_EQ(rig.t.text(25, 1, 78), std::string(78, ' '));
  EXPECT_EQ(rig.t.attr(25, 1), TestApp::colors(7, 0));
}

TEST(CreatePrinterDriver, EntriesOutsideAByteAreRefusedAndAskedAgain) {
  DriverRig rig;
  rig.type("300\r ");  // refused; a key goes on
  rig.type("-1\r ");
  rig.type("7.6\rA\r255\rX\r");  // nearest whole number; no number is 0
  rig.type("X\rX\rX\rX\rN\r\r");
  createPrinterDriver(rig.t.app);
  // 7.6 becomes 8, A becomes 0 and 255 is the highest value taken, giving 08 00 FF. The two
  // refused entries leave no byte behind.
  EXPECT_EQ(rig.t.settings.run.printerCodes.eliteCode, "\x08\x00\xff"s);
  EXPECT_TRUE(rig.t.everShown(25, "A code is a number from 0 to 255....press a key to try again...."));
  EXPECT_EQ(rig.t.terminal.beepCount(), 2);
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(CreatePrinterDriver, CodesWithCarriageReturnOrLineFeedAreNotSavedButStayInForce) {
  // 13 and 10 are CR and LF, which end lines in a driver file, so inside a code they could not be
  // told from a line end.
  for (const char* code : {"13", "10"}) {
    SCOPED_TRACE(code);
    DriverRig rig;
    // The code under test is the second byte of condensed, after 15. The last blank answers the
    // message, and the dialogue ends there without the use-now question.
    rig.type("27\rX\r15\r" + std::string(code) + "\rX\rX\rX\rX\rY\r ");
    createPrinterDriver(rig.t.app);
    EXPECT_TRUE(
        rig.t.everShown(25, "Codes with 13 or 10 cannot be saved; in force for this run....press a key...."));
    EXPECT_TRUE(rig.files().empty());
    EXPECT_EQ(rig.t.settings.run.printerCodes.condensedCode, "\x0f"s + static_cast<char>(std::stoi(code)));
    EXPECT_FALSE(rig.t.everShown(25, "Do you want to use"));
    EXPECT_TRUE(rig.t.terminal.scriptEmpty());
  }
}

TEST(CreatePrinterDriver, AFileErrorAsksTheSaveQuestionAgain) {
  DriverRig rig;
  // The directory nodir does not exist, so the write fails and the blank dismisses the error. The
  // next keys start with Y because the dialogue goes back to the save question, not to the file
  // name.
  rig.type("27\rX\rX\rX\rX\rX\rY\rnodir/FOO\r ");
  rig.type("Y\rFOO\r\r");
  createPrinterDriver(rig.t.app);
  EXPECT_TRUE(rig.t.everShown(25, "ERROR....File error....press a key to try again...."));
  EXPECT_EQ(rig.t.terminal.beepCount(), 1);
  EXPECT_EQ(rig.files(), std::vector<std::string>{"FOO.TFP"});
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

// The last line's code ends where the file does, or at its line end: CR LF,
// LF or a lone CR.
TEST(LoadDriverFile, TheLastLineEndsAtAnyLineEnd) {
  for (const char* end : {"", "\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    DriverRig rig;
    // The third line is empty. The 1 stands in a literal of its own so that the escape before it
    // stays the single byte 1B.
    const std::string path = rig.dir.write("LAST.TFP",
                                           "\x1bM\r\n\x0f\r\n\r\n\x1b"
                                           "1\r\n\x12@"s +
                                               end);
    rig.type("\r");  // OK
    EXPECT_TRUE(loadDriverFile(rig.t.app, path));
    // Whatever the line end, the fifth code must come out as 12 40, with no CR or LF left on it.
    EXPECT_EQ(codes(rig.t.settings), (std::vector<std::string>{"\x1bM", "\x0f", "",
                                                               "\x1b"
                                                               "1",
                                                               "\x12@"}));
    EXPECT_TRUE(rig.t.terminal.scriptEmpty());
  }
}

}  // namespace
}  // namespace tf
