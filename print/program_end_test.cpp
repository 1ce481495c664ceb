#include "print/program_end.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <vector>

#include "core/number_form.h"
#include "platform/cups_raw_sink.h"
#include "platform/testing/recording_cups_job.h"
#include "print/print_job.h"
#include "print/printer_selection.h"
#include "print/printer_types.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::TestApp;

TEST(LaserFont, BytesGoToThePrinterUnchangedWithoutAShellCommand) {
  TestApp t;
  TempDir dir;
  t.startLikeProgram();
  // A directory name a shell would take apart.
  std::filesystem::create_directory(dir.path() / "a b;'$(x)");
  t.settings.saved.dataPath = dir.str() + "/a b;'$(x)/";
  std::string font = "\x1b)s64W";
  for (int b = 0; b < 256; ++b) font += static_cast<char>(b);
  font += std::string(100000, '\x1a') + "\r\n\n\r";
  testing::writeFile(t.settings.saved.dataPath + "TINY3.SFP", font);
  t.printer.setPrinterWidth(200);
  EXPECT_TRUE(laserFontAvailable(t.settings));
  downloadLaserFont(t.app);
  EXPECT_EQ(t.printed.data, font);
  EXPECT_TRUE(t.system.commands.empty());
  EXPECT_EQ(t.terminal.beepCount(), 0);
  EXPECT_TRUE(t.settings.run.laserFontFound);
}

TEST(LaserFont, MissingFontSaysSoAndSendsNothing) {
  TestApp t;
  TempDir dir;
  t.startLikeProgram();
  t.settings.saved.dataPath = dir.str() + "/";
  t.terminal.pressEnter();
  t.settings.run.laserFontFound = true;  // found before, gone since
  EXPECT_FALSE(laserFontAvailable(t.settings));
  downloadLaserFont(t.app);
  EXPECT_EQ(t.text(16, 12, 61), "FONT FILE, TINY3.SFP, NOT FOUND! CHECK YOUR SETUP!");
  EXPECT_EQ(t.terminal.beepCount(), 1);
  EXPECT_TRUE(t.printed.data.empty());
  EXPECT_TRUE(t.terminal.scriptEmpty());
  EXPECT_FALSE(t.settings.run.laserFontFound);
}

TEST(LaserFont, PrinterFailureShowsThePrinterMessage) {
  TestApp t;
  TempDir dir;
  t.startLikeProgram();
  t.settings.saved.dataPath = dir.str() + "/";
  dir.write("TINY3.SFP", "font");
  t.printed.failing = true;
  t.terminal.pressEnter();
  downloadLaserFont(t.app);
  EXPECT_EQ(t.text(16, 12, 65), "TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!");
  EXPECT_EQ(t.terminal.beepCount(), 1);
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

// Runs exitProgram and returns the status it ended with.
int endProgram(TestApp& t, int status = 0) {
  try {
    exitProgram(t.app, status);
  } catch (const ProgramExit& e) {
    return e.status;
  }
  ADD_FAILURE() << "exitProgram returned";
  return -1;
}

TEST(ProgramEnd, LaserResetQuestionAndWhatEachAnswerSends) {
  struct Case {
    const char* name;
    std::string flags;  // "4" laser, "1" type 1
    int16_t autoMode;
    int16_t fontLoaded;
    std::string keys;  // the answer typed to the question, if one is asked
    bool asked;
    std::string sent;
  } cases[] = {
      {"laser, yes", "4", 0, 1, "y", true, "\033E\r\n"},
      {"laser, no", "4", 0, 1, "n", true, ""},
      {"laser, other key", "4", 0, 1, "q", true, ""},
      {"laser, automatic", "4", 1, 1, "", false, "\033E\r\n"},
      {"laser without its codes, stale yes", "4", 0, 0, "", false, ""},
      {"type 1", "1", 0, 1, "", false, ""},
      {"type 1, automatic", "1", 1, 0, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.startLikeProgram();
    t.settings.dialog.answer = "Y";  // left over from the quit question
    t.settings.run.autoMode = c.autoMode;
    t.settings.run.laserFontLoaded = c.fontLoaded;
    if (c.flags == "4") t.settings.run.printerType.laserFlag = "Y";
    if (c.flags == "1") t.settings.run.printerType.type1Flag = "Y";
    t.terminal.answer(c.keys);
    t.terminal.setIdleLimit(5);
    // A question that should not come waits for keys the script lacks and
    // fails the test; one that should come takes its key.
    EXPECT_EQ(endProgram(t, 3), 3);
    if (c.asked) {
      EXPECT_EQ(t.settings.dialog.answer, upperCase(c.keys));
    }
    EXPECT_EQ(t.printed.data, c.sent);
    EXPECT_TRUE(t.terminal.scriptEmpty());
  }
}

TEST(ProgramEnd, QuestionTextsAtRows16And18) {
  TestApp t;
  t.startLikeProgram();
  t.settings.run.printerType.laserFlag = "Y";
  t.settings.run.laserFontLoaded = 1;
  t.terminal.setIdleLimit(5);
  EXPECT_THROW(exitProgram(t.app), platform::ScriptExhausted);
  EXPECT_EQ(t.text(16, 12, 56), "Send Reset to LaserJet (to clear font) (Y/N)?");
  EXPECT_EQ(t.text(18, 12, 43), "Removes TINY3 font from LaserJet");
}

TEST(ProgramEnd, ReturnsToTheStartDirectoryAndRestoresTheScreen) {
  TestApp t;
  TempDir start;
  t.startLikeProgram();
  t.settings.run.startDirectory = start.str();
  t.settings.saved.colors.foreColor = 14;
  t.settings.saved.colors.backColor = 1;
  t.console.locate(3, 3);
  t.console.printText("menu");
  EXPECT_EQ(endProgram(t), 0);
  EXPECT_EQ(t.system.directoryChanges, std::vector<std::string>{start.str()});
  EXPECT_EQ(t.row(3), std::string(80, ' '));
  EXPECT_EQ(t.row(16), std::string(80, ' '));  // the panel is gone too
  EXPECT_EQ(t.console.attribute(), TestApp::colors(14, 1));
}

TEST(ProgramEnd, FailingPrinterAtTheResetStillEnds) {
  TestApp t;
  t.startLikeProgram();
  t.settings.run.printerType.laserFlag = "Y";
  t.settings.run.autoMode = 1;
  t.printed.failing = true;
  EXPECT_EQ(endProgram(t, 1), 1);
  EXPECT_EQ(t.terminal.beepCount(), 0);
  EXPECT_TRUE(t.printed.data.empty());
}

TEST(ProgramEnd, ClosesThePrinterDevice) {
  TestApp t;
  TempDir dir;
  t.startLikeProgram();
  const std::string path = dir.str() + "/out.prn";
  platform::PrinterDevice device = platform::PrinterDevice::forTarget(path, "");
  App app{t.settings, t.console, t.system, device};
  t.settings.run.printerType.laserFlag = "Y";
  t.settings.run.autoMode = 1;
  EXPECT_THROW(exitProgram(app), ProgramExit);
  EXPECT_EQ(testing::readFile(path), "\033E\r\n");
  // Closed: removing the file and writing again creates it anew.
  std::filesystem::remove(path);
  device.printerWrite("x", false);
  EXPECT_EQ(testing::readFile(path), "x");
}

// On a print server's queue the laser's font and reset go inside the print
// job that needs them, never as a job of their own: the font sent at
// start-up waits for the next job, the reset of automatic mode ends its job,
// and a run that prints nothing sends nothing.
TEST(ProgramEnd, OnAPrintServerTheFontAndResetGoWithTheJob) {
  struct Case {
    const char* name;
    int16_t autoMode;
    bool print;
    std::string reset;  // the answer to the reset question, when it is asked
    size_t jobs;
    std::string end;  // how the job's data ends
  } cases[] = {
      {"automatic mode", 1, true, "", 1, "\x0c\r\n\033E\r\n"},
      {"automatic mode, the crunch failed", 1, false, "", 0, ""},
      {"menus, quit at once", 0, false, "y", 0, ""},
      {"menus, one job", 0, true, "y", 1, "line 2\r\n\x0c\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    TempDir dir;
    t.startLikeProgram();
    t.settings.saved.dataPath = dir.str() + "/";
    t.settings.run.tempFilePath = dir.write("TERSEFIL.TMP", "line 1\r\nline 2\r\n");
    dir.write("TINY3.SFP", "FONT");
    selectPrinterType(t.settings.run.printerType, "4");
    setBuiltInCodes(t.settings);
    t.settings.run.autoMode = c.autoMode;
    platform::testing::RecordingServer server;
    platform::PrinterDevice device([&](platform::PrinterWait& wait, std::string& error) {
      return platform::openCupsRawSink(
          server.opener(), [] { return "doc"; }, wait, error);
    });
    App app{t.settings, t.console, t.system, device};
    downloadLaserFont(app);
    if (c.print) {
      if (!c.autoMode) t.terminal.pressEnter();  // Ready to begin printing
      EXPECT_TRUE(printCrunchedFile(app));
    }
    t.terminal.answer(c.reset);
    EXPECT_THROW(exitProgram(app), ProgramExit);
    EXPECT_TRUE(t.terminal.scriptEmpty());
    ASSERT_EQ(server.jobs.size(), c.jobs);
    if (c.jobs == 0) continue;
    const std::string& data = server.jobs[0].data;
    EXPECT_TRUE(server.jobs[0].finished);
    EXPECT_EQ(data.substr(0, 4), "FONT") << "the font opens the job";
    ASSERT_GE(data.size(), c.end.size());
    EXPECT_EQ(data.substr(data.size() - c.end.size()), c.end);
  }
}

}  // namespace
}  // namespace tf
