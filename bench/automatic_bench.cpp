// The program's main job as a user runs it, side by side with cp, pr,
// enscript and the crunch engine, on generated prose; then the virtual
// printer's PNG rate.
//
//   automatic_bench [MB ...]          default: 10 100 1000
//   automatic_bench --program PATH [MB ...]   another build of the program
//   automatic_bench --no-png [MB ...]          without the PNG rate
//
// Automatic mode is the built program in a pseudo-terminal of 80 x 25 cells
// (TERM=xterm-256color), with a data directory whose PRINTER.DAT selects
// printer type 1, TFPRINTER naming a file and the document on the command
// line; Enter is typed when the printer reminder shows, as a user would.
// It crunches the document into tersefil.tmp and prints that to the file.
// Its time runs from fork to exit and includes the program's two pauses of
// 0.1 s (after the reminder's OK, and its wait for the key).
//
// Beside it: cp; pr -2 -t -W 136 -l 53 (two columns, the sheet width of
// printer type 1); enscript -2r (installed here when it is missing and this
// runs as root, else skipped); the crunch engine alone and the crunch with
// its screen on a headless console; and the I/O floor of the engine: the
// document read and the crunched file's size written, both in 1 MiB blocks.
// Every run is a child timed from fork to exit with its peak memory from
// wait4; best of three (one at 1 GB and more).  Before every run the page
// cache is written back (sync), so that no run pays for the writes of the one
// before.  One run of this program measures everything on the same machine
// state.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/crunch_runs.h"
#include "bench/printer_stream.h"
#include "bench/prose.h"
#include "bench/runs.h"
#include "bench/terminal_run.h"
#include "bench/tools.h"

#ifndef TERSEFILE_PROGRAM
#define TERSEFILE_PROGRAM "tersefile"
#endif

namespace {

namespace fs = std::filesystem;
using bench::bestOf;
using bench::runCrunch;
using bench::RunResult;
using bench::runTool;
using bench::sizeOf;

// Reads document and writes outBytes to output, both in blocks of 1 MiB:
// the least any crunch of the document must do.
RunResult ioFloor(const std::string& document, const std::string& output, uint64_t outBytes) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char> block(1 << 20, 'x');
    const int in = ::open(document.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) ::_exit(1);
    uint64_t written = 0;
    for (;;) {
      const ssize_t n = ::read(in, block.data(), block.size());
      if (n < 0) ::_exit(1);
      if (n == 0) break;
      const size_t size = std::min<uint64_t>(block.size(), outBytes - std::min(outBytes, written));
      if (size > 0 && ::write(out, block.data(), size) != static_cast<ssize_t>(size)) ::_exit(1);
      written += size;
    }
    while (written < outBytes) {
      const size_t size = std::min<uint64_t>(block.size(), outBytes - written);
      if (::write(out, block.data(), size) != static_cast<ssize_t>(size)) ::_exit(1);
      written += size;
    }
    ::close(out);
    ::_exit(0);
  }
  return bench::waitFor(pid, start);
}

struct Job {
  std::string program;
  std::string work;  // the working directory: the document, tersefil.tmp
  std::string data;  // the data directory with PRINTER.DAT
  std::string printerFile;
};

RunResult automaticMode(const Job& job, const std::string& documentName) {
  fs::remove(job.printerFile);
  fs::remove(job.work + "/tersefil.tmp");
  ::sync();
  bench::TerminalRun run;
  run.argv = {job.program, documentName};
  run.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "TERSEFIL=" + job.data,
                     "TFPRINTER=" + job.printerFile, "PATH=/usr/bin:/bin"};
  if (const char* home = std::getenv("HOME")) run.environment.push_back(std::string("HOME=") + home);
  run.directory = job.work;
  run.waitFor = "Make sure your printer";
  run.reply = "\r";
  return bench::runInTerminal(run);
}

void printRow(const char* name, const RunResult& r, double megabytes, uint64_t outBytes) {
  if (!r.ok) {
    std::printf("  %-38s failed\n", name);
    return;
  }
  std::printf("  %-38s %8.3f s %9.1f MB/s %7.1f MB peak %9.1f MB out\n", name, r.seconds,
              megabytes / r.seconds, r.maxRssKb / 1024.0, outBytes / 1e6);
}

// The virtual printer's PNG sheets of a 1 MB document, printer types 1 and 4.
void pngRate(const std::string& dir) {
  const std::string doc = dir + "/png-doc.txt";
  bench::generateDocument(doc, 1000000, 20261221);
  const std::string pagesFile = dir + "/pages";
  std::printf("\nvirtual printer, PNG at 300 dpi (2550 x 3300 sheets), 1 MB document\n");
  for (const std::string type : {"1", "4"}) {
    const std::string stream = dir + "/stream.prn";
    if (!bench::makeStream(doc, dir, type, stream)) {
      std::printf("  type %s: the print job failed\n", type.c_str());
      continue;
    }
    const std::string output = dir + "/sheet.png";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(bench::renderInChild(stream, output, type, pagesFile));
    const RunResult r = bench::waitFor(pid, start);
    long pages = 0;
    if (std::FILE* f = std::fopen(pagesFile.c_str(), "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    uint64_t bytes = 0;
    for (long p = 1; p <= pages; ++p) {
      const std::string png = dir + "/sheet-" + std::to_string(p) + ".png";
      bytes += sizeOf(png);
      fs::remove(png);
    }
    if (!r.ok) {
      std::printf("  type %s: failed\n", type.c_str());
    } else {
      std::printf(
          "  type %s: %ld sheets in %.3f s, %.1f sheets/s, %.1f KB a sheet, %.1f MB peak  (goal >= 30)\n",
          type.c_str(), pages, r.seconds, pages / r.seconds, bytes / 1e3 / std::max(1L, pages),
          r.maxRssKb / 1024.0);
    }
    fs::remove(stream);
  }
  fs::remove(doc);
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = TERSEFILE_PROGRAM;
  std::vector<int> sizes;
  bool png = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-png") == 0) {
      png = false;
    } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else {
      sizes.push_back(std::atoi(argv[i]));
    }
  }
  if (sizes.empty()) sizes = {10, 100, 1000};
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  program = fs::absolute(program).string();
  if (!fs::exists(program)) {
    std::fprintf(stderr, "automatic_bench: %s: no such program (give --program PATH)\n", program.c_str());
    return 1;
  }

  char pattern[] = "/tmp/automatic_bench.XXXXXX";
  const char* dirName = ::mkdtemp(pattern);
  if (dirName == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dirName;
  // Every run names the document as a user would, from its directory, so
  // that the engine's headers are those of automatic mode.
  Job job{program, dir + "/work", dir + "/data", dir + "/printer.out"};
  fs::create_directories(job.work);
  fs::create_directories(job.data);
  if (std::FILE* f = std::fopen((job.data + "/PRINTER.DAT").c_str(), "wb")) {
    std::fputs("1\r\n", f);
    std::fclose(f);
  }
  if (::chdir(job.work.c_str()) != 0) {
    std::perror(job.work.c_str());
    return 1;
  }
  const bool enscript = bench::haveTool("enscript", "enscript");
  std::printf("program: %s\n", program.c_str());

  for (const int megabytes : sizes) {
    const int runs = megabytes >= 1000 ? 1 : 3;
    const std::string doc = "doc.txt";
    const std::string out = dir + "/out";
    const std::string crunched = dir + "/TERSEFIL.TMP";
    bench::generateDocument(doc, static_cast<uint64_t>(megabytes) * 1000000, 20261220 + megabytes);
    const double mb = sizeOf(doc) / 1e6;
    std::printf("\n%.1f MB of prose, best of %d\n", mb, runs);
    runTool({"cat", doc}, "/dev/null");  // the page cache holds the document for every run
    // Each output written afresh, with nothing left to write back.
    auto fresh = [](const std::string& path) {
      fs::remove(path);
      ::sync();
    };

    const RunResult cp = bestOf(runs, [&] {
      fresh(out);
      return runTool({"cp", doc, out}, "");
    });
    printRow("cp", cp, mb, sizeOf(out));
    const RunResult pr = bestOf(runs, [&] {
      fresh(out);
      return runTool({"pr", "-2", "-t", "-W", "136", "-l", "53", doc}, out);
    });
    printRow("pr -2 -t -W 136 -l 53", pr, mb, sizeOf(out));
    RunResult ens;
    if (enscript) {
      ens = bestOf(runs, [&] {
        fresh(out);
        return runTool({"enscript", "-2r", "-q", "-p", out, doc}, "");
      });
      printRow("enscript -2r", ens, mb, sizeOf(out));
    }
    fs::remove(out);

    auto crunchRun = [&](bool progress) {
      fresh(crunched);
      return runCrunch(doc, crunched, progress);
    };
    const RunResult engine = bestOf(runs, [&] { return crunchRun(false); });
    const uint64_t crunchedBytes = sizeOf(crunched);
    printRow("crunch engine", engine, mb, crunchedBytes);
    const RunResult floor = bestOf(runs, [&] {
      fresh(out);
      return ioFloor(doc, out, crunchedBytes);
    });
    printRow("I/O floor (read doc, write crunch size)", floor, mb, sizeOf(out));
    fs::remove(out);
    const RunResult progress = bestOf(runs, [&] { return crunchRun(true); });
    printRow("crunch with progress (headless)", progress, mb, sizeOf(crunched));

    const RunResult automatic = bestOf(runs, [&] { return automaticMode(job, "doc.txt"); });
    const uint64_t printed = sizeOf(job.printerFile);
    printRow("automatic mode, crunch + print", automatic, mb, printed);
    if (automatic.ok && sizeOf(job.work + "/tersefil.tmp") != crunchedBytes)
      std::printf("  warning: automatic mode's crunched file differs in size from the engine's\n");

    if (automatic.ok && pr.ok) {
      std::printf("  automatic mode: %.1fx the throughput of pr (goal >= %dx)",
                  pr.seconds / automatic.seconds, megabytes >= 1000 ? 8 : 5);
      if (enscript && ens.ok) std::printf(", %.1fx enscript", ens.seconds / automatic.seconds);
      std::printf(", %.2fx the time of cp, peak %.1f MB (goal < 12)\n", automatic.seconds / cp.seconds,
                  automatic.maxRssKb / 1024.0);
    }
    if (engine.ok && floor.ok && progress.ok) {
      std::printf(
          "  engine: %.0f MB/s (goal >= 1000), %.2fx its I/O floor (goal <= 2); "
          "with progress %.2fx the engine (goal <= 1.1)\n",
          mb / engine.seconds, engine.seconds / floor.seconds, progress.seconds / engine.seconds);
    }
    fs::remove(doc);
    fs::remove(crunched);
    fs::remove(job.printerFile);
    fs::remove(job.work + "/tersefil.tmp");
  }

  if (png) pngRate(dir);
  fs::remove_all(dir);
  return 0;
}
