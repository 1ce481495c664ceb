// For tests: CUPS jobs kept in memory, as a print server would have seen
// them, with failures to order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cups_job.h"

namespace tf::platform::testing {

struct RecordedJob {
  std::string title;
  CupsJob::Format format = CupsJob::Format::raw;
  std::string data;
  bool finished = false;
  bool cancelled = false;  // ended without being finished
};

// The server's side: every job started, and what goes wrong next.
struct RecordingServer {
  std::vector<RecordedJob> jobs;
  int opened = 0;
  std::string refuseOpen;         // not empty: the queue is not found, for this reason
  std::string refuseStart;        // not empty: the job is refused, for this reason
  std::string refuseWrite;        // not empty: writes fail, for this reason
  std::string refuseFinish;       // not empty: the job fails at its end, for this reason
  std::function<void()> onWrite;  // runs before each write; may throw, as a wait does

  CupsJobOpener opener() {
    return [this](PrinterWait&, std::string& error) -> std::unique_ptr<CupsJob> {
      if (!refuseOpen.empty()) {
        error = refuseOpen;
        return nullptr;
      }
      ++opened;
      return std::make_unique<Job>(*this);
    };
  }

  class Job : public CupsJob {
   public:
    explicit Job(RecordingServer& server) : server_(server) {}
    ~Job() override {
      if (index_ >= 0 && !job().finished) job().cancelled = true;
    }
    bool start(const std::string& title, Format format, PrinterWait&, std::string& error) override {
      if (!server_.refuseStart.empty()) {
        error = server_.refuseStart;
        return false;
      }
      server_.jobs.push_back({title, format, "", false, false});
      index_ = static_cast<int>(server_.jobs.size()) - 1;
      return true;
    }
    bool write(std::string_view bytes, PrinterWait&, std::string& error) override {
      if (server_.onWrite) server_.onWrite();
      if (!server_.refuseWrite.empty()) {
        error = server_.refuseWrite;
        return false;
      }
      job().data.append(bytes);
      return true;
    }
    bool finish(PrinterWait&, std::string& error) override {
      if (!server_.refuseFinish.empty()) {
        error = server_.refuseFinish;
        return false;
      }
      job().finished = true;
      return true;
    }

   private:
    RecordedJob& job() { return server_.jobs[static_cast<size_t>(index_)]; }
    RecordingServer& server_;
    int index_ = -1;
  };
};

}  // namespace tf::platform::testing
