// The virtual printer's PDF beside the printer stream and beside
// enscript -2r | ps2pdf, in one run: sheets a second, bytes a sheet and peak
// memory.
//
//   pdf_bench [--program PATH] [MB]    default 10: the size of each document
//   pdf_bench --cups STREAM N COUNT     one CUPS run, for a profiler
//
// Two documents of that size: the benchmarks' generated prose, and
// samples/multi-script.txt (every script the program prints) repeated.  For
// each: enscript -2r | ps2pdf (Debian's enscript and ghostscript, installed
// when missing and this runs as root, else left out with a note), then for
// every printer type:
//   stream  batch mode printing to a file: the crunch and the printer stream
//   pdf     batch mode printing to a PDF file: the main job for most users
//   render  --render of the stream to PDF: the virtual printer alone
//   cups    the stream through the CUPS PDF printer into a job that takes
//           the bytes as a scheduler would and keeps only their count
// Every run is a child timed from fork to exit, with its peak memory from
// wait4; best of three.  "KB >1st" is a sheet's bytes after the first sheet
// (which brings the glyphs it uses).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/crunch_runs.h"
#include "bench/printer_stream.h"
#include "bench/prose.h"
#include "bench/runs.h"
#include "bench/tools.h"
#include "platform/cups_job.h"
#include "platform/printer_device.h"
#include "virtual_printer/cups_pdf_sink.h"
#include "virtual_printer/printer_model.h"

#ifndef TERSEFILE_PROGRAM
#define TERSEFILE_PROGRAM "tersefile"
#endif

namespace {

namespace fs = std::filesystem;
using bench::RunResult;

constexpr int kRuns = 3;
constexpr const char* kTypes[] = {"1", "2", "3", "4", "5"};

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's PDF: its sheets, and the bytes up to the end of the first
// page object.
struct PdfShape {
  long sheets = 0;
  uint64_t bytes = 0;
  uint64_t firstSheet = 0;
};

// Read in blocks: the benchmark itself stays small, since a child started
// from it is charged with its peak memory.
PdfShape shapeOf(const std::string& path) {
  PdfShape shape;
  const std::string page = "/Type /Page /Parent";
  std::ifstream in(path, std::ios::binary);
  std::string block(1 << 16, '\0'), text;
  bool seekEnd = false;  // the first page object's end is still to be found
  uint64_t offset = 0;   // of text in the file
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    text.append(block.data(), static_cast<size_t>(in.gcount()));
    shape.bytes += static_cast<uint64_t>(in.gcount());
    size_t done = 0, first = 0;
    for (size_t at = text.find(page); at != std::string::npos; at = text.find(page, at + 1)) {
      if (shape.sheets++ == 0) {
        seekEnd = true;
        first = at;
      }
      done = at + 1;
    }
    if (seekEnd) {
      const size_t end = text.find("endobj", first);
      if (end != std::string::npos) {
        shape.firstSheet = offset + end;
        seekEnd = false;
      }
    }
    // Keep what a marker cut by the block's end needs.
    const size_t keep = std::max(done, text.size() > page.size() ? text.size() - page.size() : 0);
    if (!seekEnd) {
      offset += keep;
      text.erase(0, keep);
    }
  }
  return shape;
}

// Pages of any PDF, as pdfinfo reads them.
long pdfinfoPages(const std::string& path, const std::string& dir) {
  const std::string out = dir + "/pdfinfo.txt";
  bench::runTool({"pdfinfo", path}, out);
  long pages = 0;
  std::istringstream lines(readAll(out));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Pages:", 0) == 0) pages = std::atol(line.c_str() + 6);
  }
  return pages;
}

void makeMultiScript(const std::string& path, uint64_t bytes) {
  const std::string sample = readAll(bench::sourceFile("samples/multi-script.txt"));
  std::ofstream out(path, std::ios::binary);
  for (uint64_t written = 0; written < bytes && !sample.empty(); written += sample.size()) out << sample;
}

// A CUPS job that takes every byte and keeps their count.
class CountingJob : public tf::platform::CupsJob {
 public:
  explicit CountingJob(uint64_t& bytes) : bytes_(bytes) {}
  bool start(const std::string&, Format, tf::platform::PrinterWait&, std::string&) override { return true; }
  bool write(std::string_view bytes, tf::platform::PrinterWait&, std::string&) override {
    bytes_ += bytes.size();
    return true;
  }
  bool finish(tf::platform::PrinterWait&, std::string&) override { return true; }

 private:
  uint64_t& bytes_;
};

// In a child: the stream as one print job on the CUPS PDF printer; the
// job's bytes go to countFile.
int cupsInChild(const std::string& stream, const std::string& type, const std::string& countFile) {
  uint64_t bytes = 0;
  const tf::PrinterModel model = *tf::printerModelForNumber(type);
  tf::CupsPdfPrinter printer(
      [&bytes](tf::platform::PrinterWait&, std::string&) { return std::make_unique<CountingJob>(bytes); },
      [model] { return model; }, [] { return std::string("bench"); }, {});
  tf::platform::PrinterDevice device([&printer](tf::platform::PrinterWait& wait, std::string& error) {
    return printer.openSink(wait, error);
  });
  std::ifstream in(stream, std::ios::binary);
  std::vector<char> block(1 << 16);
  {
    // Batched as a print job sends its lines: the device sends its pieces.
    tf::platform::PrinterDevice::Batch batch(device);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
      device.printerWrite(std::string_view(block.data(), static_cast<size_t>(in.gcount())), false);
    }
  }
  device.endJob();
  std::ofstream(countFile) << bytes << "\n";
  return bytes > 0 ? 0 : 1;
}

RunResult inChild(const std::function<int()>& body) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return bench::waitFor(pid, start);
}

RunResult best(const std::function<RunResult()>& run) { return bench::bestOf(kRuns, run); }

void header() {
  std::printf("  %-26s %8s %9s %10s %9s %9s %8s\n", "", "sheets", "seconds", "sheets/s", "KB/sheet",
              "KB >1st", "peak MB");
}

void row(const std::string& name, const RunResult& r, long sheets, uint64_t bytes, double afterFirst) {
  if (!r.ok || sheets <= 0) {
    std::printf("  %-26s failed\n", name.c_str());
    return;
  }
  std::printf("  %-26s %8ld %9.3f %10.0f %9.2f ", name.c_str(), sheets, r.seconds, sheets / r.seconds,
              bytes / 1e3 / static_cast<double>(sheets));
  if (afterFirst >= 0) {
    std::printf("%9.2f", afterFirst / 1e3);
  } else {
    std::printf("%9s", "");
  }
  std::printf(" %8.1f\n", r.maxRssKb / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--cups") == 0) return cupsInChild(argv[2], argv[3], argv[4]);
  std::string program = TERSEFILE_PROGRAM;
  int megabytes = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      program = argv[++i];
    } else {
      megabytes = std::atoi(argv[i]);
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  program = fs::absolute(program).string();
  if (!fs::exists(program)) {
    std::fprintf(stderr, "pdf_bench: %s: no such program (give --program PATH)\n", program.c_str());
    return 1;
  }
  char pattern[] = "/tmp/pdf_bench.XXXXXX";
  const char* dirName = ::mkdtemp(pattern);
  if (dirName == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dirName;
  // The program's own data directory, so no settings of the user's count.
  fs::create_directories(dir + "/data");
  ::setenv("TERSEFIL", (dir + "/data").c_str(), 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::unsetenv("TFPRINTER");
  const bool enscript = bench::haveTool("enscript", "enscript") && bench::haveTool("ps2pdf", "ghostscript");
  std::printf("program: %s\n", program.c_str());

  const std::string out = dir + "/out";
  auto batch = [&](const std::string& type, const std::string& doc, const std::string& target) {
    return best([&] {
      fs::remove(target);
      return bench::runTool({"sh", "-c", "exec \"$0\" --batch -p \"$1\" -o \"$2\" \"$3\" 2> /dev/null",
                             program, type, target, doc},
                            "");
    });
  };

  struct Document {
    const char* name;
    std::string path;
  };
  const std::vector<Document> documents = {{"prose", dir + "/prose.txt"},
                                           {"multi-script", dir + "/multi.txt"}};
  bench::generateDocument(documents[0].path, static_cast<uint64_t>(megabytes) * 1000000, 20261221);
  makeMultiScript(documents[1].path, static_cast<uint64_t>(megabytes) * 1000000);

  for (const Document& doc : documents) {
    std::printf("\n%s, %d MB\n", doc.name, megabytes);
    header();
    if (enscript) {
      const std::string pdf = out + "-enscript.pdf";
      const RunResult r = best([&] {
        fs::remove(pdf);
        return bench::runTool(
            {"sh", "-c", "enscript -2r -q -p - \"$0\" 2> /dev/null | ps2pdf - \"$1\"", doc.path, pdf}, "");
      });
      row("enscript -2r | ps2pdf", r, pdfinfoPages(pdf, dir), bench::sizeOf(pdf), -1);
      fs::remove(pdf);
    }
    for (const std::string type : kTypes) {
      const std::string stream = out + ".prn", pdf = out + ".pdf", rendered = out + "-render.pdf";
      const RunResult streamRun = batch(type, doc.path, stream);
      const RunResult pdfRun = batch(type, doc.path, pdf);
      PdfShape shape = shapeOf(pdf);
      // Another build's PDF (cairo's, before this writer) is counted by pdfinfo.
      const bool own = shape.sheets > 0;
      if (!own) shape.sheets = pdfinfoPages(pdf, dir);
      const double afterFirst =
          own && shape.sheets > 1
              ? static_cast<double>(shape.bytes - shape.firstSheet) / static_cast<double>(shape.sheets - 1)
              : -1;
      const RunResult renderRun = best([&] {
        return bench::runTool({program, "--render", stream, rendered, "--printer", type}, "");
      });
      const std::string countFile = dir + "/count";
      const RunResult cupsRun =
          best([&] { return inChild([&] { return cupsInChild(stream, type, countFile); }); });
      const uint64_t cupsBytes = std::strtoull(readAll(countFile).c_str(), nullptr, 10);
      row("type " + type + " stream", streamRun, shape.sheets, bench::sizeOf(stream), -1);
      row("type " + type + " pdf", pdfRun, shape.sheets, shape.bytes, afterFirst);
      row("type " + type + " render (stream to pdf)", renderRun, shape.sheets, bench::sizeOf(rendered), -1);
      row("type " + type + " cups pdf job", cupsRun, shape.sheets, cupsBytes, -1);
      for (const std::string& path : {stream, pdf, rendered}) fs::remove(path);
    }
  }
  std::printf(
      "\ngoal: over 1000 sheets a second for pdf, render and cups on every type; at most 3 KB a dense sheet "
      "after the first; peak memory the same for every size\n");
  fs::remove_all(dir);
  return 0;
}
