// Every file the program reads line by line keeps its memory bounded, however
// long a line of it is: a settings-style file fails the read, the print job
// and the viewer take the line in pieces, the preview its start.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "files/file_viewer.h"
#include "print/preview.h"
#include "print/print_job.h"
#include "print/printer_driver.h"
#include "print/printer_types.h"
#include "shell/settings_files.h"
#include "tests/support/test_app.h"

namespace tf {
namespace {

using testing::TempDir;
using testing::TestApp;

constexpr size_t kHugeLine = 100u << 20;

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs work in a child process and returns how far it raised the child's
// peak memory, in kilobytes (-1 when the child failed).
long extraPeakKilobytesOf(const std::function<void()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const long before = peakKilobytes();
    try {
      work();
    } catch (...) {
    }
    const long extra = peakKilobytes() - before;
    (void)!write(fds[1], &extra, sizeof extra);
    _exit(0);
  }
  close(fds[1]);
  long extra = -1;
  if (read(fds[0], &extra, sizeof extra) != sizeof extra) extra = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return extra;
}

TEST(BoundedReading, AHundredMegabyteLineNeverFillsMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's own memory counts in the peak";
#endif
  TempDir dir;
  const std::string huge = (dir.path() / "huge").string();
  {
    std::ofstream out(huge, std::ios::binary);
    const std::string block(1 << 20, '4');
    for (size_t i = 0; i < kHugeLine / block.size(); ++i) out << block;
    out << "\r\n";
  }
  for (const char* name : {"PRINTER.DAT", "TERSEFIL.CFG", "TERSEFIL.TMP"})
    std::filesystem::create_symlink(huge, dir.path() / name);

  struct Case {
    const char* name;
    std::function<void(App&)> read;
  } cases[] = {
      {"PRINTER.DAT", [](App& app) { loadDefaultPrinter(app); }},
      {"a driver file", [&](App& app) { loadDriverFile(app, huge); }},
      {"TERSEFIL.CFG", [](App& app) { loadConfiguration(app.settings); }},
      {"the print job", [](App& app) { printCrunchedFile(app); }},
      {"the viewer",
       [&](App& app) {
         app.settings.run.inputFileName = huge;
         viewInputFile(app);
       }},
      {"the preview", [](App& app) { previewFirstPage(app); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long extra = extraPeakKilobytesOf([&] {
      TestApp t;
      t.startLikeProgram();
      t.settings.saved.dataPath = dir.str() + "/";
      t.settings.run.tempFilePath = dir.str() + "/TERSEFIL.TMP";
      t.settings.run.linesPerPage = 49;
      t.settings.run.autoMode = 1;
      // Every question or wait is answered; the viewer turns its pages.
      for (int i = 0; i < 4000; ++i) t.terminal.pressEnter();
      // What is printed goes nowhere, so only the reading counts.
      platform::PrinterDevice nowhere = platform::PrinterDevice::forTarget("/dev/null", dir.str());
      App app{t.settings, t.console, t.system, nowhere};
      c.read(app);
    });
    ASSERT_GE(extra, 0);
    // The reading buffer and the screen, not the line.
    EXPECT_LT(extra, 24 * 1024) << "kilobytes";
  }
}

}  // namespace
}  // namespace tf
