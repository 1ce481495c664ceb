// A large job's PDF, to a file and to a CUPS job, in a child process whose
// peak memory is read back: the pages leave as they are made, so the peak
// is the same for a job ten times as long, and small.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/cups_job.h"
#include "platform/printer_device.h"
#include "tests/support/test_app.h"
#include "virtual_printer/cups_pdf_sink.h"
#include "virtual_printer/pdf_page_output.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {
namespace {

const std::string kFontPath =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "TINY3.SFP").string();

// A dense laser sheet in the laser font: 110 lines of 180 characters.
std::string laserSheet(int n) {
  std::string sheet;
  for (int line = 0; line < 110; ++line) {
    std::string text = "sheet " + std::to_string(n) + " line " + std::to_string(line) + ":";
    while (text.size() < 180) text += " words of the document";
    text.resize(180);
    sheet += text + "\r\n";
  }
  return sheet + "\f";
}

// The most memory the process has held since the mark was reset.
long peakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A job that counts the bytes it is sent into a count that outlives it (the
// device ends the job, and the job with it, at endJob).
class CountingJob : public platform::CupsJob {
 public:
  explicit CountingJob(uint64_t& sent) : sent(sent) {}
  bool start(const std::string&, Format, platform::PrinterWait&, std::string&) override { return true; }
  bool write(std::string_view bytes, platform::PrinterWait&, std::string&) override {
    sent += bytes.size();
    return true;
  }
  bool finish(platform::PrinterWait&, std::string&) override { return true; }
  uint64_t& sent;
};

// In a child: sheets of the laser to a PDF file (or a CUPS job); the growth
// of its peak memory over the job, in kilobytes, or -1.
long peakGrowth(int sheets, bool cups, const std::string& path) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    const std::string font = testing::readFile(kFontPath);
    std::string sheet = laserSheet(0);
    // The peak so far is the test program's: it starts again from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = peakKb();
    bool ok = true;
    if (cups) {
      uint64_t sent = 0;
      auto job = std::make_unique<CountingJob>(sent);
      CupsPdfPrinter printer([&job](platform::PrinterWait&, std::string&) { return std::move(job); },
                             [] { return PrinterModel::laser; }, [] { return std::string("big"); }, {});
      platform::PrinterDevice device([&printer](platform::PrinterWait& wait, std::string& error) {
        return printer.openSink(wait, error);
      });
      device.printerWrite(font + "\x1b(1333X\x1b&l12D", false);
      for (int n = 0; n < sheets; ++n) device.printerWrite(laserSheet(n), false);
      device.endJob();
      ok = sent > static_cast<uint64_t>(sheets) * 300;
    } else {
      std::string error;
      auto out = PdfPageOutput::open(path, error);
      VirtualPrinter printer(PrinterModel::laser, *out);
      printer.feed(font + "\x1b(1333X\x1b&l12D");
      for (int n = 0; n < sheets; ++n) printer.feed(laserSheet(n));
      printer.finish();
      ok = printer.pages() == sheets && out->close(error);
    }
    const long growth = peakKb() - before;
    const long result = ok ? growth : -1;
    ssize_t written = ::write(pipeEnds[1], &result, sizeof result);
    ::_exit(written == sizeof result ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  long growth = -1;
  if (::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

TEST(PdfMemory, ALargeJobsPagesLeaveAsTheyAreMade) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory counts in the peak";
#endif
  if (peakKb() < 0) GTEST_SKIP() << "no /proc/self/status";
  testing::TempDir dir;
  for (const bool cups : {false, true}) {
    SCOPED_TRACE(cups ? "a CUPS job" : "a PDF file");
    const long small = peakGrowth(150, cups, dir.str() + "/small.pdf");
    const long large = peakGrowth(1500, cups, dir.str() + "/large.pdf");
    ASSERT_GE(small, 0);
    ASSERT_GE(large, 0);
    EXPECT_LT(large, 16 * 1024) << "kilobytes";
    EXPECT_LT(large - small, 1024) << "kilobytes more for ten times the sheets";
  }
  EXPECT_GT(std::filesystem::file_size(dir.str() + "/large.pdf"), 1500u * 300);
}

}  // namespace
}  // namespace tf
