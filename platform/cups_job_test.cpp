/*
 * Checks how a print target is read, how a job gets its title, how an unreachable server is
 * reported, and how the raw sink turns a stream into jobs. The sink tests put a PrinterDevice over
 * a RecordingServer: the device calls the opener when bytes arrive, the sink feeds the job it was
 * given, and the test then reads the server's list of jobs. The unreachable-server test goes
 * through libcups instead and steers it with CUPS_SERVER, process-wide state that it clears again
 * at its end.
 */
#include "platform/cups_job.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cups_raw_sink.h"
#include "platform/testing/recording_cups_job.h"
#include "tests/support/test_app.h"

namespace tf::platform {
namespace {

using testing::RecordingServer;

// The prefix counts only in lower case, at the very start and with its colon, so "CUPS:cap",
// "./cups:cap" and plain "cups" name no queue. An empty queue after the colon is still a CUPS
// target, and "/duplex" stays part of the queue string.
TEST(CupsTarget, TheFormsOfTfprinterThatNameAQueue) {
  struct Case {
    std::string target;
    bool cups;
    std::string queue;
    bool raw;
  };
  const Case cases[] = {
      {"cups:cap", true, "cap", false},
      {"cups:", true, "", false},
      {"cups:office/duplex", true, "office/duplex", false},
      {"cups-raw:laserjet", true, "laserjet", true},
      {"cups-raw:", true, "", true},
      {"CUPS:cap", false, "", false},
      {"cups", false, "", false},
      {"./cups:cap", false, "", false},
      {"|lp -o raw", false, "", false},
      {"/dev/usb/lp0", false, "", false},
      {"sheets.pdf", false, "", false},
      {"", false, "", false},
  };
  for (const Case& c : cases) {
    const auto target = cupsTargetOf(c.target);
    ASSERT_EQ(target.has_value(), c.cups) << c.target;
    // Past the assertion above, no value here is the expected answer, and there is nothing to
    // dereference.
    if (!target) continue;
    EXPECT_EQ(target->queue, c.queue) << c.target;
    EXPECT_EQ(target->raw, c.raw) << c.target;
  }
}

TEST(CupsTarget, AJobIsTitledByTheDocumentsNameWithoutItsDirectories) {
  EXPECT_EQ(cupsJobTitle("doc.txt"), "doc.txt");
  EXPECT_EQ(cupsJobTitle("/home/ann/letters/Report 1.txt"), "Report 1.txt");
  EXPECT_EQ(cupsJobTitle("../notes"), "notes");
  EXPECT_EQ(cupsJobTitle(""), "tersefile");
  // Nothing follows the last slash, so the name is empty and the fallback title applies, as for an
  // empty document name.
  EXPECT_EQ(cupsJobTitle("letters/"), "tersefile");
}

// A socket file that nothing listens on any more.
void makeStaleSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  // Closing the descriptor does not remove the file that bind made, so a connection finds a socket
  // but is refused, unlike the missing path, where there is no file at all.
  close(fd);
}

// A local TCP port that was free a moment ago.
int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero from the initialiser, which makes the kernel pick a free one;
  // getsockname then reads back which.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(CupsServer, AServerThatIsNotRunningIsSaidSoInPlainWords) {
  tf::testing::TempDir dir;
  const std::string missing = dir.str() + "/missing.sock";
  const std::string stale = dir.str() + "/stale.sock";
  makeStaleSocket(stale);
  const std::string port = std::to_string(freePort());
  struct Case {
    std::string server;  // as CUPS_SERVER gives it
    std::string shown;
  };
  // The expected text shows a socket path whole but a TCP server without its port.
  const Case cases[] = {{missing, missing}, {stale, stale}, {"127.0.0.1:" + port, "127.0.0.1"}};
  for (const Case& c : cases) {
    setenv("CUPS_SERVER", c.server.c_str(), 1);
    cupsSetServer(nullptr);  // libcups reads CUPS_SERVER afresh
    TimedPrinterWait wait(5);
    std::string error;
    EXPECT_EQ(openCupsJob("cap", wait, error), nullptr) << c.server;
    EXPECT_EQ(error, "CUPS: the print server is not running (" + c.shown + ")") << c.server;
  }
  // The environment and libcups' server setting outlive this test, so both are reset for whatever
  // runs next in the process.
  unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

TEST(CupsRawSink, EachPrintJobIsOneRawJobOfTheStreamAsSent) {
  RecordingServer server;
  // The title callback captures this by reference and is called only when a job starts. A short
  // stream starts its job in endJob, so changing the title between two print jobs names the second
  // one.
  std::string title = "first.txt";
  PrinterDevice device([&](PrinterWait& wait, std::string& error) {
    return openCupsRawSink(
        server.opener(), [&] { return title; }, wait, error);
  });
  device.setPrinterWidth(8);
  device.printerWrite("\x1b(1333X", false);
  device.printerWrite("a line longer than eight", true);
  device.printerWrite("\f", true);
  EXPECT_EQ(server.opened, 1) << "the queue is looked up at the first byte";
  EXPECT_TRUE(server.jobs.empty()) << "the start of the stream is held";
  device.endJob();
  title = "second.txt";
  device.printerWrite("next", true);
  device.endJob();
  device.endJob();  // a job's end with nothing sent makes no job

  ASSERT_EQ(server.jobs.size(), 2u);
  EXPECT_EQ(server.jobs[0].title, "first.txt");
  EXPECT_EQ(server.jobs[0].format, CupsJob::Format::raw);
  // The 24 characters of text break at width 8 into three lines; the escape sequence before them
  // takes up no columns, or the first break would come sooner.
  EXPECT_EQ(server.jobs[0].data, "\x1b(1333Xa line l\r\nonger th\r\nan eight\r\n\f\r\n");
  EXPECT_TRUE(server.jobs[0].finished);
  EXPECT_EQ(server.jobs[1].title, "second.txt");
  EXPECT_EQ(server.jobs[1].data, "next\r\n");
  EXPECT_TRUE(server.jobs[1].finished);
}

TEST(CupsRawSink, FailuresArePrinterFailuresWithTheServersReason) {
  struct Case {
    const char* name;
    std::string RecordingServer::*refusal;
    // Only a refused open shows at the first write. The few bytes of "text" stay in the hold, so
    // start, write and finish are all first tried in endJob.
    bool failsAtFirstByte;
  };
  const Case cases[] = {
      {"queue not found", &RecordingServer::refuseOpen, true},
      {"job refused", &RecordingServer::refuseStart, false},
      {"write refused", &RecordingServer::refuseWrite, false},
      {"job failed at its end", &RecordingServer::refuseFinish, false},
  };
  for (const Case& c : cases) {
    RecordingServer server;
    // Member access binds tighter than ".*", so this picks the case's refusal field and sets it on
    // this server.
    server.*c.refusal = "CUPS: " + std::string(c.name);
    PrinterDevice device([&](PrinterWait& wait, std::string& error) {
      return openCupsRawSink(
          server.opener(), [] { return "doc"; }, wait, error);
    });
    try {
      device.printerWrite("text", true);
      EXPECT_FALSE(c.failsAtFirstByte) << c.name;
      device.endJob();
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const PrinterFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), "CUPS: " + std::string(c.name));
    }
    // The device is still in scope here, so the cancelling has to come with the failure itself,
    // not with the device's destruction.
    for (const auto& job : server.jobs) EXPECT_TRUE(job.cancelled) << c.name << ": a failed job is cancelled";
  }
}

TEST(CupsRawSink, ALongStreamGoesToTheJobAsItComesAfterItsStartIsHeld) {
  RecordingServer server;
  PrinterDevice device([&](PrinterWait& wait, std::string& error) {
    return openCupsRawSink(
        server.opener(), [] { return "doc"; }, wait, error);
  });
  const std::string block(64 * 1024, 'x');
  size_t sent = 0;
  // The hold is 1048576 bytes and a block 65536, so the job must appear with the sixteenth block
  // and not before.
  while (sent < kCupsRawHold) {
    EXPECT_TRUE(server.jobs.empty()) << "made after " << sent << " bytes";
    device.printerWrite(block, false);
    sent += block.size();
  }
  ASSERT_EQ(server.jobs.size(), 1u);
  EXPECT_EQ(server.jobs[0].data.size(), sent);
  device.printerWrite("end", true);
  // Three letters and the CR LF that ends the line make the 5.
  EXPECT_EQ(server.jobs[0].data.size(), sent + 5) << "bytes after the hold go out at once";
  device.endJob();
  EXPECT_TRUE(server.jobs[0].finished);
  EXPECT_EQ(server.jobs.size(), 1u);
}

// What goes to the queue outside a print job (the laser's font at start-up,
// a crunch never printed, the reset at the end) makes no job when the program
// ends; a job already made for a stream cut off before its end is cancelled.
TEST(CupsRawSink, OnlyAPrintJobsEndMakesAJob) {
  RecordingServer server;
  {
    // The inner block destroys the device while the server lives on, so what its destruction did
    // to the job can be read afterwards.
    PrinterDevice device([&](PrinterWait& wait, std::string& error) {
      return openCupsRawSink(
          server.opener(), [] { return "doc"; }, wait, error);
    });
    device.printerWrite("font at start-up", true);
    EXPECT_TRUE(device.spooled());
    device.close();
    EXPECT_TRUE(server.jobs.empty()) << "the program's end sends nothing";
    // Writing after close opens a new sink, and a full hold of bytes at once makes it start a job
    // that no endJob finishes.
    device.printerWrite(std::string(kCupsRawHold, 'x'), true);
  }
  ASSERT_EQ(server.jobs.size(), 1u);
  EXPECT_FALSE(server.jobs[0].finished);
  EXPECT_TRUE(server.jobs[0].cancelled);
}

}  // namespace
}  // namespace tf::platform
