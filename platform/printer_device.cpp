#include "platform/printer_device.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tf::platform {
namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A device or file, opened for appending.
class FileSink : public PrinterSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  ~FileSink() override { ::close(fd_); }
  bool write(std::string_view bytes) override { return writeAll(fd_, bytes); }

 private:
  int fd_;
};

// A command reading the output on its standard input.  A command that has
// ended makes the next write fail with EPIPE (SIGPIPE is ignored by the
// program), which is a printer failure like any other.
class PipeSink : public PrinterSink {
 public:
  PipeSink(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~PipeSink() override {
    ::close(fd_);
    int status;
    while (waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
  }
  bool write(std::string_view bytes) override {
    if (exited()) return false;
    return writeAll(fd_, bytes);
  }

 private:
  bool exited() {
    if (reaped_) return true;
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) reaped_ = true;
    return reaped_;
  }
  pid_t pid_;
  int fd_;
  bool reaped_ = false;
};

std::unique_ptr<PrinterSink> openPipe(const std::string& command, std::string& error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    dup2(fds[0], 0);
    // The command must not scribble over the program's screen.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(fds[0]);
  return std::make_unique<PipeSink>(pid, fds[1]);
}

}  // namespace

std::unique_ptr<PrinterSink> openPrinterSink(const std::string& target, std::string& error) {
  if (!target.empty() && target[0] == '|') return openPipe(target.substr(1), error);
  int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = target + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileSink>(fd);
}

PrinterDevice::PrinterDevice(Opener opener) : opener_(std::move(opener)) {}

PrinterDevice PrinterDevice::forTarget(const std::string& target, const std::string& defaultDirectory) {
  std::string path = target;
  if (path.empty()) {
    path = defaultDirectory;
    if (path.empty() || path.back() != '/') path += '/';
    path += "tersefile.prn";
  }
  return PrinterDevice([path](std::string& error) { return openPrinterSink(path, error); });
}

void PrinterDevice::send(std::string_view bytes) {
  if (!sink_) {
    std::string error;
    sink_ = opener_(error);
    if (!sink_) throw PrinterFailure(error.empty() ? "printer cannot be opened" : error);
  }
  if (!sink_->write(bytes)) {
    sink_.reset();
    throw PrinterFailure("printer write failed");
  }
}

void PrinterDevice::printerWrite(std::string_view text, bool lineBreak) {
  if (!lineBreak) {
    send(text);
    return;
  }
  std::string out;
  if (width_ > 0) {
    while (text.size() > static_cast<size_t>(width_)) {
      out.append(text.substr(0, static_cast<size_t>(width_)));
      out.append("\r\n");
      text.remove_prefix(static_cast<size_t>(width_));
    }
  }
  out.append(text);
  out.append("\r\n");
  send(out);
}

}  // namespace tf::platform
