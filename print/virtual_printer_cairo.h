// The virtual printer's output: pages drawn with cairo into a PDF file (one
// page a sheet) or PNG files (NAME-1.png, NAME-2.png, ... at 300 dots per
// inch, one a sheet), and the printer device and command-line renderer built
// on it.
//
// The built-in monospace face is the system's "monospace" font (fontconfig),
// stretched to fill each character cell; a soft font's characters are its
// own bitmaps, one filled square per dot.  In the PDF both are real text: a
// reader can search and copy it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_device.h"
#include "print/virtual_printer.h"

namespace tf {

// True when TFPRINTER names a virtual printer: a path ending in ".pdf" or ".png".
bool isVirtualPrinterTarget(const std::string& target);

// The model of a printer number "1" to "5" as --render takes it.
std::optional<PrinterModel> printerModelForNumber(std::string_view number);

// The cairo canvas.  Each page goes out when it ends; close finishes the file.
class CairoPageOutput : public PageCanvas {
 public:
  // Nothing (and the reason in error) when the output cannot be written.
  static std::unique_ptr<CairoPageOutput> open(const std::string& path, std::string& error);
  ~CairoPageOutput() override;

  void drawText(const TextRun& run) override;
  void endPage() override;
  bool failed() const override { return failed_; }
  // Flushes the last page and closes the file; false (and why) on a failure.
  bool close(std::string& error);

  struct State;

 private:
  explicit CairoPageOutput(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  bool failed_ = false;
  bool closed_ = false;
};

// The printer device's sink for a virtual printer.  model is asked at every
// write, so a printer chosen during the run is interpreted from then on (the
// page in progress is finished first).
std::unique_ptr<platform::PrinterSink> openVirtualPrinterSink(const std::string& path,
                                                              std::function<PrinterModel()> model,
                                                              PrinterReport report, std::string& error);

// Renders a captured printer stream; false and a one-line reason in error when
// the stream cannot be read or the output not written.
bool renderPrinterStream(const std::string& streamPath, const std::string& outputPath, PrinterModel model,
                         PrinterReport report, std::string& error, int64_t* pages = nullptr);

}  // namespace tf
