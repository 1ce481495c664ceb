#include "platform/printer_device.h"

#include "platform/clock.h"
#include "platform/output_files.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tf::platform {
namespace {

// How long a command may take to end once its input has ended, before it is
// asked to stop; and how long it then has before it is killed.
constexpr double kCommandEndWait = 10;
constexpr double kCommandStopWait = 2;

// How long the device waits by itself before it asks its PrinterWait: a
// reader that is only a little slower than the program never makes it ask.
constexpr int kOwnWaitMs = 50;

// What a printer says while it takes bytes (a command's standard error):
// read whenever there is something, so that it never fills its pipe and
// stops, however much it says.
struct Chatter {
  int fd = -1;                  // -1: nothing to read (any more)
  std::function<void()> drain;  // reads what there is; sets fd to -1 at its end
};

// Blocks until fd may take bytes or the time has passed, reading what the
// printer says meanwhile; true when it may.
bool awaitWritable(int fd, int milliseconds, Chatter* chatter = nullptr) {
  const double deadline = monotonicSeconds() + milliseconds / 1000.0;
  for (;;) {
    pollfd p[2] = {{fd, POLLOUT, 0}, {chatter ? chatter->fd : -1, POLLIN, 0}};
    const int left = std::max(0, static_cast<int>((deadline - monotonicSeconds()) * 1000));
    const int r = ::poll(p, 2, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (p[1].revents != 0) chatter->drain();
    if (p[0].revents != 0) return true;
    if (left == 0) return false;
  }
}

void pause(int milliseconds) {
  if (milliseconds > 0) ::poll(nullptr, 0, milliseconds);
}

// Writes all of bytes to a non-blocking descriptor, waiting through wait
// whenever it takes nothing.
bool writeAll(int fd, std::string_view bytes, PrinterWait& wait, std::string& error,
              Chatter* chatter = nullptr) {
  bool waited = false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      if (waited) {
        wait.waitOver();
        waited = false;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (awaitWritable(fd, kOwnWaitMs, chatter)) continue;
      waited = true;
      awaitWritable(fd, wait.waiting(), chatter);
      continue;
    }
    if (waited) wait.waitOver();
    error = n < 0 ? std::strerror(errno) : "the printer took nothing";
    return false;
  }
  return true;
}

// Opens a path for appending without blocking: a FIFO without a reader (or a
// device that is not ready) is tried again through wait.
int openForAppend(const std::string& path, int extraFlags, PrinterWait& wait, std::string& error) {
  bool waited = false;
  for (;;) {
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags, 0666);
    if (fd >= 0) {
      if (waited) wait.waitOver();
      return fd;
    }
    if (errno == EINTR) continue;
    if (errno == ENXIO || errno == EAGAIN || errno == EBUSY) {
      pause(kOwnWaitMs);
      waited = true;
      pause(wait.waiting());
      continue;
    }
    const int failure = errno;
    if (waited) wait.waitOver();
    error = path + ": " + std::strerror(failure);
    errno = failure;
    return -1;
  }
}

// A device or file, opened for appending.
class FileSink : public PrinterSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  ~FileSink() override { ::close(fd_); }
  bool write(std::string_view bytes, PrinterWait& wait, std::string& error) override {
    return writeAll(fd_, bytes, wait, error);
  }

 private:
  int fd_;
};

// What a command's exit status says, or "" when it succeeded.
std::string failureOf(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return "";
    if (WEXITSTATUS(status) == 127) return "the printer command was not found";
    return "the printer command ended with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status))
    return "the printer command was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  return "the printer command failed";
}

// A command reading the output on its standard input.  A command that has
// ended makes the next write fail with EPIPE (SIGPIPE is ignored by the
// program), which is a printer failure like any other.  The command lives
// for one print job: at its end the input ends and the exit status tells how
// the job went.  What the command says on its standard error is read while
// the job runs and while it ends, so a command that says a lot never stops
// for a full pipe; the first line is kept to tell the user why it failed.
class PipeSink : public PrinterSink {
 public:
  PipeSink(pid_t pid, int input, int messages)
      : pid_(pid), input_(input), messages_(messages), stoppedOnSignal_(pid) {
    chatter_.fd = messages_;
    chatter_.drain = [this] { readMessages(); };
  }
  ~PipeSink() override {
    // The program is ending or the job was given up: no more waiting than a
    // moment, and nobody to tell.
    closeInput();
    TimedPrinterWait brief(0.5);
    std::string ignored;
    try {
      awaitEnd(brief, ignored, 0.2);
    } catch (const PrinterFailure&) {
    }
    if (!reaped_) {
      ::kill(-pid_, SIGKILL);
      reap(0);
    }
    if (messages_ >= 0) ::close(messages_);
  }

  bool write(std::string_view bytes, PrinterWait& wait, std::string& error) override {
    if (reap(WNOHANG)) {
      error = failureOf(status_);
      if (error.empty()) error = "the printer command ended before taking everything";
      addMessage(error);
      return false;
    }
    if (writeAll(input_, bytes, wait, error, &chatter_)) return true;
    // The input closed: the command has ended or is ending; its status says
    // more than "Broken pipe".
    const double start = monotonicSeconds();
    while (!reap(WNOHANG) && monotonicSeconds() - start < 0.5) {
      readMessages();
      pause(5);
    }
    if (reaped_) {
      error = failureOf(status_);
      if (error.empty()) error = "the printer command ended before taking everything";
    }
    addMessage(error);
    return false;
  }

  bool endsWithJob() const override { return true; }

  bool finish(PrinterWait& wait, std::string& error) override {
    closeInput();
    if (!awaitEnd(wait, error, kCommandEndWait)) return false;
    error = failureOf(status_);
    addMessage(error);
    return error.empty();
  }

 private:
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  bool reap(int flags) {
    if (reaped_) return true;
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, flags)) == -1 && errno == EINTR) {
    }
    if (r == pid_) {
      reaped_ = true;
      status_ = status;
    }
    return reaped_;
  }

  // Waits for the command to end: limit seconds, then it is asked to stop,
  // then killed.  The wait may give up sooner (F10): the command is then
  // stopped at once.  False, with the reason, when it had to be stopped.
  bool awaitEnd(PrinterWait& wait, std::string& error, double limit) {
    const double start = monotonicSeconds();
    bool waited = false;
    try {
      while (!reap(WNOHANG) && monotonicSeconds() - start < limit) {
        awaitMessages(10);
        if (reap(WNOHANG)) break;
        waited = true;
        awaitMessages(std::min(wait.waiting(), 20));
      }
    } catch (...) {
      stop();
      throw;
    }
    if (waited) wait.waitOver();
    if (reaped_) return true;
    stop();
    error = "the printer command did not end and was stopped";
    return false;
  }

  // The command runs in a process group of its own, so stopping it stops
  // whatever it started too (the shell's children).
  void stop() {
    if (reap(WNOHANG)) return;
    ::kill(-pid_, SIGTERM);
    const double start = monotonicSeconds();
    while (!reap(WNOHANG) && monotonicSeconds() - start < kCommandStopWait) awaitMessages(10);
    if (!reaped_) {
      ::kill(-pid_, SIGKILL);
      reap(0);
    }
  }

  // Reads what the command has said so far, a pipe's worth at most, so that
  // a command that never stops talking cannot keep the job here: the start is
  // kept, up to its first line end or kSaidRoom bytes, the rest is dropped.
  void readMessages() {
    if (chatter_.fd < 0) return;
    char buffer[4096];
    for (int reads = 0; reads < 16; ++reads) {
      const ssize_t n = ::read(chatter_.fd, buffer, sizeof buffer);
      if (n > 0) {
        if (said_.size() < kSaidRoom && said_.find('\n') == std::string::npos)
          said_.append(buffer, std::min(static_cast<size_t>(n), kSaidRoom - said_.size()));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Its end (every writer has closed it): nothing more to wait for.
      if (n == 0) chatter_.fd = -1;
      return;
    }
  }

  // Passes up to milliseconds, reading what the command says meanwhile.
  void awaitMessages(int milliseconds) {
    if (chatter_.fd < 0) {
      pause(milliseconds);
      return;
    }
    pollfd p{chatter_.fd, POLLIN, 0};
    if (::poll(&p, 1, milliseconds) > 0) readMessages();
  }

  // The first line the command wrote on its standard error, after the reason.
  void addMessage(std::string& error) {
    if (error.empty() || messages_ < 0) return;
    readMessages();
    std::string first = said_.substr(0, said_.find('\n'));
    while (!first.empty() && (first.back() == '\r' || first.back() == ' ')) first.pop_back();
    for (char& c : first)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    if (!first.empty()) error += ": " + first.substr(0, 200);
  }

  static constexpr size_t kSaidRoom = 4096;

  pid_t pid_;
  int input_;
  int messages_;
  StoppedOnSignal stoppedOnSignal_;
  Chatter chatter_;
  bool reaped_ = false;
  int status_ = 0;
  std::string said_;
};

std::unique_ptr<PrinterSink> openPipe(const std::string& command, std::string& error) {
  int input[2], messages[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (pipe2(messages, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::strerror(errno);
    ::close(input[0]);
    ::close(input[1]);
    return nullptr;
  }
  pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    for (int fd : {input[0], input[1], messages[0], messages[1]}) ::close(fd);
    return nullptr;
  }
  if (pid == 0) {
    setpgid(0, 0);
    dup2(input[0], 0);
    // The command must not scribble over the program's screen: its output
    // goes nowhere, what it says on standard error is kept for the reason
    // of a failure.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    dup2(messages[1], 2);
    int flags = fcntl(2, F_GETFL);
    if (flags >= 0) fcntl(2, F_SETFL, flags & ~O_NONBLOCK);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);  // as the child does, so a stop can never miss it
  ::close(input[0]);
  ::close(messages[1]);
  int flags = fcntl(input[1], F_GETFL);
  if (flags >= 0) fcntl(input[1], F_SETFL, flags | O_NONBLOCK);
  return std::make_unique<PipeSink>(pid, input[1], messages[0]);
}

// The printer file of the start directory, a fixed name that another user
// could plant: opened as the program's own files are.
std::unique_ptr<PrinterSink> openDefaultFile(const std::string& path, std::string& error) {
  const int fd = openOwnFile(path, OpenFor::appending, error);
  if (fd < 0) return nullptr;
  return std::make_unique<FileSink>(fd);
}

}  // namespace

double printerTimeout() {
  static const double seconds = [] {
    const char* value = std::getenv("TFPRINTERWAIT");
    if (value == nullptr || *value == '\0') return kPrinterTimeout;
    char* end = nullptr;
    const double given = std::strtod(value, &end);
    return end != value && given >= 1 && given <= 3600 ? given : kPrinterTimeout;
  }();
  return seconds;
}

int TimedPrinterWait::waiting() {
  const double now = monotonicSeconds();
  if (started_ < 0) started_ = now;
  if (now - started_ >= limit_) {
    started_ = -1;
    throw PrinterFailure("the printer has taken nothing for " + std::to_string(static_cast<int>(limit_)) +
                         " seconds");
  }
  return 50;
}

std::unique_ptr<PrinterSink> openPrinterSink(const std::string& target, PrinterWait& wait,
                                             std::string& error) {
  if (!target.empty() && target[0] == '|') return openPipe(target.substr(1), error);
  // A device or FIFO is written as it is, waited for while it is not ready;
  // an ordinary file as the program's own files are.
  const std::optional<std::string> path = namedOutputPath(target, error);
  if (!path) return nullptr;
  int fd = -1;
  if (isDeviceOutput(*path)) {
    if (!deviceMayBeWritten(*path, error)) return nullptr;
    fd = openForAppend(*path, O_NOFOLLOW, wait, error);
  } else {
    fd = openOwnFile(*path, OpenFor::appending, error);
  }
  if (fd < 0) return nullptr;
  return std::make_unique<FileSink>(fd);
}

PrinterDevice::PrinterDevice(Opener opener) : opener_(std::move(opener)) {}

PrinterDevice::~PrinterDevice() = default;

PrinterDevice PrinterDevice::forTarget(const std::string& target, const std::string& defaultDirectory) {
  return PrinterDevice(openerFor(target, defaultDirectory));
}

PrinterDevice::Opener PrinterDevice::openerFor(const std::string& target,
                                               const std::string& defaultDirectory) {
  if (!target.empty())
    return [target](PrinterWait& wait, std::string& error) { return openPrinterSink(target, wait, error); };
  std::string path = defaultDirectory;
  if (path.empty() || path.back() != '/') path += '/';
  path += "tersefile.prn";
  return [path](PrinterWait&, std::string& error) { return openDefaultFile(path, error); };
}

void PrinterDevice::givenUp(const PrinterFailure& failure) {
  if (givesUpForGood_ && givenUp_.empty()) givenUp_ = failure.what();
}

void PrinterDevice::openIfNeeded() {
  if (sink_) return;
  std::string error;
  try {
    sink_ = opener_(wait(), error);
  } catch (const PrinterFailure& failure) {
    // The wait gave up on a printer that cannot be opened yet (a FIFO
    // without a reader).
    givenUp(failure);
    throw;
  }
  if (!sink_) throw PrinterFailure(error.empty() ? "the printer cannot be opened" : error);
  spooled_ = sink_->spooled();
}

void PrinterDevice::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!givenUp_.empty()) throw PrinterFailure(givenUp_);
  openIfNeeded();
  sinkStep([&](std::string& error) { return sink_->write(bytes, wait(), error); });
}

void PrinterDevice::sinkStep(const std::function<bool(std::string& error)>& step) {
  std::string error;
  bool ok = false;
  try {
    ok = step(error);
  } catch (...) {
    // Given up while waiting (F10, or the printer took nothing for too
    // long): what did not go out is gone, and a printer that lives for one
    // job (a command, a CUPS job) is ended without finishing it.
    sink_.reset();
    try {
      throw;
    } catch (const PrinterFailure& failure) {
      givenUp(failure);
      throw;
    }
  }
  if (!ok) {
    sink_.reset();
    throw PrinterFailure(error.empty() ? "the printer write failed" : error);
  }
}

void PrinterDevice::printerWrite(std::string_view text, bool lineBreak) {
  if (!lineBreak) {
    pending_.append(text);
  } else if (width_ <= 0 || text.size() <= static_cast<size_t>(width_)) {
    // Nearly every line fits the printer: one copy, and the line end.
    pending_.append(text.data(), text.size());
    pending_.push_back('\r');
    pending_.push_back('\n');
  } else {
    if (width_ > 0) {
      const size_t width = static_cast<size_t>(width_);
      while (text.size() > width) {
        pending_.append(text.substr(0, width));
        pending_.append("\r\n");
        text.remove_prefix(width);
      }
    }
    pending_.append(text);
    pending_.append("\r\n");
  }
  if (batching_ == 0 || pending_.size() >= kBatchSize) flush();
}

void PrinterDevice::flush() {
  if (pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);
  try {
    send(bytes);
  } catch (...) {
    bytes.clear();
    // Keep the buffer's room for the next batch.
    pending_.swap(bytes);
    throw;
  }
  bytes.clear();
  pending_.swap(bytes);
}

void PrinterDevice::endJob() {
  flush();
  if (!sink_) return;
  sinkStep([&](std::string& error) { return sink_->settle(wait(), error); });
  if (!sink_->endsWithJob()) return;
  std::unique_ptr<PrinterSink> sink = std::move(sink_);
  std::string error;
  bool finished = false;
  try {
    finished = sink->finish(wait(), error);
  } catch (const PrinterFailure& failure) {
    givenUp(failure);
    throw;
  }
  if (!finished) throw PrinterFailure(error.empty() ? "the printer job failed" : error);
}

void PrinterDevice::close() {
  pending_.clear();
  if (sink_ && sink_->endsWithJob() && !sink_->spooled()) {
    std::string ignored;
    try {
      sink_->finish(wait(), ignored);
    } catch (...) {
    }
  }
  sink_.reset();
}

PrinterDevice::Batch::Batch(PrinterDevice& device) : device_(device), outer_(device.batching_ == 0) {
  ++device_.batching_;
}

PrinterDevice::Batch::~Batch() {
  --device_.batching_;
  if (!outer_) return;
  try {
    device_.flush();
  } catch (...) {
    device_.discardPending();
  }
}

}  // namespace tf::platform
