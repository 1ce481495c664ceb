#include "virtual_printer/virtual_printer_sink.h"

#include <cstdint>
#include <string_view>

#include "virtual_printer/drawing_thread.h"
#include "virtual_printer/page_output.h"

namespace tf {
namespace {

class VirtualPrinterSink : public platform::PrinterSink {
 public:
  VirtualPrinterSink(std::unique_ptr<PageOutput> output, std::function<PrinterModel()> model,
                     PrinterReport report, int64_t maxSheets, Paper paper)
      : output_(std::move(output)),
        model_(std::move(model)),
        report_(std::move(report)),
        maxSheets_(maxSheets),
        paper_(paper) {}

  // A run that printed no sheet (the laser's font went to the printer at
  // start-up, and the program ended) leaves no output: a PDF file stays as
  // it was, rather than becoming an empty page.
  ~VirtualPrinterSink() override {
    drawing_.stop();
    if (printer_) {
      printer_->finish();
      sheetsBefore_ += printer_->pages();
    }
    tellReports();
    if (sheetsBefore_ == 0) {
      output_->discard();
      return;
    }
    std::string error;
    if (!output_->close(error) && report_) report_(error);
  }

  bool write(std::string_view bytes, platform::PrinterWait&, std::string& error) override {
    const bool handed = drawing_.handOver({model_(), paper_, std::string(bytes)}, error);
    tellReports();
    return handed;
  }

  bool settle(platform::PrinterWait&, std::string& error) override {
    const bool drawn = drawing_.settle(error);
    tellReports();
    return drawn;
  }

 private:
  // On the drawing thread: a piece of the stream, on the printer chosen
  // when it was written.
  std::string draw(const DrawingThread::Piece& piece) {
    if (!printer_ || piece.model != current_) {
      if (printer_) {
        printer_->finish();
        sheetsBefore_ += printer_->pages();
      }
      printer_ = std::make_unique<VirtualPrinter>(
          piece.model, *output_, [this](const std::string& message) { drawing_.keep(message); }, paper_);
      printer_->limitSheets(maxSheets_ - sheetsBefore_);
      current_ = piece.model;
    }
    printer_->feed(piece.bytes);
    if (output_->failed()) return "the virtual printer cannot write its pages";
    if (printer_->stopped()) return "the virtual printer: " + sheetLimitMessage(maxSheets_);
    return "";
  }

  void tellReports() {
    for (const std::string& message : drawing_.takeKept())
      if (report_) report_(message);
  }

  std::unique_ptr<PageOutput> output_;
  std::function<PrinterModel()> model_;
  PrinterReport report_;
  // The drawing thread's while it runs.
  std::unique_ptr<VirtualPrinter> printer_;
  PrinterModel current_ = PrinterModel::dotMatrix9Pin;
  const int64_t maxSheets_;
  const Paper paper_;
  int64_t sheetsBefore_ = 0;  // sheets of the printers chosen before this one
  DrawingThread drawing_{[this](const DrawingThread::Piece& piece) { return draw(piece); }};
};

}  // namespace

bool isVirtualPrinterTarget(const std::string& target) {
  if (target.empty() || target[0] == '|') return false;
  return isPageOutputPath(target);
}

std::unique_ptr<platform::PrinterSink> openVirtualPrinterSink(const std::string& path,
                                                              std::function<PrinterModel()> model,
                                                              PrinterReport report, std::string& error,
                                                              int64_t maxSheets, Paper paper) {
  auto output = openPageOutput(path, error, paperSize(paper));
  if (!output) return nullptr;
  return std::make_unique<VirtualPrinterSink>(std::move(output), std::move(model), std::move(report),
                                              maxSheets, paper);
}

}  // namespace tf
