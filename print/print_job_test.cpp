#include "print/print_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "print/bitmap_fonts.h"
#include "print/laser_fonts.h"
#include "print/printer_selection.h"
#include "print/printer_types.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::TestApp;

// Set-up strings as each type sends them: elite, condensed, superscript,
// spacing, with no line end.
const std::string kType1Setup = "\x1bM"s + "\x0f" + "\x1bS0" + "\0331";
const std::string kType2Setup = "\x1b\x05\x00"s + "\x0f" + "\0331" + "\x1bS\x01";
const std::string kType3Setup = "\x1bM\x00"s + "\x0f" + "\x1b+#" + "\x1bS\x01";
const std::string kLaserSetup = "\x1b(1333X"s + "\x1b&l12D";
const std::string kFormFeed = "\x0c\r\n";

constexpr int kLinesPerPage = 3;  // blocks of 7 lines, sheets of 14

std::string lineText(int n) { return "line " + std::to_string(n); }

// The printed form of crunched lines from..to: each ended by CR LF.
std::string printedLines(int from, int to) {
  std::string out;
  for (int n = from; n <= to; ++n) out += lineText(n) + "\r\n";
  return out;
}

// A printer whose sink the test controls: it can take only so many bytes
// and fail after them, take virtual time per write like a real printer, and
// keeps every byte.
struct PrintRig {
  struct Sink : platform::PrinterSink {
    explicit Sink(PrintRig& r) : rig(r) {}
    bool write(std::string_view bytes, platform::PrinterWait& wait, std::string& error) override {
      ++rig.writes;
      if (rig.t.clock.now() < rig.stuckUntil) {
        while (rig.t.clock.now() < rig.stuckUntil) wait.waiting();
        wait.waitOver();
      }
      if (rig.out.size() + bytes.size() > rig.failAfterBytes) {
        rig.out.append(bytes.substr(0, rig.failAfterBytes - std::min(rig.failAfterBytes, rig.out.size())));
        error = "the printer is off";
        return false;
      }
      rig.t.clock.sleep(rig.secondsPerWrite);
      rig.out.append(bytes);
      return true;
    }
    PrintRig& rig;
  };

  explicit PrintRig(const std::string& type, int crunchedLines = -1) {
    t.startLikeProgram();
    t.settings.saved.dataPath = dir.str() + "/";
    t.settings.run.tempFilePath = dir.str() + "/TERSEFIL.TMP";
    t.settings.run.linesPerPage = kLinesPerPage;
    selectPrinterType(t.settings.run.printerType, type);
    setBuiltInCodes(t.settings);
    if (crunchedLines >= 0) {
      std::string file;
      for (int n = 1; n <= crunchedLines; ++n) file += lineText(n) + "\r\n";
      dir.write("TERSEFIL.TMP", file);
    }
  }

  TestApp t;
  TempDir dir;
  std::string out;
  int writes = 0;
  size_t failAfterBytes = std::string::npos;  // the printer takes this many bytes, then fails
  double secondsPerWrite = 0;
  double stuckUntil = 0;  // the printer takes nothing until this time
  platform::PrinterDevice device{
      [this](platform::PrinterWait&, std::string&) { return std::make_unique<Sink>(*this); }};
  App app{t.settings, t.console, t.system, device};
};

TEST(PrintJob, ByteStreamPerPrinterTypeAndSheetCount) {
  const int block = kLinesPerPage + 4;
  struct Case {
    std::string type;
    std::string setup;
    int width;
  };
  const Case types[] = {{"1", kType1Setup, 160},
                        {"2", kType2Setup, 138},
                        {"3", kType3Setup, 138},
                        {"4", kLaserSetup, 200},
                        {"5", "", 160}};
  for (const Case& c : types) {
    const bool laser = c.type == "4";
    const std::string start = c.setup + (laser ? "\x1b&a0R" : "");
    const std::string end = laser ? kFormFeed : "";
    const std::string expected[] = {
        start + printedLines(1, block) + end,
        start + printedLines(1, 2 * block) + end,
        start + printedLines(1, 2 * block) + kFormFeed + printedLines(2 * block + 1, 3 * block) + end,
    };
    for (int blocks = 1; blocks <= 3; ++blocks) {
      SCOPED_TRACE("type " + c.type + ", blocks " + std::to_string(blocks));
      PrintRig rig(c.type, blocks * block);
      rig.t.settings.run.autoMode = 1;  // no ready message
      EXPECT_TRUE(printCrunchedFile(rig.app));
      EXPECT_EQ(rig.out, expected[blocks - 1]);
      EXPECT_EQ(rig.device.printerWidth(), c.width);
      EXPECT_TRUE(rig.t.terminal.scriptEmpty());
    }
  }
}

// The paper's command follows the set-up strings: the laser's page size,
// the dot-matrix form length (A4 as 120 lines of 7/72 inch, Legal as 14
// inches).  Letter, where printers start, and type 5, whose language is its
// driver's, get none; nor does the crunch's set-up before each block.
TEST(PrintJob, ThePaperIsToldAfterTheSetUpStrings) {
  const std::string a4Form = "\033C\x78", legalForm = "\033C\x00\x0e"s;
  struct Case {
    std::string type;
    Paper paper;
    std::string setup;
    std::string paperCode;
  };
  const Case cases[] = {
      {"1", Paper::letter, kType1Setup, ""},
      {"1", Paper::a4, kType1Setup, a4Form},
      {"1", Paper::legal, kType1Setup, legalForm},
      {"2", Paper::a4, kType2Setup, a4Form},
      {"2", Paper::legal, kType2Setup, legalForm},
      {"3", Paper::a4, kType3Setup, a4Form},
      {"3", Paper::legal, kType3Setup, legalForm},
      {"4", Paper::letter, kLaserSetup, ""},
      {"4", Paper::a4, kLaserSetup, "\x1b&l26A"},
      {"4", Paper::legal, kLaserSetup, "\x1b&l3A"},
      {"5", Paper::a4, "", ""},
      {"5", Paper::legal, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + c.type + " on " + paperName(c.paper));
    const bool laser = c.type == "4";
    PrintRig rig(c.type, 2);
    rig.t.settings.run.autoMode = 1;
    rig.t.settings.run.paper = c.paper;
    EXPECT_TRUE(printCrunchedFile(rig.app));
    EXPECT_EQ(rig.out, c.setup + c.paperCode + (laser ? "\x1b&a0R" : "") + printedLines(1, 2) +
                           (laser ? kFormFeed : ""));

    rig.out.clear();
    CrunchPrinterSetup crunch = printerSetupForCrunch();
    crunch.beforeEachBlock(rig.app);
    crunch.afterLastBlock(rig.app);
    EXPECT_EQ(rig.out, c.setup);
  }
}

TEST(PrintJob, SheetSizeIsTakenWhenPrintingStartsAndLastLineNeedsNoLineEnd) {
  PrintRig rig("1");
  rig.t.settings.run.linesPerPage = 1;  // sheets of 10 lines
  rig.dir.write("TERSEFIL.TMP", "a\r\nb\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk");
  rig.t.settings.run.autoMode = 1;
  EXPECT_TRUE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.out,
            kType1Setup + "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\n" + kFormFeed + "k\r\n");
}

// Lines that end in CR LF and fit the printer go out as the file has them,
// gathered; every other line goes through the printer's cutting.  The stream
// is the same as line by line, over many batches, and no write of the
// printer after the set-up strings ends inside a line.
TEST(PrintJob, AnyCrunchedFileGivesTheStreamOfItsLinesOneByOne) {
  const size_t width = 160;
  const std::string odd[] = {"",
                             "lf only",
                             "a\rb",
                             "ends in two CRs\r",
                             std::string(width, 'w'),
                             std::string(width + 1, 'x'),
                             std::string(500, 'y'),
                             "\r"};
  std::string file;
  std::vector<std::string> lines;
  for (int n = 0; n < 40000; ++n) {
    std::string line =
        n % 97 == 0 ? odd[(n / 97) % 8] : lineText(n) + std::string(static_cast<size_t>(n % 70), '.');
    lines.push_back(line);
    file += line + (n % 97 == 0 && (n / 97) % 8 == 1 ? "\n" : "\r\n");
  }
  file += "last, no line end";
  lines.push_back("last, no line end");
  std::string expected = kType1Setup;
  for (size_t n = 0; n < lines.size(); ++n) {
    if (n > 0 && n % 14 == 0) expected += kFormFeed;
    std::string_view rest = lines[n];
    for (; rest.size() > width; rest.remove_prefix(width))
      expected += std::string(rest.substr(0, width)) + "\r\n";
    expected += std::string(rest) + "\r\n";
  }

  PrintRig rig("1");
  rig.dir.write("TERSEFIL.TMP", file);
  rig.t.settings.run.autoMode = 1;
  struct Ends : platform::PrinterSink {
    explicit Ends(PrintRig& r) : rig(r) {}
    bool write(std::string_view bytes, platform::PrinterWait&, std::string&) override {
      rig.out.append(bytes);
      ends.push_back(rig.out.size());
      return true;
    }
    PrintRig& rig;
    std::vector<size_t> ends;
  };
  Ends* sink = nullptr;
  platform::PrinterDevice device{[&](platform::PrinterWait&, std::string&) {
    auto made = std::make_unique<Ends>(rig);
    sink = made.get();
    return made;
  }};
  App app{rig.t.settings, rig.t.console, rig.t.system, device};
  EXPECT_TRUE(printCrunchedFile(app));
  ASSERT_EQ(rig.out.size(), expected.size());
  EXPECT_TRUE(rig.out == expected);
  ASSERT_NE(sink, nullptr);
  EXPECT_GT(sink->ends.size(), 4u);
  for (const size_t end : sink->ends) {
    if (end > kType1Setup.size()) {
      EXPECT_EQ(rig.out.compare(end - 2, 2, "\r\n"), 0) << end;
    }
  }
}

TEST(PrintJob, InteractiveJobShowsReadyMessageThenCountsLines) {
  PrintRig rig("1", 7);
  rig.t.terminal.pressEnter();
  EXPECT_TRUE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.out, kType1Setup + printedLines(1, 7));
  EXPECT_EQ(rig.t.text(16, 12, 31), "Printing line 7 of 7");
  EXPECT_EQ(rig.t.text(17, 12, 34), "Press [F10] to abort...");
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(PrintJob, ReadyMessageWaitsForOk) {
  PrintRig rig("1", 7);
  rig.t.terminal.setIdleLimit(5);
  EXPECT_THROW(printCrunchedFile(rig.app), platform::ScriptExhausted);
  EXPECT_EQ(rig.t.text(16, 12, 37), "Ready to begin printing...");
  EXPECT_EQ(rig.t.text(17, 12, 32), "Check your printer...");
  EXPECT_EQ(rig.out, kType1Setup);
}

TEST(PrintJob, NoCrunchedFileGivesTheFileErrorMessage) {
  PrintRig rig("1");
  rig.t.terminal.pressEnter();
  EXPECT_FALSE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.t.text(16, 12, 24), "FILE ERROR...");
  EXPECT_EQ(rig.t.text(17, 12, 61), "Make sure you have crunched a file before printing");
  EXPECT_EQ(rig.t.text(18, 12, 34), "Check your printer too.");
  EXPECT_EQ(rig.t.terminal.beepCount(), 1);
  EXPECT_EQ(rig.out, kType1Setup);  // the set-up strings go out before the file is opened
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(PrintJob, CrunchedPathThatIsADirectoryIsAFileError) {
  PrintRig rig("1");
  rig.t.settings.run.tempFilePath = rig.dir.str();
  rig.t.settings.run.autoMode = 1;
  rig.t.terminal.pressEnter();
  EXPECT_FALSE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.t.text(16, 12, 24), "FILE ERROR...");
}

TEST(PrintJob, F10AtTheReadyMessageSendsOneFormFeed) {
  PrintRig rig("4", 21);
  rig.t.terminal.pause(0.05);  // while the OK button waits
  rig.t.terminal.pressExtended(68);
  EXPECT_FALSE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.out, kLaserSetup + kFormFeed);
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
  EXPECT_FALSE(rig.t.console.takeAbortKey());  // the watch ends with the job
}

TEST(PrintJob, F10MidJobSendsOneFormFeedAndLeavesTheCounter) {
  PrintRig rig("1", 70);
  rig.secondsPerWrite = 0.01;  // a printer that takes time per line
  rig.t.terminal.pressEnter();
  rig.t.terminal.pause(0.3);
  rig.t.terminal.pressExtended(68);
  rig.t.terminal.typeText("x");  // a later key stays for whoever reads next
  EXPECT_FALSE(printCrunchedFile(rig.app));

  const std::string prefix = kType1Setup;
  ASSERT_GT(rig.out.size(), prefix.size() + kFormFeed.size());
  ASSERT_EQ(rig.out.substr(rig.out.size() - kFormFeed.size()), kFormFeed);
  // Count the lines that went out before the abort: whole sheets carry a form
  // feed of their own.
  std::string body = rig.out.substr(prefix.size(), rig.out.size() - prefix.size() - kFormFeed.size());
  int sent = 0;
  std::string expected;
  while (expected.size() < body.size()) {
    ++sent;
    expected += lineText(sent) + "\r\n";
    if (sent % 14 == 0 && expected.size() < body.size()) expected += kFormFeed;
  }
  EXPECT_EQ(body, expected);
  EXPECT_GT(sent, 1);
  EXPECT_LT(sent, 70);
  const std::string shown = "Printing line " + std::to_string(sent - 1) + " of 70";
  EXPECT_EQ(rig.t.text(16, 12, 11 + static_cast<int>(shown.size()) + 1), shown + " ");
  EXPECT_EQ(rig.t.console.readKey(), "x");
}

TEST(PrintJob, PrinterOffShowsOneMessagePerStringThenTheFileError) {
  TestApp t;
  TempDir dir;
  t.startLikeProgram();
  t.settings.run.tempFilePath = dir.write("TERSEFIL.TMP", printedLines(1, 7));
  t.settings.run.linesPerPage = kLinesPerPage;
  t.settings.run.printerType.type1Flag = "Y";
  setBuiltInCodes(t.settings);
  t.printed.failing = true;
  for (int i = 0; i < 4 + 1 + 1; ++i) t.terminal.pressEnter();  // 4 strings, ready, file error
  EXPECT_FALSE(printCrunchedFile(t.app));
  EXPECT_EQ(t.terminal.beepCount(), 5);
  EXPECT_EQ(t.text(16, 12, 24), "FILE ERROR...");
  EXPECT_TRUE(t.printed.data.empty());
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

TEST(PrintJob, PrinterFailingMidJobEndsInTheFileError) {
  PrintRig rig("2", 21);
  rig.failAfterBytes = (kType2Setup + printedLines(1, 5)).size();  // the set-up strings, then five lines
  rig.t.settings.run.autoMode = 1;
  rig.t.terminal.pressEnter();
  EXPECT_FALSE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.out, kType2Setup + printedLines(1, 5));
  EXPECT_EQ(rig.t.text(17, 12, 61), "Make sure you have crunched a file before printing");
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

TEST(PrintJob, F10DuringAPrinterMessageAbortsWithoutMoreMessages) {
  PrintRig rig("1", 7);
  rig.failAfterBytes = 0;
  rig.t.terminal.pause(0.05);
  rig.t.terminal.pressExtended(68);
  EXPECT_FALSE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.t.terminal.beepCount(), 1);
  EXPECT_TRUE(rig.out.empty());  // the form feed fails too, and is let go
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

// A print job on a real printer device of TFPRINTER, on the headless console.
struct DeviceJob {
  explicit DeviceJob(const std::string& target)
      : device(platform::PrinterDevice::forTarget(target, dir.str())) {
    signal(SIGPIPE, SIG_IGN);
    t.startLikeProgram();
    t.settings.run.tempFilePath = dir.write("TERSEFIL.TMP", printedLines(1, 7));
    t.settings.run.linesPerPage = kLinesPerPage;
    t.settings.run.autoMode = 1;
    selectPrinterType(t.settings.run.printerType, "1");
    setBuiltInCodes(t.settings);
  }
  TestApp t;
  TempDir dir;
  platform::PrinterDevice device;
  App app{t.settings, t.console, t.system, device};
};

TEST(PrintJob, APrinterCommandThatFailsIsTheFileErrorWithItsReason) {
  struct Case {
    const char* command;
    const char* reason;
  } cases[] = {
      {"|false", "the printer command ended with status 1"},
      {"|cat > /dev/null; exit 3", "the printer command ended with status 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    DeviceJob job(c.command);
    job.t.terminal.pressEnter();  // the file error's OK
    EXPECT_FALSE(printCrunchedFile(job.app));
    EXPECT_EQ(job.t.text(16, 12, 24), "FILE ERROR...");
    EXPECT_EQ(job.t.text(25, 1, static_cast<int>(std::string(c.reason).size())), c.reason);
    EXPECT_TRUE(job.t.terminal.scriptEmpty());
  }
}

TEST(PrintJob, F10EndsTheWaitForAPrinterThatTakesNothing) {
  TempDir fifoDir;
  const std::string fifo = fifoDir.str() + "/lp0";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  DeviceJob job(fifo);  // no reader ever comes
  job.t.terminal.pause(0.2);
  job.t.terminal.pressExtended(68);
  EXPECT_FALSE(printCrunchedFile(job.app));
  EXPECT_TRUE(job.t.everShown(18, "Waiting for the printer... [F10] stops waiting."));
  EXPECT_EQ(job.t.text(18, 12, 30), std::string(19, ' ')) << "the notice goes with the wait";
  EXPECT_TRUE(job.t.terminal.scriptEmpty());
  EXPECT_EQ(job.t.terminal.beepCount(), 0) << "an abort says nothing";
}

// The job's completion row names the printer the paper comes out of, in
// place of the F10 line; a long name keeps its end.
TEST(PrintJob, TheCompletionRowNamesThePrinter) {
  const std::string longPath = "/srv/printers/" + std::string(60, 'q') + "/sheets.pdf";
  const std::pair<std::string, std::string> cases[] = {
      {"office-laser (CUPS)", "Printed on office-laser (CUPS)"},
      {"tersefile.prn", "Printed on tersefile.prn"},
      {longPath, "Printed on ..." + longPath.substr(longPath.size() - 43)},
  };
  for (const auto& [name, row] : cases) {
    PrintRig rig("1", 3);
    rig.t.settings.run.autoMode = 1;
    rig.device.setName([name = name] { return name; });
    EXPECT_TRUE(printCrunchedFile(rig.app));
    EXPECT_EQ(rig.t.text(17, 12, 68), row + std::string(57 - row.size(), ' '));
    EXPECT_EQ(rig.t.text(16, 12, 24), "Printing line");
  }
}

// The set-up strings of a print job, on an empty crunched file so that
// nothing but them goes to the printer.  In the menus each failing string
// shows the printer message, with the printer's reason on the status row.
TEST(PrinterSetup, FailingStringsShowTheMessageEachAndTheRestGoOut) {
  PrintRig rig("3", 0);
  rig.failAfterBytes = 0;
  for (int answer = 0; answer < 5; ++answer) rig.t.terminal.pressEnter();  // four messages, then Ready
  printCrunchedFile(rig.app);
  EXPECT_EQ(rig.t.terminal.beepCount(), 4);
  EXPECT_TRUE(rig.t.everShown(16, "TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!"));
  EXPECT_TRUE(rig.t.everShown(25, "the printer is off"));
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());

  // Once the printer works again, the set-up goes out whole, with no message.
  rig.failAfterBytes = std::string::npos;
  rig.t.terminal.pressEnter();  // Ready
  printCrunchedFile(rig.app);
  EXPECT_EQ(rig.out, kType3Setup);
  EXPECT_EQ(rig.t.terminal.beepCount(), 4);
  EXPECT_EQ(rig.device.printerWidth(), 138);
}

// Automatic mode says why the printer failed at once, and once: the crunch's
// message tells the reason on the status row, and the print job's set-up
// strings failing the same way say nothing more before the job's own end.
TEST(PrinterSetup, AutomaticModeTellsAFailureOnceWithItsReason) {
  PrintRig rig("1", 1);
  rig.t.settings.run.autoMode = 1;
  rig.failAfterBytes = 0;
  rig.t.terminal.pressEnter();  // the printer message
  rig.t.terminal.pressEnter();  // the job's file error
  CrunchPrinterSetup steps = printerSetupForCrunch();
  steps.beforeEachBlock(rig.app);
  EXPECT_EQ(rig.t.text(16, 12, 65), "TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!");
  EXPECT_EQ(rig.t.text(25, 1, 18), "the printer is off");
  steps.afterLastBlock(rig.app);
  EXPECT_FALSE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.t.text(16, 12, 24), "FILE ERROR...");
  EXPECT_EQ(rig.t.terminal.beepCount(), 2);
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

// The crunch waits for a printer that takes nothing as the print job does:
// F10 ends the wait at once, its line goes with it, nothing is said, and the
// crunch does not wait for the printer again.
TEST(CrunchPrinterSetup, F10EndsTheWaitForAPrinterThatTakesNothing) {
  PrintRig rig("1");
  rig.stuckUntil = 1000;
  rig.t.terminal.pause(1);
  rig.t.terminal.pressExtended(68);
  CrunchPrinterSetup steps = printerSetupForCrunch();
  steps.beforeEachBlock(rig.app);
  EXPECT_LT(rig.t.clock.now(), 1.5) << "the wait ends at F10";
  EXPECT_TRUE(rig.t.everShown(18, "Waiting for the printer... [F10] stops waiting."));
  EXPECT_EQ(rig.t.text(18, 12, 58), std::string(47, ' ')) << "the notice goes with the wait";
  EXPECT_TRUE(steps.waitStopped());
  const double stopped = rig.t.clock.now();
  for (int block = 2; block <= 5; ++block) {
    rig.t.clock.sleep(0.02);
    steps.beforeEachBlock(rig.app);
  }
  steps.afterLastBlock(rig.app);
  EXPECT_LT(rig.t.clock.now() - stopped, 0.5) << "the printer is not waited for again";
  EXPECT_EQ(rig.t.terminal.beepCount(), 0) << "an F10 says nothing";
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

// The crunch's set-up steps: every block's strings reach the printer in
// order, the first block's at once, later ones gathered into few writes, the
// rest after the last block.
TEST(CrunchPrinterSetup, EveryBlocksStringsGoOutInFewWrites) {
  PrintRig rig("1");
  CrunchPrinterSetup steps = printerSetupForCrunch();
  steps.beforeEachBlock(rig.app);
  EXPECT_EQ(rig.out, kType1Setup) << "the first block's strings go out at once";
  EXPECT_EQ(rig.device.printerWidth(), 160);
  for (int block = 2; block <= 50; ++block) steps.beforeEachBlock(rig.app);
  rig.t.clock.sleep(0.02);  // a send is due: this block's strings go with the gathered ones
  steps.beforeEachBlock(rig.app);
  EXPECT_EQ(rig.out.size(), 51 * kType1Setup.size());
  for (int block = 52; block <= 60; ++block) steps.beforeEachBlock(rig.app);
  steps.afterLastBlock(rig.app);
  std::string expected;
  for (int block = 1; block <= 60; ++block) expected += kType1Setup;
  EXPECT_EQ(rig.out, expected);
  EXPECT_EQ(rig.writes, 3);
  steps.afterLastBlock(rig.app);
  EXPECT_EQ(rig.writes, 3) << "nothing left, nothing sent";
}

TEST(CrunchPrinterSetup, APrinterThatIsOffSaysSoOncePerCrunch) {
  PrintRig rig("1");
  rig.failAfterBytes = 0;
  rig.t.terminal.pressEnter();  // the one printer message
  CrunchPrinterSetup steps = printerSetupForCrunch();
  steps.beforeEachBlock(rig.app);
  EXPECT_EQ(rig.t.text(16, 12, 65), "TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!");
  for (int block = 2; block <= 5; ++block) {
    rig.t.clock.sleep(0.02);
    steps.beforeEachBlock(rig.app);
  }
  steps.afterLastBlock(rig.app);
  EXPECT_EQ(rig.t.terminal.beepCount(), 1);
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
  EXPECT_GT(rig.writes, 1) << "later blocks still try the printer";

  // A printer that comes on during the crunch gets the blocks from then on.
  rig.failAfterBytes = std::string::npos;
  rig.t.clock.sleep(0.02);
  steps.beforeEachBlock(rig.app);
  steps.afterLastBlock(rig.app);
  EXPECT_EQ(rig.out, kType1Setup);
  EXPECT_EQ(rig.t.terminal.beepCount(), 1);
}

// --- documents in any script ------------------------------------------------------

const std::string kFontDir = "/usr/share/fonts/X11/misc";
const std::string kTiny3 =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "TINY3.SFP").string();

bool fontsInstalled() {
  for (const BitmapFontFile& f : laserGlyphFonts(kFontDir))
    if (!std::filesystem::exists(f.path)) return false;
  return true;
}

// The download of the fonts a job makes for these characters.
std::string fontsFor(const std::vector<char32_t>& chars) {
  BitmapFonts glyphs(laserGlyphFonts(kFontDir));
  LaserFonts fonts(chars, glyphs);
  return fonts.takeDownload();
}

// A UTF-8 crunched file on the laser printer with its soft font: the job's
// own fonts after the set-up strings, before the first line; ASCII lines as
// ever, the others switching to those fonts and back (a blank between two
// of a font's characters staying in it), and what no font has as a
// stand-in, counted.
TEST(PrintJob, TheLaserPrintsEveryCharacterAFontHas) {
  if (!fontsInstalled()) GTEST_SKIP() << "xfonts-base or xfonts-unifont not installed";
  PrintRig rig("4");
  rig.dir.write("TINY3.SFP", testing::readFile(kTiny3));
  rig.dir.write("TERSEFIL.TMP",
                "plain\r\n\xc3\xa9 \xc5\x91 \xe4\xb8\xad\r\n\xf0\x9f\x98\x80\xe4\xb8\xad\r\n");
  rig.t.settings.run.autoMode = 1;
  EXPECT_TRUE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.out, kLaserSetup + fontsFor({0x151, 0x4E2D}) + "\x1b&a0R" + "plain\r\n" +
                         "\x82 \x1b(1334X! \x22\x1b(1333X\r\n" + "??\x1b(1334X\x22\x1b(1333X\r\n" +
                         kFormFeed);
  const PrintStandIns& s = rig.t.settings.run.printStandIns;
  EXPECT_EQ(s.characters, 1);
  EXPECT_TRUE(s.fromFonts);
  EXPECT_EQ(s.noGlyph, std::vector<char32_t>{0x1F600});
  EXPECT_TRUE(rig.t.terminal.scriptEmpty()) << "automatic mode shows no message";

  // The next job starts counting anew; an ASCII file needs no fonts.
  rig.out.clear();
  rig.dir.write("TERSEFIL.TMP", "plain\r\n");
  EXPECT_TRUE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.out, kLaserSetup + "\x1b&a0R" + "plain\r\n" + kFormFeed);
  EXPECT_EQ(rig.t.settings.run.printStandIns.characters, 0);
}

// Where the laser printer has no soft font of ours, or no font file can be
// read, or the documents are code page 437, it prints as the dot-matrix
// printers do; code page 437 crunched files go byte for byte.
TEST(PrintJob, WithoutFontsTheClosestFormsPrint) {
  testing::TempDir empty;
  const std::string line = "\xc5\x91 \xe4\xb8\xad \xc3\xa9";  // ő 中 é
  struct Case {
    const char* name;
    std::string type;
    bool laserFont;
    std::map<std::string, std::string> env;
    std::string printed;
    int64_t standIns;
    std::string missing;
  };
  const Case cases[] = {
      {"dot matrix", "1", false, {}, "o ?? \x82", 2, ""},
      {"the laser without its soft font", "4", false, {}, "o ?? \x82", 2, ""},
      {"the laser without font files",
       "4",
       true,
       {{"TFFONTDIR", empty.str()}},
       "o ?? \x82",
       2,
       "xfonts-base and xfonts-unifont"},
      {"code page 437 documents", "1", false, {{"TFENCODING", "cp437"}}, line, 0, ""},
      {"code page 437 documents on the laser", "4", true, {{"TFENCODING", "cp437"}}, line, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintRig rig(c.type);
    if (c.laserFont) rig.dir.write("TINY3.SFP", testing::readFile(kTiny3));
    rig.t.system.env = c.env;
    rig.dir.write("TERSEFIL.TMP", line + "\r\n");
    rig.t.settings.run.autoMode = 1;
    EXPECT_TRUE(printCrunchedFile(rig.app));
    const bool laser = c.type == "4";
    EXPECT_EQ(rig.out, (laser ? kLaserSetup + "\x1b&a0R" : kType1Setup) + c.printed + "\r\n" +
                           (laser ? kFormFeed : ""));
    EXPECT_EQ(rig.t.settings.run.printStandIns.characters, c.standIns);
    EXPECT_EQ(rig.t.settings.run.printStandIns.missingPackages, c.missing);
  }
}

// The menus' print job says what it printed as stand-ins, and waits for OK.
TEST(PrintJob, TheInteractiveJobTellsOfStandInsWithOk) {
  PrintRig rig("1");
  rig.dir.write("TERSEFIL.TMP", "\xc5\x91\xc5\x91 \xe2\x80\x9cq\xe2\x80\x9d\r\n");
  rig.t.terminal.pressEnter();  // ready
  rig.t.terminal.pressEnter();  // the stand-ins
  EXPECT_TRUE(printCrunchedFile(rig.app));
  EXPECT_EQ(rig.out, kType1Setup + "oo \"q\"\r\n");
  EXPECT_EQ(rig.t.text(16, 12, 68), "4 characters printed as stand-ins:" + std::string(23, ' '));
  EXPECT_EQ(rig.t.text(17, 12, 68), "the printer has no U+0151 U+201C U+201D" + std::string(18, ' '));
  EXPECT_TRUE(rig.t.terminal.scriptEmpty());
}

// A laser job of a document with 5,000 distinct characters beyond code page
// 437 holds their glyphs, not the fonts: its memory stays small.
TEST(PrintJob, FiveThousandCharactersPrintInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer keeps freed memory aside a while: the peak is its own.
  GTEST_SKIP() << "a sanitizer's own memory counts in the peak";
#endif
  if (!fontsInstalled()) GTEST_SKIP() << "xfonts-base or xfonts-unifont not installed";
  PrintRig rig("4");
  rig.dir.write("TINY3.SFP", testing::readFile(kTiny3));
  std::string file;
  for (char32_t ch = 0x4E00; ch < 0x4E00 + 5000; ++ch) {
    platform::appendUtf8(file, ch);
    if (ch % 60 == 59) file += "\r\n";
  }
  rig.dir.write("TERSEFIL.TMP", file + "\r\n");
  rig.t.settings.run.autoMode = 1;
  rig.t.settings.run.linesPerPage = 55;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const bool printed = printCrunchedFile(rig.app);
    getrusage(RUSAGE_SELF, &after);
    const long extra = printed ? after.ru_maxrss - before.ru_maxrss : -1;
    (void)!write(fds[1], &extra, sizeof extra);
    _exit(0);
  }
  close(fds[1]);
  long extraKilobytes = -1;
  ASSERT_EQ(read(fds[0], &extraKilobytes, sizeof extraKilobytes),
            static_cast<ssize_t>(sizeof extraKilobytes));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  EXPECT_GE(extraKilobytes, 0) << "the job failed";
  EXPECT_LT(extraKilobytes, 20 * 1024);
}

}  // namespace
}  // namespace tf
