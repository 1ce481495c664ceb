/*
 * Pumps a stream file through a VirtualPrinter into a page output, in pieces of 64 KiB. Both ends
 * are opened before anything is drawn, and the output is closed or discarded before the result is
 * judged. Failure is told by the first reason that applies: read, write, sheet limit, nothing
 * printed.
 */
#include "virtual_printer/render_printer_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "virtual_printer/page_output.h"

namespace tf {

bool renderPrinterStream(const std::string& streamPath, const std::string& outputPath, PrinterModel model,
                         PrinterReport report, std::string& error, int64_t* pages, int64_t maxSheets,
                         Paper paper) {
  std::FILE* in = std::fopen(streamPath.c_str(), "rb");
  if (in == nullptr) {
    error = "cannot read " + streamPath + ": " + std::strerror(errno);
    return false;
  }
  std::string openError;
  auto output = openPageOutput(outputPath, openError, paperSize(paper));
  if (!output) {
    std::fclose(in);
    error = "cannot write " + openError;
    return false;
  }
  VirtualPrinter printer(model, *output, std::move(report), paper);
  printer.limitSheets(maxSheets);
  std::vector<char> buffer(1 << 16);
  size_t n;
  // Past the limit the rest of the stream is not read.
  while (!output->failed() && !printer.stopped() &&
         (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
    printer.feed(std::string_view(buffer.data(), n));
  }
  const bool readFailed = std::ferror(in);
  // Saved here because fclose and the drawing that follows may change errno before the message is
  // made.
  const int readErrno = errno;
  std::fclose(in);
  // Has to come before pages() is read: it puts out a last page that has text but no form feed, so
  // a stream of just "hello" counts one sheet, not none.
  printer.finish();
  if (pages) *pages = printer.pages();
  // A stream that puts nothing on paper leaves no output: an empty PDF or
  // no PNG at all would pass for a rendering.
  const bool empty = printer.pages() == 0;
  std::string closeError;
  bool written = true;
  if (empty) {
    output->discard();
  } else {
    written = output->close(closeError);
  }
  if (readFailed) {
    error = "cannot read " + streamPath + ": " + std::strerror(readErrno);
    return false;
  }
  if (!written) {
    error = "cannot write " + closeError;
    return false;
  }
  // Checked after the close, so the sheets within the limit are written even though the result is
  // false.
  if (printer.stopped()) {
    error = streamPath + ": " + sheetLimitMessage(maxSheets) + " after the first " +
            std::to_string(maxSheets) + " (--max-sheets raises the limit)";
    return false;
  }
  if (empty) {
    error = streamPath + ": nothing in it is printed: no sheet was made, " + outputPath + " was not written";
    return false;
  }
  return true;
}

}  // namespace tf
