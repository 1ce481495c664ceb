#include "virtual_printer/virtual_printer_sink.h"

#include <cstdint>
#include <string_view>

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
    if (printer_) {
      printer_->finish();
      sheetsBefore_ += printer_->pages();
    }
    if (sheetsBefore_ == 0) {
      output_->discard();
      return;
    }
    std::string error;
    if (!output_->close(error) && report_) report_(error);
  }

  bool write(std::string_view bytes, platform::PrinterWait&, std::string& error) override {
    const PrinterModel model = model_();
    if (!printer_ || model != current_) {
      if (printer_) {
        printer_->finish();
        sheetsBefore_ += printer_->pages();
      }
      printer_ = std::make_unique<VirtualPrinter>(model, *output_, report_, paper_);
      printer_->limitSheets(maxSheets_ - sheetsBefore_);
      current_ = model;
    }
    printer_->feed(bytes);
    if (output_->failed()) error = "the virtual printer cannot write its pages";
    if (printer_->stopped()) error = "the virtual printer: " + sheetLimitMessage(maxSheets_);
    return !output_->failed() && !printer_->stopped();
  }

 private:
  std::unique_ptr<PageOutput> output_;
  std::function<PrinterModel()> model_;
  PrinterReport report_;
  std::unique_ptr<VirtualPrinter> printer_;
  PrinterModel current_ = PrinterModel::dotMatrix9Pin;
  const int64_t maxSheets_;
  const Paper paper_;
  int64_t sheetsBefore_ = 0;  // sheets of the printers chosen before this one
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
