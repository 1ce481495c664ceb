/*
 * Runs whole crunches through crunchDocument, on real files in a temporary directory and with a
 * test terminal and clock. Each test sets up a document and settings, types ahead the keys a
 * dialog will wait for, crunches, and then looks at the screen, the counters and the crunched
 * file. Automatic mode leaves out the report and the error message, so those tests need no keys
 * and can read the counters afterwards. The failure tests check that the caller gets false and
 * what is left on the disk.
 */
#include "crunch/crunch_document.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TestApp;

// A crunch from the menus: printer type 1, two columns, wrap point 64, 49
// lines per mini-page.
struct Crunching {
  // The layout is set by hand here, since no menu runs to work it out before the crunch.
  Crunching() {
    t.startLikeProgram();
    t.settings.run.printerType.printerSelection = "1";
    t.settings.run.printerType.type1Flag = "Y";
    t.settings.saved.columnsFlag = "2-COL]";
    t.settings.saved.graphicsFlag = "ON]";
    t.settings.saved.leftMarginFlag = "OFF]";
    t.settings.run.wrapPoint = 64;
    t.settings.run.linesPerPage = 49;
    t.settings.run.tempFilePath = dir.str() + "/TERSEFIL.TMP";
  }
  // Writes the bytes as the input document and names it in the settings; a test that wants a path
  // of its own sets inputFileName instead.
  std::string document(const std::string& bytes) {
    t.settings.run.inputFileName = dir.write("memo.txt", bytes);
    return t.settings.run.inputFileName;
  }
  std::string crunched() { return dir.read("TERSEFIL.TMP"); }
  // The crunch with a step before every block that counts the blocks.
  bool crunch() {
    // The lambda becomes a BlockStep with only beforeEachBlock set, so nothing runs after the last
    // block.
    return crunchDocument(t.app, [this](App&) { ++blockSteps; });
  }
  int blockSteps = 0;
  TempDir dir;
  TestApp t;
};

// The setup is a struct of its own, so that tests with a table of cases can also make a fresh one
// for each case.
struct CrunchDocumentTest : ::testing::Test, Crunching {};

TEST_F(CrunchDocumentTest, ShowsProgressThenTheReport) {
  document("one\ntwo\n");
  t.terminal.typeText("\r");  // the report's OK
  EXPECT_TRUE(crunch());
  EXPECT_NE(t.row(12).find("Original file lines:"), std::string::npos);
  // Two lines count as 3, because the read attempt that meets the end of the document is counted
  // too.
  EXPECT_EQ(t.text(12, 43, 45), " 3 ");
  EXPECT_TRUE(t.terminal.scriptEmpty());
  EXPECT_EQ(t.settings.run.crunchStats.linesRead, 0) << "the report clears the counters";
}

TEST_F(CrunchDocumentTest, TheProgressLineCountsReadAttemptsInThePanel) {
  document("one\ntwo\n");
  // Outside automatic mode the report would wait for a key and clear the counters checked below.
  t.settings.run.autoMode = 1;
  EXPECT_TRUE(crunch());
  // The panel then says the crunch is done; the last progress text is gone
  // with it, so look at what the crunch left in the file and the counters.
  EXPECT_EQ(t.text(16, 12, 35), "Crunching completed.....");
  EXPECT_EQ(t.settings.run.crunchStats.linesRead, 3);
  EXPECT_EQ(t.settings.run.crunchStats.leftPageNumber, 1);
}

TEST_F(CrunchDocumentTest, TheProgressLineIsUpToDateWhenTheScreenIsShown) {
  std::string lines;
  for (int i = 0; i < 500; ++i) lines += "line\n";
  document(lines);
  t.settings.run.autoMode = 1;
  t.clock.sleep(1);  // the next due flush comes during the crunch
  ASSERT_TRUE(crunch());
  bool seen = false;
  for (const auto& frame : t.terminal.history()) {
    std::string row16;
    // Row 16, counted from 1, starts at cell 15 * 80 of a frame, and column c is c - 1 further on.
    for (int c = 12; c <= 50; ++c) row16 += static_cast<char>(frame[15 * 80 + c - 1].ch);
    if (row16.rfind("Crunching line ", 0) != 0) continue;
    seen = true;
    // " <digits>  of document." follows, never half a line.
    size_t end = row16.find("  of document.");
    ASSERT_NE(end, std::string::npos) << row16;
    EXPECT_GT(std::stoll(row16.substr(15, end - 15)), 0) << row16;
  }
  EXPECT_TRUE(seen);
}

TEST_F(CrunchDocumentTest, RunsTheCallersStepBeforeEveryBlock) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\n";  // 96 lines a block: three blocks
  document(lines);
  t.settings.run.autoMode = 1;
  ASSERT_TRUE(crunch());
  // 200 lines fill two blocks of 96 and leave 8 for a third, and the step runs for that part block
  // too.
  EXPECT_EQ(blockSteps, 3);
}

TEST_F(CrunchDocumentTest, DocumentsThatCannotBeReadGiveTheFileErrorAndLeaveTheOldCrunch) {
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {{"missing", "/nonexistent/doc.txt"}, {"directory", "/"}};
  for (const auto& c : cases) {
    // A fresh setup for each case, so that the beep count starts from zero and the screen holds
    // nothing of the case before.
    Crunching f;
    f.dir.write("TERSEFIL.TMP", "earlier crunch");
    f.t.settings.run.inputFileName = c.path;
    f.t.terminal.typeText("\r");
    EXPECT_FALSE(f.crunch()) << c.name;
    EXPECT_EQ(f.t.text(16, 12, 52), "FILE SPECIFICATION ERROR....TRY AGAIN....") << c.name;
    EXPECT_EQ(f.t.terminal.beepCount(), 1) << c.name;
    if (std::string(c.name) == "missing") {
      EXPECT_EQ(f.crunched(), "earlier crunch");
    }
  }
}

TEST_F(CrunchDocumentTest, InAutomaticModeAFileErrorSaysNothing) {
  t.settings.run.autoMode = 1;
  t.settings.run.inputFileName = "/nonexistent/doc.txt";
  EXPECT_FALSE(crunch());
  // No key is typed ahead either: the message that would wait for one is not shown.
  EXPECT_EQ(t.terminal.beepCount(), 0);
}

TEST_F(CrunchDocumentTest, ACrunchedFileThatCannotBeWrittenIsAFileError) {
  document("one\n");
  // /dev/full can be opened, but every write to it fails as on a full disk, so the error comes
  // from writing and not from opening.
  t.settings.run.tempFilePath = "/dev/full";
  t.terminal.typeText("\r");
  EXPECT_FALSE(crunch());
  EXPECT_EQ(t.text(16, 12, 52), "FILE SPECIFICATION ERROR....TRY AGAIN....");
}

TEST_F(CrunchDocumentTest, TheSettingsKeepWhatACrunchStoppedByAFileErrorDid) {
  // On the laser printer the first text turns graphics off; the flag stays
  // off and the counters stay, though the crunched file could not be written.
  t.settings.run.printerType = PrinterType{};
  t.settings.run.printerType.printerSelection = "4";
  t.settings.run.printerType.laserFlag = "Y";
  // Starting from 0 shows that the 55 expected at the end was set by the crunch that failed.
  t.settings.run.linesPerPage = 0;
  t.settings.run.autoMode = 1;
  document("caf\x82\nmore\n");
  t.settings.run.tempFilePath = "/dev/full";
  EXPECT_FALSE(crunch());
  EXPECT_EQ(t.settings.saved.graphicsFlag, "OFF]");
  EXPECT_EQ(t.settings.run.crunchStats.linesRead, 3);
  EXPECT_EQ(t.settings.run.crunchStats.leftPageNumber, 1);
  EXPECT_EQ(t.settings.run.linesPerPage, 55);
}

TEST_F(CrunchDocumentTest, ACrunchThatFillsTheDiskLeavesNoPartialCrunchedFile) {
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "a line of the document, long enough\n";
  // About 3.6 MB, written before the fork, so the size limit set in the child does not touch the
  // document.
  document(lines);
  t.settings.run.autoMode = 1;
  const std::string crunchedPath = t.settings.run.tempFilePath;
  // The disk is full after 64 KiB: a file size limit in a child process.
  pid_t child = fork();
  if (child == 0) {
    // Going over the limit raises SIGXFSZ, which would end the child; ignored, it makes the write
    // fail with an error that the crunch can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit runs no destructors, so the child does not clear away the temporary directory the
    // parent still looks into, nor does it go on with the other tests. Status 0 means that the
    // crunch failed, as it should.
    _exit(crunch() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal would never have reached the clean-up under test.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the crunch failed";
  EXPECT_FALSE(std::filesystem::exists(crunchedPath));
}

TEST_F(CrunchDocumentTest, ALinkPlantedAtTheCrunchedFilesNameIsNotFollowed) {
  document("one\n");
  const std::string victim = dir.write("victim", "precious");
  std::filesystem::create_symlink(victim, t.settings.run.tempFilePath);
  t.terminal.typeText("\r");
  EXPECT_FALSE(crunch());
  EXPECT_EQ(t.text(16, 12, 52), "FILE SPECIFICATION ERROR....TRY AGAIN....");
  // The crunch must fail rather than write through the link, so the file it points to keeps its
  // bytes.
  EXPECT_EQ(dir.read("victim"), "precious");
}

TEST_F(CrunchDocumentTest, NoDocumentNoCrunch) {
  t.settings.run.inputFileName.clear();
  EXPECT_FALSE(crunch());
  // An empty name returns before the crunched file is opened, so none is made.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "TERSEFIL.TMP"));
}

TEST_F(CrunchDocumentTest, BinaryAndEmptyDocumentsCrunchWithoutHanging) {
  struct Case {
    const char* name;
    // The NUL sample is built with its length, 6, since a plain literal would end at the first
    // NUL. The long one gives 10000 / 64, rounded up to 157 pieces, which is more than one block
    // of 96 and less than two.
    std::string bytes;
    int64_t blocks;
  } cases[] = {
      {"empty", "", 1},
      {"NUL bytes", std::string("a\0b\0c\n", 6), 1},
      {"no line end at all", std::string(10000, 'x'), 2},  // 157 pieces of 64
  };
  for (const auto& c : cases) {
    Crunching f;
    f.document(c.bytes);
    f.t.settings.run.autoMode = 1;
    EXPECT_TRUE(f.crunch()) << c.name;
    // Each block takes two page numbers, left and right, so half the last right one is the number
    // of blocks. Even an empty document gives one.
    EXPECT_EQ(f.t.settings.run.crunchStats.rightPageNumber / 2, c.blocks) << c.name;
  }
}

}  // namespace
}  // namespace tf
