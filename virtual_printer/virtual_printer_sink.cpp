#include "virtual_printer/virtual_printer_sink.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "virtual_printer/page_output.h"

namespace tf {
namespace {

// The stream is drawn in a thread of its own, a few writes behind the print
// job: the job makes the next lines while the pages of the last ones are
// drawn.  Writes hand their bytes over and return; a failure (the output
// cannot be written, the sheet limit) is told at the next write, or when the
// job ends and the sink has caught up.  What the printer has to tell about
// the stream is told on the writer's thread, at those same points.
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
    if (drawing_.joinable()) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
      }
      handedOver_.notify_all();
      drawing_.join();
    }
    tellReports();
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
    const PrinterModel model = model_();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!failure_.empty()) return failed(lock, error);
    // At most a few writes wait: memory stays the same for any stream.
    taken_.wait(lock, [this] { return chunks_.size() < kWaitingChunks || !failure_.empty(); });
    if (!failure_.empty()) return failed(lock, error);
    chunks_.push_back({model, std::string(bytes)});
    if (!drawing_.joinable()) drawing_ = std::thread([this] { draw(); });
    lock.unlock();
    handedOver_.notify_one();
    tellReports();
    return true;
  }

  bool settle(platform::PrinterWait&, std::string& error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    taken_.wait(lock, [this] { return (chunks_.empty() && !busy_) || !failure_.empty(); });
    if (!failure_.empty()) return failed(lock, error);
    lock.unlock();
    tellReports();
    return true;
  }

 private:
  static constexpr size_t kWaitingChunks = 4;

  struct Chunk {
    PrinterModel model;
    std::string bytes;
  };

  bool failed(std::unique_lock<std::mutex>& lock, std::string& error) {
    error = failure_;
    lock.unlock();
    tellReports();
    return false;
  }

  // The drawing thread: each piece of the stream in turn, until the sink
  // closes or the drawing fails.
  void draw() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      handedOver_.wait(lock, [this] { return !chunks_.empty() || closing_; });
      if (chunks_.empty()) return;
      Chunk chunk = std::move(chunks_.front());
      chunks_.pop_front();
      busy_ = true;
      lock.unlock();
      const std::string failure = feed(chunk);
      lock.lock();
      busy_ = false;
      if (!failure.empty() && failure_.empty()) {
        failure_ = failure;
        chunks_.clear();
      }
      taken_.notify_all();
      if (!failure_.empty()) return;
    }
  }

  // One piece of the stream, on the printer chosen when it was written;
  // the reason the drawing cannot go on, or "".
  std::string feed(const Chunk& chunk) {
    try {
      if (!printer_ || chunk.model != current_) {
        if (printer_) {
          printer_->finish();
          sheetsBefore_ += printer_->pages();
        }
        printer_ = std::make_unique<VirtualPrinter>(
            chunk.model, *output_, [this](const std::string& message) { keepReport(message); }, paper_);
        printer_->limitSheets(maxSheets_ - sheetsBefore_);
        current_ = chunk.model;
      }
      printer_->feed(chunk.bytes);
    } catch (const std::exception& e) {
      return std::string("the virtual printer: ") + e.what();
    }
    if (output_->failed()) return "the virtual printer cannot write its pages";
    if (printer_->stopped()) return "the virtual printer: " + sheetLimitMessage(maxSheets_);
    return "";
  }

  void keepReport(const std::string& message) {
    const std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(message);
  }

  // What the printer told since the last time, on the writer's thread.
  void tellReports() {
    std::vector<std::string> reports;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      reports.swap(reports_);
    }
    if (report_)
      for (const std::string& message : reports) report_(message);
  }

  std::unique_ptr<PageOutput> output_;
  std::function<PrinterModel()> model_;
  PrinterReport report_;
  // The drawing thread's, once it has started; the destructor's after it
  // has ended.
  std::unique_ptr<VirtualPrinter> printer_;
  PrinterModel current_ = PrinterModel::dotMatrix9Pin;
  const int64_t maxSheets_;
  const Paper paper_;
  int64_t sheetsBefore_ = 0;  // sheets of the printers chosen before this one

  std::mutex mutex_;
  std::condition_variable handedOver_;  // a chunk is waiting, or the sink closes
  std::condition_variable taken_;       // a chunk was drawn, or the drawing failed
  std::deque<Chunk> chunks_;
  bool busy_ = false;  // a chunk is being drawn
  bool closing_ = false;
  std::string failure_;
  std::vector<std::string> reports_;
  std::thread drawing_;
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
