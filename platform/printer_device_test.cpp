#include "platform/printer_device.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tf::platform {
namespace {

namespace fs = std::filesystem;

// A device whose bytes land in memory; the sink stays reachable for checks.
struct MemoryDevice {
  MemoryPrinterSink* sink = nullptr;
  int opens = 0;
  bool failOpen = false;
  PrinterDevice device{[this](PrinterWait&, std::string& error) -> std::unique_ptr<PrinterSink> {
    ++opens;
    if (failOpen) {
      error = "not ready";
      return nullptr;
    }
    auto s = std::make_unique<MemoryPrinterSink>();
    sink = s.get();
    return s;
  }};
};

TEST(PrinterDevice, WidthEmulation) {
  struct Write {
    std::string text;
    bool lineBreak;
  };
  struct Case {
    const char* name;
    int width;
    std::vector<Write> writes;
    std::string expected;
  } cases[] = {
      {"short line", 5, {{"abc", true}}, "abc\r\n"},
      {"exactly the width is not cut", 5, {{"abcde", true}}, "abcde\r\n"},
      {"one over the width", 5, {{"abcdef", true}}, "abcde\r\nf\r\n"},
      {"twice the width", 5, {{"aaaaabbbbb", true}}, "aaaaa\r\nbbbbb\r\n"},
      {"several pieces", 3, {{"abcdefghij", true}}, "abc\r\ndef\r\nghi\r\nj\r\n"},
      {"empty line", 5, {{"", true}}, "\r\n"},
      {"no line break: never cut", 3, {{"abcdefghij", false}}, "abcdefghij"},
      // Set-up strings sent without a line break do not count towards the
      // width of the line that follows them.
      {"no line break: never counted",
       5,
       {{"\033E\x0f", false}, {"abcde", true}},
       std::string("\033E\x0f") + "abcde\r\n"},
      {"width 0 never cuts", 0, {{std::string(300, 'x'), true}}, std::string(300, 'x') + "\r\n"},
      {"bytes of every value", 2, {{std::string("\0\xff\r", 3), true}}, std::string("\0\xff\r\n\r\r\n", 7)},
  };
  for (const auto& c : cases) {
    MemoryDevice m;
    m.device.setPrinterWidth(c.width);
    for (const auto& w : c.writes) m.device.printerWrite(w.text, w.lineBreak);
    ASSERT_NE(m.sink, nullptr) << c.name;
    EXPECT_EQ(m.sink->data, c.expected) << c.name;
  }
}

TEST(PrinterDevice, ABatchGathersWritesIntoOneAndSendsThemAtItsEnd) {
  MemoryDevice m;
  m.device.printerWrite("first", false);  // outside a batch: at once
  ASSERT_NE(m.sink, nullptr);
  EXPECT_EQ(m.sink->writes, 1);
  {
    PrinterDevice::Batch batch(m.device);
    for (int i = 0; i < 100; ++i) m.device.printerWrite("line", true);
    EXPECT_EQ(m.sink->writes, 1);
    m.device.flush();
    EXPECT_EQ(m.sink->writes, 2);
    m.device.printerWrite("last", true);
  }
  EXPECT_EQ(m.sink->writes, 3);
  std::string expected = "first";
  for (int i = 0; i < 100; ++i) expected += "line\r\n";
  EXPECT_EQ(m.sink->data, expected + "last\r\n");
}

TEST(PrinterDevice, OpensAtTheFirstByteAndAgainAfterAFailure) {
  MemoryDevice m;
  EXPECT_EQ(m.opens, 0);
  m.device.printerWrite("a", false);
  m.device.printerWrite("b", true);
  EXPECT_EQ(m.opens, 1);
  m.sink->failing = true;
  EXPECT_THROW(m.device.printerWrite("c", false), PrinterFailure);
  m.device.printerWrite("d", false);  // a new sink
  EXPECT_EQ(m.opens, 2);
  EXPECT_EQ(m.sink->data, "d");
  m.failOpen = true;
  m.device.close();
  try {
    m.device.printerWrite("e", false);
    FAIL() << "no failure";
  } catch (const PrinterFailure& e) {
    EXPECT_STREQ(e.what(), "not ready");
  }
}

class PrinterTargets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // As in the program: a printer command that has ended must give EPIPE,
    // not end the test process.
    signal(SIGPIPE, SIG_IGN);
  }
  void SetUp() override {
    char tmpl[] = "/tmp/tf-printer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Whether the device fails before this many bytes have been written.
  static bool failsWithin(PrinterDevice& device, size_t limit) {
    std::string block(4096, 'x');
    for (size_t sent = 0; sent < limit; sent += block.size()) {
      try {
        device.printerWrite(block, false);
      } catch (const PrinterFailure&) {
        return true;
      }
    }
    return false;
  }
  std::string dir_;
};

TEST_F(PrinterTargets, FileIsCreatedAtTheFirstByteAndAppendedTo) {
  std::string path = dir_ + "/out.prn";
  {
    PrinterDevice device = PrinterDevice::forTarget(path, "/nowhere");
    EXPECT_FALSE(fs::exists(path));
    device.printerWrite("one", true);
    EXPECT_EQ(contents(path), "one\r\n");  // flushed at every write
  }
  PrinterDevice again = PrinterDevice::forTarget(path, "/nowhere");
  again.printerWrite("two", true);
  EXPECT_EQ(contents(path), "one\r\ntwo\r\n");
}

TEST_F(PrinterTargets, EmptyTargetIsTheFileInTheStartDirectory) {
  for (std::string start : {dir_, dir_ + "/"}) {
    PrinterDevice device = PrinterDevice::forTarget("", start);
    device.printerWrite("x", false);
  }
  EXPECT_EQ(contents(dir_ + "/tersefile.prn"), "xx");
}

TEST_F(PrinterTargets, CommandReceivesTheBytes) {
  std::string path = dir_ + "/piped";
  PrinterDevice device = PrinterDevice::forTarget("|cat > '" + path + "'", dir_);
  device.setPrinterWidth(4);
  device.printerWrite("\x1b@", false);
  device.printerWrite("abcdef", true);
  device.close();  // waits for the command to end
  EXPECT_EQ(contents(path), "\x1b@abcd\r\nef\r\n");
}

TEST_F(PrinterTargets, FailuresAreThrownNeverFatal) {
  struct Case {
    const char* name;
    std::string target;
  } cases[] = {
      {"missing directory", dir_ + "/no/such/dir/out.prn"},
      {"a directory", dir_},
      {"disk full", "/dev/full"},
      {"command that ends at once", "|true"},
      {"command not found", "|tf-no-such-command-here"},
  };
  for (const auto& c : cases) {
    PrinterDevice device = PrinterDevice::forTarget(c.target, dir_);
    // A pipe takes some bytes before the reader's end is seen; a few
    // megabytes is far beyond any pipe buffer.
    EXPECT_TRUE(failsWithin(device, 8 << 20)) << c.name;
    // And it keeps failing, rather than crashing, on the next try.
    EXPECT_TRUE(failsWithin(device, 8 << 20)) << c.name << " (again)";
  }
}

TEST_F(PrinterTargets, ACommandThatFailsIsAFailedJob) {
  struct Case {
    const char* name;
    std::string command;
    const char* reason;  // "" when the job succeeds
  } cases[] = {
      {"reads everything, succeeds", "|cat > /dev/null", ""},
      {"false", "|false", "the printer command ended with status 1"},
      {"reads, then exit 3", "|cat > /dev/null; exit 3", "the printer command ended with status 3"},
      {"killed by a signal", "|cat > /dev/null; kill -9 $$", "the printer command was ended by signal 9"},
      {"says why on standard error", "|cat > /dev/null; echo 'lp: no such queue' >&2; exit 1",
       "the printer command ended with status 1: lp: no such queue"},
      {"not found", "|tf-no-such-command-here", "the printer command was not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterDevice device = PrinterDevice::forTarget(c.command, dir_);
    std::string reason;
    try {
      device.printerWrite("a short job", true);
      device.endJob();
    } catch (const PrinterFailure& f) {
      reason = f.what();
    }
    EXPECT_EQ(reason.substr(0, std::string(c.reason).size()), c.reason);
    if (*c.reason == 0) {
      EXPECT_EQ(reason, "");
    }
  }
}

// A command that writes far more to its standard error than a pipe holds,
// before it reads the job or after it: the job goes on, and a failure is
// told with the first line it said.
TEST_F(PrinterTargets, ACommandThatSaysALotNeverStalls) {
  const std::string says100KiB = "head -c 102400 /dev/zero | tr '\\0' x";
  struct Case {
    const char* name;
    std::string command;
    const char* reason;  // "" when the job succeeds
  } cases[] = {
      {"says it before reading", "|" + says100KiB + " >&2; cat > /dev/null", ""},
      {"says it while reading", "|" + says100KiB + " >&2 & cat > /dev/null; wait", ""},
      {"says it after reading, then fails",
       "|cat > /dev/null; (echo 'lp: the queue is full'; " + says100KiB + ") >&2; exit 2",
       "the printer command ended with status 2: lp: the queue is full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedPrinterWait limit(5);  // a stall fails within the test's patience
    PrinterDevice device = PrinterDevice::forTarget(c.command, dir_);
    device.setWait(&limit);
    const auto start = std::chrono::steady_clock::now();
    std::string reason;
    try {
      for (int i = 0; i < 256; ++i) device.printerWrite(std::string(4096, 'x'), false);
      device.endJob();
    } catch (const PrinterFailure& f) {
      reason = f.what();
    }
    EXPECT_EQ(reason, c.reason);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
}

TEST_F(PrinterTargets, APrinterThatTakesNothingIsGivenUpAfterItsWait) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string target;
  } cases[] = {
      {"a command that never reads", "|sleep 100"},
      {"a FIFO without a reader", fifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimedPrinterWait briefly(0.3);
    PrinterDevice device = PrinterDevice::forTarget(c.target, dir_);
    device.setWait(&briefly);
    const auto start = std::chrono::steady_clock::now();
    std::string reason;
    try {
      for (int i = 0; i < 1000; ++i) device.printerWrite(std::string(4096, 'x'), true);
    } catch (const PrinterFailure& f) {
      reason = f.what();
    }
    EXPECT_EQ(reason, "the printer has taken nothing for 0 seconds");
    device.close();  // and a command that still runs is ended
    // Bounded: the wait, a moment for the command, the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

// A device that gives up for good waits for a printer that takes nothing
// once: every send after fails at once with the same reason, also on the
// printer opened again.
TEST_F(PrinterTargets, APrinterGivenUpForGoodIsNotWaitedForAgain) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {fifo, std::string("|sleep 100")}) {
    SCOPED_TRACE(target);
    TimedPrinterWait briefly(0.3);
    PrinterDevice device = PrinterDevice::forTarget(target, dir_);
    device.setWait(&briefly);
    device.giveUpForGood();
    EXPECT_TRUE(failsWithin(device, 64 << 20));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
      try {
        device.printerWrite("the next document", true);
        ADD_FAILURE() << "the printer was tried again";
      } catch (const PrinterFailure& f) {
        EXPECT_STREQ(f.what(), "the printer has taken nothing for 0 seconds");
      }
      device.close();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  }
}

TEST_F(PrinterTargets, AFifoIsWrittenOnceItHasAReader) {
  const std::string fifo = dir_ + "/fifo", out = dir_ + "/out";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PrinterDevice device = PrinterDevice::forTarget(fifo, dir_);
  // The reader comes a little later than the first byte.
  PrinterDevice reader = PrinterDevice::forTarget("|sleep 0.3; cat '" + fifo + "' > '" + out + "'", dir_);
  reader.printerWrite("", false);
  reader.printerWrite("go", false);
  device.printerWrite("through the fifo", true);
  device.close();
  reader.close();
  EXPECT_EQ(contents(out), "through the fifo\r\n");
}

TEST_F(PrinterTargets, APlantedFileAtTheDefaultNameIsNeverWrittenThrough) {
  const std::string victim = dir_ + "/victim";
  std::ofstream(victim) << "precious";
  ASSERT_EQ(symlink(victim.c_str(), (dir_ + "/tersefile.prn").c_str()), 0);
  PrinterDevice device = PrinterDevice::forTarget("", dir_);
  std::string reason;
  try {
    device.printerWrite("x", true);
  } catch (const PrinterFailure& f) {
    reason = f.what();
  }
  EXPECT_EQ(reason, dir_ + "/tersefile.prn is a symbolic link; nothing is written through it");
  EXPECT_EQ(contents(victim), "precious");
  // Named explicitly, a link is the user's choice and is followed.
  PrinterDevice named = PrinterDevice::forTarget(dir_ + "/tersefile.prn", dir_);
  named.printerWrite("x", false);
  EXPECT_EQ(contents(victim), "preciousx");
}

TEST_F(PrinterTargets, NoPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  std::string path = dir_ + "/locked.prn";
  std::ofstream(path) << "";
  chmod(path.c_str(), 0444);
  PrinterDevice device = PrinterDevice::forTarget(path, dir_);
  EXPECT_THROW(device.printerWrite("x", true), PrinterFailure);
}

}  // namespace
}  // namespace tf::platform
