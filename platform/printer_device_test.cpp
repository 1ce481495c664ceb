#include "platform/printer_device.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tf::platform {
namespace {

namespace fs = std::filesystem;

// A device whose bytes land in memory; the sink stays reachable for checks.
struct MemoryDevice {
  MemoryPrinterSink* sink = nullptr;
  int opens = 0;
  bool failOpen = false;
  PrinterDevice device{[this](std::string& error) -> std::unique_ptr<PrinterSink> {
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
      {"no line break: never counted", 5, {{"\x1b" "E\x0f", false}, {"abcde", true}}, "\x1b" "E\x0f" "abcde\r\n"},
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
