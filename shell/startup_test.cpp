#include "shell/startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/output_files.h"
#include "platform/printer_device.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TestApp;

TEST(ReadEnvironment, SetsSavedValuesAndTheDataPath) {
  struct Case {
    std::map<std::string, std::string> env;
    int16_t wrap, lines;
    const char* dataPath;
  } cases[] = {
      {{}, 0, 0, ""},
      {{{"TFLINE", "60"}}, 60, 0, ""},
      {{{"TFLINE", "  65.5"}}, 66, 0, ""},
      {{{"TFLINE", "64.5"}}, 64, 0, ""},
      {{{"TFLINE", "abc"}}, 0, 0, ""},
      {{{"TFLINE", "300"}}, 0, 0, ""},       // beyond what the crunch takes: automatic
      {{{"TFLINE", "99999999"}}, 0, 0, ""},  // beyond 16 bits: skipped
      {{{"tfline", "60"}}, 0, 0, ""},        // names are case-sensitive
      {{{"TFLENGTH", "60"}}, 0, 60, ""},
      {{{"TFLENGTH", "1"}}, 0, 0, ""},
      {{{"TERSEFIL", "/opt/tf"}}, 0, 0, "/opt/tf/"},
      {{{"TERSEFIL", "/opt/tf/"}}, 0, 0, "/opt/tf/"},
      {{{"TERSEFIL", "/"}}, 0, 0, "/"},
      {{{"TERSEFIL", ""}}, 0, 0, ""},
  };
  for (const auto& c : cases) {
    TestApp t;
    t.system.env = c.env;
    t.settings.saved.dataPath = "stale/";
    readEnvironment(t.app);
    std::string label = c.env.empty() ? "none" : c.env.begin()->first + "=" + c.env.begin()->second;
    EXPECT_EQ(t.settings.saved.savedWrapPoint, c.wrap) << label;
    EXPECT_EQ(t.settings.saved.savedLinesPerPage, c.lines) << label;
    EXPECT_EQ(t.settings.saved.dataPath, c.dataPath) << label;
  }
}

// The paper: batch mode's --paper, else TFPAPER, else the system's, else
// Letter; a TFPAPER that names no paper is said once, with OK, and Letter
// it is.
TEST(ReadPaper, GivenThenTfpaperThenTheSystemsThenLetter) {
  const platform::SystemPaper a4{"a4", 595.276, 841.89};
  struct Case {
    const char* name;
    std::optional<Paper> given;
    std::optional<std::string> tfpaper;
    std::optional<platform::SystemPaper> system;
    Paper paper;
    bool told;
  };
  const Case cases[] = {
      {"nothing", std::nullopt, std::nullopt, std::nullopt, Paper::letter, false},
      {"the system's", std::nullopt, std::nullopt, a4, Paper::a4, false},
      {"the system's Legal", std::nullopt, std::nullopt, platform::SystemPaper{"legal", 612, 1008},
       Paper::legal, false},
      {"TFPAPER over the system's", std::nullopt, "Legal", a4, Paper::legal, false},
      {"a TFPAPER that names no paper", std::nullopt, "a5", a4, Paper::letter, true},
      {"--paper over both", Paper::letter, "legal", a4, Paper::letter, false},
      {"--paper and a TFPAPER that names no paper", Paper::a4, "a5", std::nullopt, Paper::a4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    t.startLikeProgram();
    if (c.tfpaper) t.system.env["TFPAPER"] = *c.tfpaper;
    t.system.paper = c.system;
    if (c.told) t.terminal.typeText("\r");
    readPaper(t.app, c.given);
    EXPECT_EQ(t.settings.run.paper, c.paper);
    EXPECT_EQ(t.terminal.beepCount(), c.told ? 1 : 0);
    EXPECT_TRUE(t.terminal.scriptEmpty());
    if (c.told) {
      EXPECT_EQ(t.text(16, 12, 21), "TFPAPER=a5");
      EXPECT_EQ(t.text(17, 12, 47), "is not a paper: A4, Letter or Legal.");
      EXPECT_EQ(t.text(18, 12, 30), "Printing on Letter.");
    }
  }
}

TEST(StartUp, AnOldSystemVersionShowsOnlyTheVersionMessage) {
  TestApp t;
  t.system.dosVersion = 2;
  try {
    startProgram(t.app, "");
    FAIL() << "start-up went on";
  } catch (const ProgramExit& e) {
    EXPECT_NE(e.status, 0);
  }
  EXPECT_EQ(t.text(1, 1, 36), "Version 3.0 of DOS or later required");
  EXPECT_EQ(t.terminal.beepCount(), 1);
  EXPECT_TRUE(t.system.commands.empty());
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

// Runs the test in a directory of its own, as a user runs the program in the
// directory of their documents.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

int runToEnd(TestApp& t, const std::string& tail) {
  try {
    startProgram(t.app, tail);
  } catch (const ProgramExit& e) {
    return e.status;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}

TEST(ReadEnvironment, TheDataDirectoryIsTheProgramsOwnUnlessTheStartDirectoryHoldsASetup) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* startFile;  // in the start directory, or nullptr
    const char* dataPath;   // "" is the start directory
    const char* own;
    const char* none;
  } cases[] = {
      {{{"HOME", "/home/u"}}, nullptr, "/home/u/.config/tersefile/", "/home/u/.config/tersefile/", ""},
      {{{"HOME", "/home/u/"}}, nullptr, "/home/u/.config/tersefile/", "/home/u/.config/tersefile/", ""},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}, nullptr, "/cfg/tersefile/", "/cfg/tersefile/", ""},
      // A relative base directory is passed over.
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}},
       nullptr,
       "/home/u/.config/tersefile/",
       "/home/u/.config/tersefile/",
       ""},
      {{}, nullptr, "", "", "HOME is not set"},
      {{{"HOME", ""}}, nullptr, "", "", "HOME is not set"},
      // A setup made in the start directory keeps working there.
      {{{"HOME", "/home/u"}}, "PRINTER.DAT", "", "", ""},
      {{{"HOME", "/home/u"}}, "TERSEFIL.CFG", "", "", ""},
      {{{"HOME", "/home/u"}}, "MCOLOR.DAT", "/home/u/.config/tersefile/", "/home/u/.config/tersefile/", ""},
      {{{"HOME", "/home/u"}}, "printer.dat", "/home/u/.config/tersefile/", "/home/u/.config/tersefile/", ""},
      // TERSEFIL wins over both.
      {{{"HOME", "/home/u"}, {"TERSEFIL", "/opt/tf"}}, "PRINTER.DAT", "/opt/tf/", "", ""},
      {{{"TERSEFIL", "/opt/tf"}}, nullptr, "/opt/tf/", "", ""},
  };
  for (const auto& c : cases) {
    TempDir start;
    InDirectory here(start.path());
    if (c.startFile) start.write(c.startFile, "1\r\n");
    TestApp t;
    t.system.env = c.env;
    readEnvironment(t.app);
    std::string label = c.startFile ? c.startFile : "-";
    for (const auto& [name, value] : c.env) label += " " + name + "=" + value;
    EXPECT_EQ(t.settings.saved.dataPath, c.dataPath) << label;
    EXPECT_EQ(t.settings.run.ownDataDirectory, c.own) << label;
    EXPECT_EQ(t.settings.run.noDataDirectory, c.none) << label;
  }
}

struct AutomaticModeTest : ::testing::Test {
  AutomaticModeTest() : here(dir.path()) {
    dir.write("PRINTER.DAT", "1\r\n");
    dir.write("memo.txt", "First line.\r\n\r\n\r\nSecond paragraph.\r\n");
    t.system.env["TERSEFIL"] = dir.str();
  }
  TempDir dir;
  InDirectory here;
  TestApp t;
};

TEST_F(AutomaticModeTest, CrunchesPrintsAndEndsWithStatusZero) {
  t.terminal.typeText("\r");  // the printer reminder
  EXPECT_EQ(runToEnd(t, "   memo.txt"), 0);
  std::string crunched = dir.read("tersefil.tmp");
  EXPECT_EQ(crunched.substr(0, 40), " Tersefile Page 1  -- MEMO.TXT" + std::string(10, ' '));
  EXPECT_NE(crunched.find("First line."), std::string::npos);
  EXPECT_EQ(t.settings.run.crunchStats.blanksRemoved, 1);
  // The set-up strings of the one block, then those of the print job, then
  // the 53 lines of the block.
  std::string setup = std::string("\x1bM") + "\x0f" + "\x1bS0" + "\0331";
  std::string expectedStart = setup + setup + " Tersefile Page 1  -- MEMO.TXT";
  EXPECT_EQ(t.printed.data.substr(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(t.printed.data.size(), setup.size() * 2 + crunched.size());
  EXPECT_TRUE(t.terminal.scriptEmpty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "TERSEFIL.TMP")) << "automatic mode uses tersefil.tmp";
}

// On the system's A4 a block has the A4 lines (52 and 4), and the print
// job sets the A4 form after its set-up strings.
TEST_F(AutomaticModeTest, TheSystemsPaperShapesTheCrunchAndThePrintJob) {
  t.system.paper = platform::SystemPaper{"a4", 595.276, 841.89};
  t.terminal.typeText("\r");  // the printer reminder
  EXPECT_EQ(runToEnd(t, "memo.txt"), 0);
  const std::string crunched = dir.read("tersefil.tmp");
  size_t lines = 0;
  for (size_t at = crunched.find("\r\n"); at != std::string::npos; at = crunched.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 52u + 4);
  const std::string setup = std::string("\x1bM") + "\x0f" + "\x1bS0" + "\0331";
  EXPECT_EQ(t.printed.data, setup + setup + "\033C\x78" + crunched);
}

TEST_F(AutomaticModeTest, AFailedCrunchNeverPrintsAnOlderCrunchedFile) {
  dir.write("tersefil.tmp", "an earlier crunch\r\n");
  t.terminal.typeText("\r\r");  // the reminder, then the error panel
  EXPECT_EQ(runToEnd(t, "missing.txt"), 1);
  EXPECT_TRUE(t.everShown(16, "Error in automatic execution!"));
  EXPECT_TRUE(t.everShown(17, "Probable cause is invalid file specification."));
  EXPECT_EQ(t.printed.data, "");
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

// The error names the file that stopped the crunch and why, on the status
// row.
TEST_F(AutomaticModeTest, AFailedCrunchSaysWhichFileAndWhy) {
  struct Case {
    const char* name;
    std::string document;
    std::function<void()> plant;
    std::string reason;
  } cases[] = {
      {"a missing document", "missing.txt", [] {}, "cannot open missing.txt: No such file or directory"},
      {"a link at the crunched file's name", "memo.txt",
       [this] { std::filesystem::create_symlink(dir.path() / "memo.txt", dir.path() / "tersefil.tmp"); },
       "the crunched file tersefil.tmp is a symbolic link; nothing is written through it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp run;
    run.system.env["TERSEFIL"] = dir.str();
    c.plant();
    run.terminal.typeText("\r\r");  // the reminder, then the error panel
    EXPECT_EQ(runToEnd(run, c.document), 1);
    EXPECT_TRUE(run.everShown(16, "Error in automatic execution!"));
    EXPECT_TRUE(run.everShown(25, c.reason.substr(0, 79)));  // as much as the row holds
    EXPECT_EQ(run.printed.data, "");
    EXPECT_TRUE(run.terminal.scriptEmpty());
    std::filesystem::remove(dir.path() / "tersefil.tmp");
  }
  EXPECT_EQ(dir.read("memo.txt"), "First line.\r\n\r\n\r\nSecond paragraph.\r\n");
}

TEST_F(AutomaticModeTest, APrinterFailureEndsWithANonZeroStatus) {
  t.printed.failing = true;
  // The reminder; one printer message while crunching, with the printer's
  // reason, which the job's four set-up strings failing the same way do not
  // tell again; then the job's own file error.
  t.terminal.typeText(
      "\r"
      "\r"
      "\r");
  EXPECT_EQ(runToEnd(t, "memo.txt"), 1);
  EXPECT_TRUE(t.terminal.scriptEmpty());
  EXPECT_EQ(t.terminal.beepCount(), 2);
  EXPECT_TRUE(t.everShown(25, "printer is off"));
}

// F10 at the crunch's wait for a printer that takes nothing ends the wait
// at once and the run's printing with it: no print job and its wait after
// the crunch's, no message, exit status 1.
TEST_F(AutomaticModeTest, F10AtTheCrunchsWaitForThePrinterEndsTheRun) {
  struct Stuck : platform::PrinterSink {
    bool write(std::string_view, platform::PrinterWait& wait, std::string&) override {
      for (;;) wait.waiting();
    }
  };
  platform::PrinterDevice stuck(
      [](platform::PrinterWait&, std::string&) { return std::make_unique<Stuck>(); });
  App app{t.settings, t.console, t.system, stuck};
  t.terminal.typeText("\r");  // the printer reminder
  t.terminal.pause(1);
  t.terminal.pressExtended(68);
  int status = -1;
  try {
    startProgram(app, "memo.txt");
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_LT(t.clock.now(), 5) << "the wait ended at F10";
  EXPECT_TRUE(t.everShown(18, "Waiting for the printer... [F10] stops waiting."));
  EXPECT_FALSE(t.everShown(16, "Printing line"));
  EXPECT_EQ(t.terminal.beepCount(), 0);
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

// A second program in the directory, while the first is crunching or
// printing: it says so and ends with status 1, before anything reaches the
// printer (not even a laser printer's font), and leaves the first's crunched
// file alone.
TEST_F(AutomaticModeTest, TheCrunchedFileOfAnotherProgramIsNeitherCrunchedIntoNorPrinted) {
  dir.write("PRINTER.DAT", "4\r\n");
  dir.write("TINY3.SFP", "a soft font");
  dir.write("tersefil.tmp", "the other program's crunch\r\n");
  platform::FileLock other((dir.path() / "tersefil.tmp").string());
  ASSERT_EQ(other.state(), platform::FileLock::State::held);
  t.terminal.typeText("\r\r");  // the reminder, then the message
  EXPECT_EQ(runToEnd(t, "memo.txt"), 1);
  EXPECT_TRUE(t.everShown(16, "another Tersefile is printing from tersefil.tmp here"));
  EXPECT_EQ(t.terminal.beepCount(), 1);
  EXPECT_EQ(t.printed.data, "");
  EXPECT_EQ(dir.read("tersefil.tmp"), "the other program's crunch\r\n");
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

TEST_F(AutomaticModeTest, WithoutADefaultPrinterTheSelectionScreenComesFirst) {
  std::filesystem::remove(dir.path() / "PRINTER.DAT");
  // The reminder, the missing-file message, then type 1 made the default.
  t.terminal.answerLines(
      "\r"
      "\r"
      "1\r"
      "y\r");
  EXPECT_EQ(runToEnd(t, "memo.txt"), 0);
  EXPECT_EQ(dir.read("PRINTER.DAT"), "1\r\n");
}

TEST_F(AutomaticModeTest, DataPathComesFromTheStartDirectoryWhenNothingElseSetsIt) {
  t.system.env.clear();
  t.terminal.typeText("\r");
  EXPECT_EQ(runToEnd(t, "memo.txt"), 0);
  EXPECT_EQ(t.settings.saved.dataPath, std::filesystem::current_path().string() + "/");
  EXPECT_EQ(t.settings.run.startDirectory, std::filesystem::current_path().string());
}

}  // namespace
}  // namespace tf
