#include "virtual_printer/cups_pdf_sink.h"

#include <atomic>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "virtual_printer/drawing_thread.h"
#include "virtual_printer/pdf_page_output.h"

namespace tf {
namespace {

class CupsPdfSink;

}  // namespace

// The printer's canvas for the whole run: it draws into the job of the
// print job in progress, and without one the page goes nowhere.  During a
// job the printer is the drawing thread's; between jobs the writer's.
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

  // What the printer tells, kept for the writer's thread.
  std::mutex keptLock;
  std::vector<std::string> kept;

  void drawText(const TextRun& run) override;
  void endPage() override;

  Paper paperNow() const { return paper ? paper() : Paper::letter; }

  VirtualPrinter& printerFor(PrinterModel now, Paper paperInUse) {
    if (!printer || now != current || paperInUse != currentPaper) {
      if (printer) printer->finish();
      printer = std::make_unique<VirtualPrinter>(
          now, *this, [this](const std::string& message) { keep(message); }, paperInUse);
      current = now;
      currentPaper = paperInUse;
    }
    return *printer;
  }

  void keep(const std::string& message) {
    const std::lock_guard<std::mutex> held(keptLock);
    kept.push_back(message);
  }
  // On the writer's thread.
  void tellKept() {
    std::vector<std::string> messages;
    {
      const std::lock_guard<std::mutex> held(keptLock);
      messages.swap(kept);
    }
    if (report)
      for (const std::string& message : messages) report(message);
  }

  // Between jobs: what is left of a page is dropped (a job that ended
  // normally has put its last page out already), and the paper is at the
  // top of a new sheet, where the next job starts.
  void betweenJobs() {
    sink = nullptr;
    if (printer) {
      printer->finish();
      printer->feed("\f");
    }
    tellKept();
  }
};

namespace {

// The job's pages are drawn on a drawing thread while the print job makes
// the next piece of the stream, into a PDF whose bytes wait in an outbox;
// the writer's thread sends them to the job at each write and at the end,
// since the job's writes may wait on the user (the printer wait) and so
// belong to it.  A write waits for the piece before it to be drawn, so the
// pages of each piece go to the job by the next write.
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
    drawing_.stop();
    broken_ = true;
    if (printer_->sink == this) printer_->betweenJobs();
    output_.reset();
    job_.reset();
  }

  bool write(std::string_view bytes, platform::PrinterWait& wait, std::string& error) override {
    std::string failure;
    if (!drawing_.handOver({printer_->model(), printer_->paperNow(), std::string(bytes)}, failure) ||
        !drawing_.catchUp(1, failure))
      fail(failure);
    send(wait);
    return outcome(error);
  }

  bool settle(platform::PrinterWait& wait, std::string& error) override {
    std::string failure;
    if (!drawing_.settle(failure)) fail(failure);
    send(wait);
    return outcome(error);
  }

  bool endsWithJob() const override { return true; }
  bool spooled() const override { return true; }

  bool finish(platform::PrinterWait& wait, std::string& error) override {
    std::string failure;
    if (!drawing_.settle(failure)) fail(failure);
    drawing_.stop();
    if (printer_->printer) printer_->printer->finish();
    printer_->betweenJobs();
    if (output_ && !broken_) {
      std::string ignored;
      if (!output_->close(ignored)) fail("CUPS: the PDF could not be made");
    }
    send(wait);
    if (!outcome(error)) return false;
    // Nothing was put on paper: there is no job to send.
    if (!started_) return true;
    return job_->finish(wait, error);
  }

  // On the drawing thread, through the printer's canvas.
  void drawText(const TextRun& run) {
    if (!begin()) return;
    output_->drawText(run);
  }

  // A sheet without ink before the first one with ink is no reason to make
  // a job: a form feed on its own prints nothing.
  void endPage() {
    if (!output_ || broken_) return;
    output_->endPage();
  }

 private:
  // On the drawing thread: a piece of the stream, and the pages it made
  // put in the outbox together (one write to the server, not one a page).
  // A broken job's pieces are still read, for what the printer keeps.
  std::string draw(const DrawingThread::Piece& piece) {
    VirtualPrinter& printer = printer_->printerFor(piece.model, piece.paper);
    printer.feed(piece.bytes);
    if (output_ && !broken_) output_->flush();
    if (output_ && output_->failed()) return "CUPS: the PDF could not be made";
    if (printer.stopped()) return "CUPS: " + sheetLimitMessage(kDefaultSheetLimit);
    return "";
  }

  // The PDF is begun at the first ink; its bytes wait in the outbox.
  bool begin() {
    if (output_ || broken_) return !broken_;
    output_ = PdfPageOutput::openStream(
        [this](std::string_view bytes) {
          const std::lock_guard<std::mutex> held(outboxLock_);
          outbox_.append(bytes);
          return !broken_;
        },
        paperSize(printer_->currentPaper));
    return !broken_;
  }

  // On the writer's thread: the bytes made so far go to the job, which is
  // made on the queue with the first of them, with the title of the
  // document being printed by then.  What the wait throws goes on to the
  // printer device.
  void send(platform::PrinterWait& wait) {
    std::string bytes;
    {
      const std::lock_guard<std::mutex> held(outboxLock_);
      bytes.swap(outbox_);
    }
    printer_->tellKept();
    if (bytes.empty() || broken_) return;
    try {
      if (!started_) {
        if (!job_->start(printer_->title(), platform::CupsJob::Format::pdf, wait, error_)) {
          broken_ = true;
          return;
        }
        started_ = true;
      }
      if (!job_->write(bytes, wait, error_)) broken_ = true;
    } catch (...) {
      broken_ = true;
      throw;
    }
  }

  void fail(const std::string& reason) {
    if (!broken_) error_ = reason;
    broken_ = true;
  }

  bool outcome(std::string& error) {
    if (broken_) error = error_;
    return !broken_;
  }

  std::shared_ptr<CupsPdfPrinter::State> printer_;
  std::unique_ptr<platform::CupsJob> job_;
  bool started_ = false;  // the job is made on the queue
  // The drawing thread's while it runs.
  std::unique_ptr<PdfPageOutput> output_;
  std::atomic<bool> broken_{false};
  std::string error_;  // the writer's thread's
  std::mutex outboxLock_;
  std::string outbox_;
  DrawingThread drawing_{[this](const DrawingThread::Piece& piece) { return draw(piece); }};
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
