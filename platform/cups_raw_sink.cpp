/*
 * Turns the stream of one print job into one raw CUPS job, keeping the first bytes in memory until
 * the hold fills or the print job ends, then passing later bytes straight through.
 */
#include "platform/cups_raw_sink.h"

#include <utility>

namespace tf::platform {
namespace {

class CupsRawSink : public PrinterSink {
 public:
  CupsRawSink(std::unique_ptr<CupsJob> job, std::function<std::string()> title)
      : job_(std::move(job)), title_(std::move(title)) {}

  bool write(std::string_view bytes, PrinterWait& wait, std::string& error) override {
    if (started_) return job_->write(bytes, wait, error);
    held_.append(bytes);
    // Reaching the limit is enough: 1048575 held bytes wait, 1048576 start the job.
    return held_.size() < kCupsRawHold || start(wait, error);
  }

  bool endsWithJob() const override { return true; }
  bool spooled() const override { return true; }

  bool finish(PrinterWait& wait, std::string& error) override {
    // A stream shorter than the hold gets its job only here, just before it is finished.
    if (!started_ && !start(wait, error)) return false;
    return job_->finish(wait, error);
  }

 private:
  bool start(PrinterWait& wait, std::string& error) {
    if (!job_->start(title_(), CupsJob::Format::raw, wait, error)) return false;
    started_ = true;
    std::string held;
    // The swap empties held_ and lets its buffer, a megabyte or more, go when this call returns.
    held.swap(held_);
    return job_->write(held, wait, error);
  }

  std::unique_ptr<CupsJob> job_;
  std::function<std::string()> title_;
  std::string held_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<PrinterSink> openCupsRawSink(const CupsJobOpener& open, std::function<std::string()> title,
                                             PrinterWait& wait, std::string& error) {
  std::unique_ptr<CupsJob> job = open(wait, error);
  if (!job) return nullptr;
  return std::make_unique<CupsRawSink>(std::move(job), std::move(title));
}

}  // namespace tf::platform
