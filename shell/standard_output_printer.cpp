#include "shell/standard_output_printer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace tf {
namespace {

// How long a write waits by itself before it asks the device's wait, as the
// printer device does for its own files.
constexpr int kOwnWaitMs = 50;
// A pipe with room takes this much without blocking.
constexpr size_t kPiece = PIPE_BUF;

bool writable(int milliseconds) {
  pollfd p{STDOUT_FILENO, POLLOUT, 0};
  int r;
  while ((r = ::poll(&p, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  return r > 0;
}

// Standard output is shared with whoever started the program, so its mode is
// left alone: a reader that takes nothing is waited for with poll, never in
// a blocked write, and the wait decides when to give up.
class StandardOutputSink : public platform::PrinterSink {
 public:
  explicit StandardOutputSink(std::function<void()> readerGone) : readerGone_(std::move(readerGone)) {}

  bool write(std::string_view bytes, platform::PrinterWait& wait, std::string& error) override {
    bool waited = false;
    while (!bytes.empty()) {
      if (!writable(kOwnWaitMs)) {
        waited = true;
        writable(wait.waiting());
        continue;
      }
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), std::min(bytes.size(), kPiece));
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        if (waited) wait.waitOver();
        waited = false;
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n < 0 && errno == EPIPE && readerGone_) readerGone_();
      if (waited) wait.waitOver();
      error = std::string("standard output: ") + (n < 0 ? std::strerror(errno) : "takes nothing");
      return false;
    }
    return true;
  }

 private:
  std::function<void()> readerGone_;
};

}  // namespace

platform::PrinterDevice standardOutputPrinter(std::function<void()> readerGone) {
  return platform::PrinterDevice(
      [readerGone](platform::PrinterWait&, std::string&) -> std::unique_ptr<platform::PrinterSink> {
        return std::make_unique<StandardOutputSink>(readerGone);
      });
}

}  // namespace tf
