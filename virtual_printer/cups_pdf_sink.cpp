#include "virtual_printer/cups_pdf_sink.h"

#include <exception>
#include <string_view>
#include <utility>

#include "virtual_printer/pdf_page_output.h"

namespace tf {
namespace {

class CupsPdfSink;

}  // namespace

// The printer's canvas for the whole run: it draws into the job of the
// print job in progress, and without one the page goes nowhere.
struct CupsPdfPrinter::State : PageCanvas {
  platform::CupsJobOpener open;
  std::function<PrinterModel()> model;
  std::function<std::string()> title;
  PrinterReport report;
  std::function<Paper()> paper;
  std::unique_ptr<VirtualPrinter> printer;
  PrinterModel current = PrinterModel::dotMatrix9Pin;
  Paper currentPaper = Paper::letter;
  CupsPdfSink* sink = nullptr;

  void drawText(const TextRun& run) override;
  void endPage() override;

  Paper paperNow() const { return paper ? paper() : Paper::letter; }

  VirtualPrinter& printerNow() {
    const PrinterModel now = model();
    const Paper paperInUse = paperNow();
    if (!printer || now != current || paperInUse != currentPaper) {
      if (printer) printer->finish();
      printer = std::make_unique<VirtualPrinter>(now, *this, report, paperInUse);
      current = now;
      currentPaper = paperInUse;
    }
    return *printer;
  }

  // Between jobs: what is left of a page is dropped (a job that ended
  // normally has put its last page out already), and the paper is at the
  // top of a new sheet, where the next job starts.
  void betweenJobs() {
    sink = nullptr;
    if (!printer) return;
    printer->finish();
    printer->feed("\f");
  }
};

namespace {

class CupsPdfSink : public platform::PrinterSink {
 public:
  // Each job may have as many sheets as a printer's whole output.
  CupsPdfSink(std::shared_ptr<CupsPdfPrinter::State> printer, std::unique_ptr<platform::CupsJob> job)
      : printer_(std::move(printer)), job_(std::move(job)) {
    printer_->sink = this;
    if (printer_->printer) printer_->printer->limitSheets(printer_->printer->pages() + kDefaultSheetLimit);
  }

  // Given up before its end (a failure, the program ending): the job is
  // cancelled, and the PDF's last bytes go nowhere.
  ~CupsPdfSink() override {
    if (printer_->sink == this) printer_->betweenJobs();
    broken_ = true;
    output_.reset();
    job_.reset();
  }

  bool write(std::string_view bytes, platform::PrinterWait& wait, std::string& error) override {
    wait_ = &wait;
    VirtualPrinter& printer = printer_->printerNow();
    printer.feed(bytes);
    // The pages this piece of the stream made go to the job now, together:
    // one write to the server, not one a page.
    if (output_ && !broken_) output_->flush();
    if (output_ && output_->failed()) fail("CUPS: the PDF could not be made");
    if (printer.stopped()) fail("CUPS: " + sheetLimitMessage(kDefaultSheetLimit));
    return settle(error);
  }

  bool endsWithJob() const override { return true; }
  bool spooled() const override { return true; }

  bool finish(platform::PrinterWait& wait, std::string& error) override {
    wait_ = &wait;
    if (printer_->printer) printer_->printer->finish();
    printer_->betweenJobs();
    if (output_ && !broken_) {
      std::string ignored;
      if (!output_->close(ignored) && !broken_) fail("CUPS: the PDF could not be made");
    }
    if (!settle(error)) return false;
    // Nothing was put on paper: there is no job to send.
    if (!output_) return true;
    return job_->finish(wait, error);
  }

  void drawText(const TextRun& run) {
    if (!begin()) return;
    output_->drawText(run);
  }

  // A sheet without ink before the first one with ink is no reason to make
  // a job: a form feed on its own prints nothing.
  void endPage() {
    if (!output_ || broken_) return;
    output_->endPage();
    if (output_->failed()) fail("CUPS: the PDF could not be made");
  }

 private:
  // The job is made on the queue at the first ink, with the title of the
  // document being printed by then.
  bool begin() {
    if (output_ || broken_) return !broken_;
    try {
      if (!job_->start(printer_->title(), platform::CupsJob::Format::pdf, *wait_, error_)) {
        broken_ = true;
        return false;
      }
    } catch (...) {
      thrown_ = std::current_exception();
      broken_ = true;
      return false;
    }
    output_ = PdfPageOutput::openStream([this](std::string_view bytes) { return send(bytes); },
                                        paperSize(printer_->currentPaper));
    return !broken_;
  }

  // The PDF's bytes, as they are made.  What the wait throws is held and
  // thrown once the drawing has returned.
  bool send(std::string_view bytes) {
    if (broken_ || wait_ == nullptr) return false;
    try {
      if (job_->write(bytes, *wait_, error_)) return true;
    } catch (...) {
      thrown_ = std::current_exception();
    }
    broken_ = true;
    return false;
  }

  void fail(const std::string& reason) {
    if (!broken_) error_ = reason;
    broken_ = true;
  }

  // After the drawing: what it threw, or whether the job failed.
  bool settle(std::string& error) {
    wait_ = nullptr;
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
    if (broken_) error = error_;
    return !broken_;
  }

  std::shared_ptr<CupsPdfPrinter::State> printer_;
  std::unique_ptr<platform::CupsJob> job_;
  std::unique_ptr<PdfPageOutput> output_;
  platform::PrinterWait* wait_ = nullptr;
  bool broken_ = false;
  std::string error_;
  std::exception_ptr thrown_;
};

}  // namespace

void CupsPdfPrinter::State::drawText(const TextRun& run) {
  if (sink) sink->drawText(run);
}

void CupsPdfPrinter::State::endPage() {
  if (sink) sink->endPage();
}

CupsPdfPrinter::CupsPdfPrinter(platform::CupsJobOpener open, std::function<PrinterModel()> model,
                               std::function<std::string()> title, PrinterReport report,
                               std::function<Paper()> paper)
    : state_(std::make_shared<State>()) {
  state_->open = std::move(open);
  state_->model = std::move(model);
  state_->title = std::move(title);
  state_->report = std::move(report);
  state_->paper = std::move(paper);
}

CupsPdfPrinter::~CupsPdfPrinter() = default;

std::unique_ptr<platform::PrinterSink> CupsPdfPrinter::openSink(platform::PrinterWait& wait,
                                                                std::string& error) {
  std::unique_ptr<platform::CupsJob> job = state_->open(wait, error);
  if (!job) return nullptr;
  return std::make_unique<CupsPdfSink>(state_, std::move(job));
}

}  // namespace tf
