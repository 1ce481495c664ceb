// The printer stream of a crunched document, and its rendering by the
// virtual printer: shared by the benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/line_reader.h"
#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/crunch_writer.h"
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

namespace bench {

// Turns a document into a printer stream file and renders that stream to an output file.
// makeStream crunches into a temporary file, then has the print job read the same settings and
// write the stream; renderInChild takes that stream and answers with an exit status, so a forked
// child can pass it to _exit. Both must be given the same printer type. Data files are located
// from this header's own path as compiled: /src/bench/printer_stream.h gives /src/data/TINY3.SFP.
inline std::string sourceFile(const char* relative) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / relative).string();
}

// The crunched file of the document as printer type "1" or "4" lays it out,
// then the print job's bytes into the stream file.
inline bool makeStream(const std::string& document, const std::string& dir, const std::string& type,
                       const std::string& stream) {
  tf::Settings settings;
  tf::selectPrinterType(settings.run.printerType, type);
  tf::setBuiltInCodes(settings);
  settings.run.autoMode = 1;
  settings.run.inputFileName = document;
  // The name is fixed, so calls that run at the same time each need their own dir.
  settings.run.tempFilePath = dir + "/TERSEFIL.TMP";
  tf::computeLayoutDefaults(settings);
  {
    tf::LineReader input(document);
    tf::CrunchWriter writer(settings.run.tempFilePath);
    tf::CrunchObserver observer;
    tf::CrunchResult result;
    tf::runCrunch(tf::crunchLayoutFrom(settings), result, input, writer, observer);
    tf::rememberCrunch(settings, result);
    // Closed before the print job below opens the crunched file.
    writer.close();
  }
  // copy_file throws when its target exists, so a stream left from an earlier run has to go first.
  std::filesystem::remove(stream);
  if (type == "4") std::filesystem::copy_file(sourceFile("data/TINY3.SFP"), stream);
  tf::platform::VirtualClock clock;
  tf::platform::HeadlessTerminal terminal(clock, false);
  tf::Console console(terminal, clock);
  tf::platform::System system;
  tf::platform::PrinterDevice printer = tf::platform::PrinterDevice::forTarget(stream, "");
  tf::App app{settings, console, system, printer};
  const bool printed = tf::printCrunchedFile(app);
  // ESC E is the PCL reset, which ends the laser's job; it is sent even when printing failed.
  if (type == "4") printer.printerWrite("\033E", true);
  return printed;
}

inline int renderInChild(const std::string& stream, const std::string& output, const std::string& type,
                         const std::string& pagesFile) {
  std::string error;
  int64_t pages = 0;
  if (!tf::renderPrinterStream(stream, output, *tf::printerModelForNumber(type), {}, error, &pages)) {
    std::fprintf(stderr, "render failed: %s\n", error.c_str());
    return 1;
  }
  // A child's memory is lost to its parent, so the page count travels through this file; an empty
  // name skips it.
  if (!pagesFile.empty()) {
    if (std::FILE* f = std::fopen(pagesFile.c_str(), "w")) {
      std::fprintf(f, "%lld\n", static_cast<long long>(pages));
      // Closing flushes the count, which _exit in the child would not do.
      std::fclose(f);
    }
  }
  return 0;
}

}  // namespace bench
