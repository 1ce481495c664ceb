// libFuzzer target: a laser or dot-matrix stream drawn for real into a PDF
// (soft fonts with odd offsets and sizes reach the PDF's glyphs).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "virtual_printer/page_output.h"
#include "virtual_printer/virtual_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 200000) return 0;
  // In the working directory (run.sh's work directory), not left in /tmp.
  static const std::string path = "render_pdf_fuzz." + std::to_string(getpid()) + ".pdf";
  std::string error;
  auto out = tf::openPageOutput(path, error);
  if (!out) std::abort();
  {
    tf::VirtualPrinter printer(data[0] & 1 ? tf::PrinterModel::laser : tf::PrinterModel::dotMatrix9Pin, *out);
    printer.limitSheets(50);  // a run of form feeds would take seconds
    printer.feed(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    printer.finish();
  }
  out->close(error);
  return 0;
}
