// The virtual printer's speed and memory: the printer stream of a crunched
// document rendered to PDF (and, for one size, PNG), for printer types 1 and
// 4.
//
//   render_bench [MB ...]              default: 10 30 (and 1 for PNG)
//   render_bench --render STREAM OUT N one render, for a profiler
//   render_bench --stream DOC N STREAM the printer stream of a document
//
// Each document is generated (fixed seed), crunched in two columns as
// automatic mode does it, and printed by the real print job into a stream
// file (the laser's begins with the soft font TINY3.SFP, as start-up sends
// it).  The stream is then rendered in a forked child, timed from fork to
// exit, with its peak memory from wait4; best of three runs.  Memory should
// not grow with the number of pages: compare the sizes.  PNG sheets are
// 2550 x 3300 pixels each, so PNG is measured on a 1 MB document only.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/printer_stream.h"
#include "bench/prose.h"
#include "bench/runs.h"
#include "core/line_reader.h"
#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/page_assembly.h"
#include "crunch/layout_settings.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "print/print_job.h"
#include "print/printer_selection.h"
#include "print/printer_types.h"
#include "ui/app.h"
#include "ui/console.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/render_printer_stream.h"

namespace {

namespace fs = std::filesystem;
using bench::bestOf;
using bench::generateDocument;
using bench::makeStream;
using bench::renderInChild;
using bench::RunResult;
using bench::waitFor;

RunResult renderRun(const std::string& stream, const std::string& output, const std::string& type,
                    const std::string& pagesFile) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(renderInChild(stream, output, type, pagesFile));
  return waitFor(pid, start);
}

long readPages(const std::string& path) {
  long pages = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages;
}

uint64_t sizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--render") == 0) return renderInChild(argv[2], argv[3], argv[4], "");
  if (argc >= 5 && std::strcmp(argv[1], "--stream") == 0) {
    const std::string dir = fs::path(argv[4]).parent_path().string();
    return makeStream(argv[2], dir.empty() ? "." : dir, argv[3], argv[4]) ? 0 : 1;
  }
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1, 10, 30};
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  char pattern[] = "/tmp/render_bench.XXXXXX";
  const char* dirName = ::mkdtemp(pattern);
  if (dirName == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dirName;
  const std::string pagesFile = dir + "/pages";

  std::printf("%-28s %8s %8s %9s %10s %9s %10s %9s\n", "", "stream", "pages", "seconds", "pages/s", "cpu s",
              "peak MB", "out MB");
  for (const int megabytes : sizes) {
    const std::string doc = dir + "/doc.txt";
    generateDocument(doc, static_cast<uint64_t>(megabytes) * 1000000, 20261220 + megabytes);
    for (const std::string type : {"1", "4"}) {
      const std::string stream = dir + "/stream" + type + ".prn";
      if (!makeStream(doc, dir, type, stream)) {
        std::fprintf(stderr, "the print job failed\n");
        return 1;
      }
      const std::vector<std::string> outputs =
          megabytes <= 1 ? std::vector<std::string>{"pdf", "png"} : std::vector<std::string>{"pdf"};
      for (const std::string& kind : outputs) {
        const std::string output = dir + "/out." + kind;
        // PNG sheets are written at 300 dots per inch: one run is plenty.
        const RunResult r =
            bestOf(kind == "pdf" ? 3 : 1, [&] { return renderRun(stream, output, type, pagesFile); });
        const long pages = readPages(pagesFile);
        char name[64];
        std::snprintf(name, sizeof name, "%d MB doc, type %s, %s", megabytes, type.c_str(), kind.c_str());
        if (!r.ok) {
          std::printf("%-28s failed\n", name);
          continue;
        }
        uint64_t outBytes = sizeOf(output);
        if (kind == "png") {
          outBytes = 0;
          for (long p = 1; p <= pages; ++p) {
            const std::string png = dir + "/out-" + std::to_string(p) + ".png";
            outBytes += sizeOf(png);
            fs::remove(png);
          }
        }
        std::printf("%-28s %7.1fM %8ld %9.3f %10.1f %9.3f %10.1f %9.1f\n", name, sizeOf(stream) / 1e6, pages,
                    r.seconds, pages / r.seconds, r.cpuSeconds, r.maxRssKb / 1024.0, outBytes / 1e6);
        fs::remove(output);
      }
      fs::remove(stream);
    }
    fs::remove(doc);
  }
  std::printf("goal: at least 50 pages a second to PDF; peak memory the same for every size\n");
  fs::remove_all(dir);
  return 0;
}
