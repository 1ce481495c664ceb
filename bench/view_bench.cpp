// The sheet viewer's speed and memory beside the virtual printer's whole
// document as PNG, on generated prose (as automatic_bench generates it).
//
//   view_bench [MB ...]           default: 10 100
//   view_bench --no-png [MB ...]  without the whole document as PNG
//
// For printer types 1 and 4 on Letter, a forked child does what tersefile
// --view does: it crunches the document, the print job's stream going into
// a sheet index, then runs the viewer on a headless terminal the size of an
// xterm window of 165 x 100 cells (1320 x 1700 pixels) drawing in kitty's
// protocol, each picture encoded as the real terminal sends it (the sheet's
// PNG in base64 chunks).  It reports the time from the crunch's end to the
// first sheet shown, the median and the longest of 20 sheet changes (PgDn,
// one after another as soon as each sheet shows), the time until every
// sheet is counted and to show the last one then, and the sixel and braille
// encodings of a picture; the child's peak memory comes from wait4.
// Beside it, another child renders the whole document's printer stream to
// PNG files, as TFPRINTER=NAME.png does, timed from fork to exit.
// Goals: the first sheet within 0.5 s of the crunch's end, a sheet change
// within 0.2 s, under 40 MB.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/printer_stream.h"
#include "bench/prose.h"
#include "bench/runs.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/image_encoding.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "print/printer_selection.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "shell/one_line_messages.h"
#include "shell/sheet_view.h"
#include "shell/startup.h"
#include "ui/app.h"
#include "ui/console.h"
#include "ui/key_queue.h"
#include "viewer/sheet_picture.h"
#include "viewer/sheet_viewer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr int kChanges = 20;
const tf::platform::WindowSize kWindow{100, 165, 1320, 1700};

// The headless terminal, noting when each picture has gone out, encoded as
// kitty's protocol sends it.
class TimedTerminal : public tf::platform::HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  void presentImage(const tf::platform::GreyImage& image, const tf::platform::CellArea& area) override {
    HeadlessTerminal::presentImage(image, area);
    bytes += tf::platform::kittyImage(image, area.cols, area.rows, 1).size();
    shown.push_back(Clock::now());
  }
  // A wait for input with a time limit that no key ends sleeps as a
  // terminal's would, so the viewer's polls while sheets are counted take
  // no more of the machine than they do on a terminal.
  bool waitForInput(double seconds) override {
    const bool input = HeadlessTerminal::waitForInput(seconds);
    if (!input) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 0.1)));
    return input;
  }
  std::vector<Clock::time_point> shown;
  uint64_t bytes = 0;
};

struct Figures {
  double crunch = 0, first = 0, medianChange = 0, longestChange = 0, counted = 0, last = 0;
  double sixel = 0, braille = 0;
  long long sheets = 0;
  double kittyKb = 0;
};

// What --view does, timed; the figures written to path.  0 when it went.
int viewInChild(const std::string& document, const std::string& type, const std::string& dir,
                const std::string& path) {
  tf::Settings settings;
  tf::selectPrinterType(settings.run.printerType, type);
  tf::setBuiltInCodes(settings);
  settings.run.paper = tf::Paper::letter;
  settings.saved.dataPath = bench::sourceFile("data") + "/";  // the laser's TINY3.SFP
  settings.run.laserFontFound = tf::laserFontAvailable(settings);
  tf::platform::System system;
  std::string error;
  setenv("TMPDIR", dir.c_str(), 1);
  std::unique_ptr<tf::SheetIndex> index = tf::openSheetIndex(settings, system, error);
  if (!index) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Figures f;
  Clock::time_point crunched;
  {
    tf::platform::VirtualClock terminalClock;
    tf::platform::HeadlessTerminal terminal(terminalClock, false);
    terminal.setIdleLimit(0);
    tf::platform::RealClock clock;
    tf::Console console(terminal, clock);
    tf::platform::PrinterDevice sheets(
        [&index](tf::platform::PrinterWait&, std::string&) { return index->sink(); });
    tf::OneLineMessages messages([](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });
    tf::App app{settings, console, system, sheets};
    app.unattended = &messages;
    const auto start = Clock::now();
    const tf::AutomaticOutcome outcome =
        tf::crunchAndPrint(app, document, dir + "/crunched.tmp", [](tf::App& a) {
          if (a.settings.run.printerType.laser()) tf::downloadLaserFont(a);
        });
    index->endStream();
    crunched = Clock::now();
    f.crunch = std::chrono::duration<double>(crunched - start).count();
    if (outcome != tf::AutomaticOutcome::printed) return 1;
  }

  // When every sheet is counted, while the viewer goes on.
  std::thread counting([&] {
    index->waitCounted();
    f.counted = since(crunched);
  });

  // The viewer: PgDn as soon as each sheet shows, then Q.
  tf::platform::VirtualClock clock;
  TimedTerminal terminal(clock, false);
  terminal.setWindowSize(kWindow);
  for (int i = 0; i < kChanges; ++i) {
    terminal.whenWaiting();
    terminal.pressKey(tf::key::extended(tf::key::kPageDown));
  }
  terminal.answer("q");
  tf::Console console(terminal, clock);
  tf::SheetViewerSetup setup = tf::sheetViewerSetup(settings, document, "nothing");
  tf::runSheetViewer(console, *index, setup);
  if (terminal.shown.size() < 2) return 1;
  f.first = std::chrono::duration<double>(terminal.shown.front() - crunched).count();
  std::vector<double> changes;
  for (size_t i = 1; i < terminal.shown.size(); ++i)
    changes.push_back(std::chrono::duration<double>(terminal.shown[i] - terminal.shown[i - 1]).count());
  std::sort(changes.begin(), changes.end());
  f.medianChange = changes[changes.size() / 2];
  f.longestChange = changes.back();
  f.kittyKb = terminal.bytes / 1e3 / static_cast<double>(terminal.shown.size());

  // Every sheet counted, then the last one shown, encoded as kitty's.
  counting.join();
  f.sheets = index->sheetsKnown();
  auto start = Clock::now();
  tf::SheetView view;
  const tf::SheetRaster last = index->drawSheet(f.sheets);
  const tf::SheetPicture picture = tf::sheetPicture(last, view, kWindow, kWindow.rows - 1);
  const std::string kitty = tf::platform::kittyImage(picture.image, picture.area.cols, picture.area.rows, 1);
  f.last = since(start);
  start = Clock::now();
  const std::string sixel = tf::platform::sixelImageInBands(
      picture.image, picture.area.cols, picture.area.rows, kWindow.cellWidth(), kWindow.cellHeight(),
      [](int) { return std::string(); });
  f.sixel = since(start);
  start = Clock::now();
  const auto braille = tf::platform::characterRows(picture.image, picture.area.cols, picture.area.rows, true);
  f.braille = since(start);
  if (kitty.empty() || sixel.empty() || braille.empty()) return 1;

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 1;
  std::fwrite(&f, sizeof f, 1, out);
  std::fclose(out);
  return 0;
}

// The whole document as PNG sheets in a child; the sheets made, or -1.
long long wholeAsPng(const std::string& document, const std::string& type, const std::string& dir,
                     bench::RunResult& result) {
  const std::string stream = dir + "/stream.prn";
  if (!bench::makeStream(document, dir, type, stream)) return -1;
  const std::string pagesFile = dir + "/pages", output = dir + "/png/sheet.png";
  fs::create_directories(dir + "/png");
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(bench::renderInChild(stream, output, type, pagesFile));
  result = bench::waitFor(pid, start);
  long long pages = -1;
  if (std::FILE* f = std::fopen(pagesFile.c_str(), "r")) {
    if (std::fscanf(f, "%lld", &pages) != 1) pages = -1;
    std::fclose(f);
  }
  fs::remove_all(dir + "/png");
  fs::remove(stream);
  fs::remove(pagesFile);
  return result.ok ? pages : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  bool png = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-png") == 0)
      png = false;
    else
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {10, 100};
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  char pattern[] = "/tmp/view_bench.XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = made;

  std::printf("the sheet viewer on Letter in %d x %d cells (%d x %d pixels), kitty's protocol\n",
              kWindow.cols, kWindow.rows, kWindow.pixelWidth, kWindow.pixelHeight);
  std::printf("%-12s %7s %8s %10s %9s %9s %9s %8s %8s %8s %8s\n", "", "sheets", "crunch s", "1st sheet",
              "change", "longest", "counted", "last", "sixel", "braille", "peak MB");
  int status = 0;
  for (const int megabytes : sizes) {
    const std::string document = dir + "/doc.txt";
    bench::generateDocument(document, static_cast<uint64_t>(megabytes) * 1000000, 20261220 + megabytes);
    for (const std::string type : {"1", "4"}) {
      const std::string figuresFile = dir + "/figures";
      const auto start = Clock::now();
      const pid_t pid = ::fork();
      if (pid == 0) ::_exit(viewInChild(document, type, dir, figuresFile));
      const bench::RunResult r = bench::waitFor(pid, start);
      Figures f;
      bool read = false;
      if (std::FILE* in = std::fopen(figuresFile.c_str(), "rb")) {
        read = std::fread(&f, sizeof f, 1, in) == 1;
        std::fclose(in);
      }
      fs::remove(figuresFile);
      const std::string name = std::to_string(megabytes) + " MB type " + type;
      if (!r.ok || !read) {
        std::printf("%-12s the viewer's run failed\n", name.c_str());
        status = 1;
        continue;
      }
      std::printf(
          "%-12s %7lld %8.3f %9.3fs %8.3fs %8.3fs %8.2fs %7.3fs %7.3fs %7.3fs %8.1f   (%.0f KB a picture)\n",
          name.c_str(), f.sheets, f.crunch, f.first, f.medianChange, f.longestChange, f.counted, f.last,
          f.sixel, f.braille, r.maxRssKb / 1024.0, f.kittyKb);
      if (!png) continue;
      bench::RunResult whole;
      const long long sheets = wholeAsPng(document, type, dir, whole);
      if (sheets < 0) {
        std::printf("%-12s the whole document as PNG failed\n", "");
        status = 1;
        continue;
      }
      std::printf("%-12s the whole document as PNG: %lld sheets in %.1f s, %.1f sheets/s, %.1f MB peak\n", "",
                  sheets, whole.seconds, sheets / whole.seconds, whole.maxRssKb / 1024.0);
    }
    fs::remove(document);
  }
  std::printf("goals: 1st sheet < 0.5 s after the crunch, a change < 0.2 s, peak < 40 MB\n");
  fs::remove_all(dir);
  return status;
}
