// Crunch throughput and memory against cp, fold and pr on generated prose.
//
//   crunch_bench [MB ...]        default: 10 100
//   crunch_bench --crunch DOC OUT [--progress]   one crunch, for a profiler
//   crunch_bench --generate MB DOC   only the generated prose, for profiling
//   crunch_bench --terminal DOC OUT   the crunch with its screen, in the real
//                                     terminal it runs in (compare with
//                                     --crunch --progress)
//
// Each document is generated (fixed seed) into a temporary directory, then
// crunched as automatic mode does it (two columns, printer type 1: wrap
// point 64, 49 lines per mini-page), once by the engine alone and once as
// automatic mode runs it, with its screen on a headless console.  Every run
// is a forked child, timed from fork to exit, with its peak memory from
// wait4, so the generator does not count.
// The best of three runs is shown.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/crunch_runs.h"
#include "bench/prose.h"
#include "bench/runs.h"
#include "core/line_reader.h"
#include "crunch/crunch_document.h"
#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/page_assembly.h"
#include "crunch/layout_settings.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "platform/terminfo_terminal.h"
#include "print/print_job.h"
#include "print/printer_types.h"
#include "ui/app.h"
#include "ui/console.h"

namespace {

namespace fs = std::filesystem;
using bench::bestOf;
using bench::crunchInChild;
using bench::crunchOnConsole;
using bench::generateDocument;
using bench::kWordCount;
using bench::kWords;
using bench::Random;
using bench::runCrunch;
using bench::RunResult;
using bench::runTool;
using bench::sizeOf;

// One line of words, or of letters without a single space.
void generateSingleLine(const std::string& path, uint64_t bytes, bool spaces) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  Random random{42};
  std::string chunk;
  for (uint64_t written = 0; written < bytes; written += chunk.size()) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      if (spaces) {
        chunk += kWords[random.below(kWordCount)];
        chunk += ' ';
      } else {
        chunk += static_cast<char>('a' + random.below(26));
      }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
  }
  std::fclose(out);
}

// The same crunch in the real terminal this runs in (start it in tmux), timed
// on the real clock: what the terminal costs the crunch.
int crunchInTerminal(const std::string& document, const std::string& output) {
  std::setlocale(LC_CTYPE, "");
  std::string error;
  double seconds = 0;
  bool ok = false;
  {
    auto terminal = tf::platform::TerminfoTerminal::open(false, error);
    if (!terminal) {
      std::fprintf(stderr, "crunch_bench: %s\n", error.c_str());
      return 1;
    }
    tf::platform::RealClock clock;
    const auto start = std::chrono::steady_clock::now();
    ok = crunchOnConsole(*terminal, clock, document, output);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::fprintf(stderr, "crunch in the terminal: %.3f s\n", seconds);
  return ok ? 0 : 1;
}

void printRow(const char* name, const RunResult& r, double megabytes, uint64_t outBytes) {
  if (!r.ok) {
    std::printf("  %-34s failed\n", name);
    return;
  }
  std::printf("  %-34s %8.3f s %9.1f MB/s %8.1f MB peak %10.1f MB out\n", name, r.seconds,
              megabytes / r.seconds, r.maxRssKb / 1024.0, outBytes / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--terminal") == 0) return crunchInTerminal(argv[2], argv[3]);
  if (argc >= 4 && std::strcmp(argv[1], "--generate") == 0) {
    const int megabytes = std::atoi(argv[2]);
    generateDocument(argv[3], static_cast<uint64_t>(megabytes) * 1000000, 20261220 + megabytes);
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "--crunch") == 0) {
    return crunchInChild(argv[2], argv[3], argc >= 5 && std::strcmp(argv[4], "--progress") == 0);
  }
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10, 100};

  char pattern[] = "/tmp/crunch_bench.XXXXXX";
  const char* dirName = ::mkdtemp(pattern);
  if (dirName == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dirName;
  const int runs = 3;

  for (const int megabytes : sizes) {
    const std::string doc = dir + "/doc" + std::to_string(megabytes) + ".txt";
    const std::string out = dir + "/out";
    generateDocument(doc, static_cast<uint64_t>(megabytes) * 1000000, 20261220 + megabytes);
    const double mb = sizeOf(doc) / 1e6;
    std::printf("\n%.1f MB of prose (%s)\n", mb, doc.c_str());

    // Warm the page cache so the first timed run is no different.
    runTool({"cat", doc}, "/dev/null");

    const RunResult crunch = bestOf(runs, [&] { return runCrunch(doc, dir + "/TERSEFIL.TMP", false); });
    printRow("crunch (engine)", crunch, mb, sizeOf(dir + "/TERSEFIL.TMP"));
    const RunResult progress = bestOf(runs, [&] { return runCrunch(doc, dir + "/TERSEFIL.TMP", true); });
    printRow("crunch as automatic mode (headless)", progress, mb, sizeOf(dir + "/TERSEFIL.TMP"));
    const RunResult cp = bestOf(runs, [&] { return runTool({"cp", doc, dir + "/copy"}, ""); });
    printRow("cp doc copy", cp, mb, sizeOf(dir + "/copy"));
    const RunResult fold = bestOf(runs, [&] { return runTool({"fold", "-s", "-w", "64", doc}, out); });
    printRow("fold -s -w 64", fold, mb, sizeOf(out));
    const RunResult pr = bestOf(runs, [&] {
      return runTool({"pr", "-2", "-t", "-W", "136", "-l", "53", doc}, out);
    });
    printRow("pr -2 -t -W 136 -l 53", pr, mb, sizeOf(out));

    if (crunch.ok && pr.ok && cp.ok) {
      std::printf("  throughput vs pr:  engine %.1fx, with progress %.1fx   (goal >= 5x)\n",
                  pr.seconds / crunch.seconds, pr.seconds / progress.seconds);
      std::printf("  time vs cp:        engine %.2fx, with progress %.2fx   (goal <= 4x)\n",
                  crunch.seconds / cp.seconds, progress.seconds / cp.seconds);
      std::printf("  peak memory:       engine %.1f MB, with progress %.1f MB  (goal < 20 MB)\n",
                  crunch.maxRssKb / 1024.0, progress.maxRssKb / 1024.0);
    }
    fs::remove(doc);
    fs::remove(dir + "/copy");
    fs::remove(out);
  }

  // A single long line: the carry cuts it without copying its rest.
  for (const bool spaces : {true, false}) {
    const std::string doc = dir + "/oneline.txt";
    generateSingleLine(doc, 50 * 1000000, spaces);
    const double mb = sizeOf(doc) / 1e6;
    std::printf("\none line of %.1f MB, %s\n", mb, spaces ? "words" : "no space at all");
    const RunResult crunch = bestOf(1, [&] { return runCrunch(doc, dir + "/TERSEFIL.TMP", false); });
    printRow("crunch (engine)", crunch, mb, sizeOf(dir + "/TERSEFIL.TMP"));
    fs::remove(doc);
  }

  fs::remove_all(dir);
  return 0;
}
