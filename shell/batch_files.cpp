#include "shell/batch_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cups_job.h"
#include "platform/output_files.h"
#include "virtual_printer/virtual_printer_sink.h"

namespace tf {
namespace {

// The temporary crunched file, for the signal handler: a fixed buffer, as
// nothing else may be touched there.
char gTemporaryPath[PATH_MAX];
volatile std::sig_atomic_t gTemporaryMade = 0;
volatile std::sig_atomic_t gProgressLineShown = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

[[noreturn]] void cleanUpAndExit(int signal) {
  if (gProgressLineShown) {
    const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
  }
  platform::cleanUpOnSignal();
  if (gTemporaryMade) ::unlink(gTemporaryPath);
  ::_exit(128 + signal);
}

extern "C" void endOnSignal(int signal) { cleanUpAndExit(signal); }

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void endOnSignals() {
  struct sigaction action {};
  action.sa_handler = endOnSignal;
  action.sa_mask = endingSignals();
  for (int signal : kEndingSignals) {
    // A signal ignored by whoever started the run (nohup, a background job
    // of a shell) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

void setProgressLineShown(bool shown) { gProgressLineShown = shown ? 1 : 0; }

void endAsOnSignal(int signal) {
  // With the ending signals held, so that one arriving now cannot run the
  // same clean-up at the same time.
  const sigset_t held = endingSignals();
  sigprocmask(SIG_BLOCK, &held, nullptr);
  std::fflush(stderr);
  cleanUpAndExit(signal);
}

TemporaryCrunchedFile::~TemporaryCrunchedFile() {
  if (path_.empty()) return;
  gTemporaryMade = 0;
  ::unlink(path_.c_str());
}

bool TemporaryCrunchedFile::make(std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tersefile-XXXXXX";
  if (pattern.size() >= sizeof gTemporaryPath) {
    error = "the temporary directory's name is too long";
    return false;
  }
  // Made and announced to the handler with the signals held, so that a
  // signal never leaves the file behind.
  const sigset_t held = endingSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  std::strcpy(gTemporaryPath, pattern.c_str());
  const int fd = ::mkstemp(gTemporaryPath);
  const int failure = errno;
  if (fd >= 0) {
    ::close(fd);
    path_ = gTemporaryPath;
    gTemporaryMade = 1;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) error = pattern.substr(0, pattern.size() - 6) + "...: " + std::strerror(failure);
  return fd >= 0;
}

std::string unknownOutputKind(const std::string& target) {
  if (target == "-" || (!target.empty() && target[0] == '|') || isVirtualPrinterTarget(target) ||
      platform::cupsTargetOf(target))
    return "";
  const std::string name = target.substr(target.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot makes a hidden name, not an extension.
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = name.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (extension == ".prn" || extension == ".pcl" || extension == ".raw") return "";
  if (platform::isDeviceOutput(target)) return "";
  return "no output the program knows by its name: sheets go to .pdf, .png, .ps or .svg, the printer "
         "stream to .prn, .pcl, .raw or a name without an extension";
}

namespace {

// The ordinary file a printer target writes: the path itself, tersefile.prn
// in the start directory for an empty target; "" for a command, a virtual
// printer, CUPS, standard output ("-"), a device or a FIFO.
std::string printerFileOf(const std::string& target, const std::string& startDirectory) {
  if (target == "-" || (!target.empty() && target[0] == '|') || isVirtualPrinterTarget(target) ||
      platform::cupsTargetOf(target))
    return "";
  if (target.empty()) return (startDirectory.empty() ? std::string(".") : startDirectory) + "/tersefile.prn";
  return platform::isDeviceOutput(target) ? "" : target;
}

}  // namespace

PrinterFileCheckpoint::PrinterFileCheckpoint(const std::string& target, bool fromOutput,
                                             const std::string& startDirectory) {
  const std::string path = printerFileOf(target, startDirectory);
  if (path.empty()) return;
  using platform::PrinterFile;
  file_ = std::make_shared<PrinterFile>(
      path, fromOutput ? PrinterFile::Kind::replaced : PrinterFile::Kind::appended,
      target.empty() ? PrinterFile::Name::own : PrinterFile::Name::named);
}

std::optional<platform::PrinterDevice> PrinterFileCheckpoint::device() const {
  if (!file_) return std::nullopt;
  return platform::PrinterDevice([file = file_](platform::PrinterWait&, std::string& error) {
    return platform::PrinterFile::openSink(file, error);
  });
}

void PrinterFileCheckpoint::mark() {
  if (file_) file_->startJob();
}

void PrinterFileCheckpoint::rollBack() {
  if (file_) file_->rollBackJob();
}

void PrinterFileCheckpoint::keep() {
  if (file_) file_->keepJob();
}

bool PrinterFileCheckpoint::finish(std::string& error) { return !file_ || file_->finish(error); }

}  // namespace tf
