#include "platform/cups_raw_sink.h"

#include <utility>

namespace tf::platform {
namespace {

class CupsRawSink : public PrinterSink {
 public:
  explicit CupsRawSink(std::unique_ptr<CupsJob> job) : job_(std::move(job)) {}

  bool write(std::string_view bytes, PrinterWait& wait, std::string& error) override {
    return job_->write(bytes, wait, error);
  }
  bool endsWithJob() const override { return true; }
  bool finish(PrinterWait& wait, std::string& error) override { return job_->finish(wait, error); }

 private:
  std::unique_ptr<CupsJob> job_;
};

}  // namespace

std::unique_ptr<PrinterSink> openCupsRawSink(const CupsJobOpener& open, const std::function<std::string()>& title,
                                             PrinterWait& wait, std::string& error) {
  std::unique_ptr<CupsJob> job = open(wait, error);
  if (!job || !job->start(title(), CupsJob::Format::raw, wait, error)) return nullptr;
  return std::make_unique<CupsRawSink>(std::move(job));
}

}  // namespace tf::platform
