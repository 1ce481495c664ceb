#include "shell/batch_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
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

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void endOnSignal(int signal) {
  platform::cleanUpOnSignal();
  if (gTemporaryMade) ::unlink(gTemporaryPath);
  ::_exit(128 + signal);
}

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

void PrinterFileCheckpoint::mark() {
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) {
    watched_ = S_ISREG(st.st_mode);
    existed_ = true;
    size_ = st.st_size;
  } else {
    watched_ = !path_.empty() && errno == ENOENT;
    existed_ = false;
  }
}

void PrinterFileCheckpoint::rollBack() const {
  if (!watched_) return;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (!existed_) {
    ::unlink(path_.c_str());
  } else if (st.st_size > size_) {
    // The job's failure has been told; a file that cannot be cut stays so.
    [[maybe_unused]] const int ignored = ::truncate(path_.c_str(), size_);
  }
}

std::string printerFileOf(const std::string& target, const std::string& startDirectory) {
  if (target == "-" || (!target.empty() && target[0] == '|') || isVirtualPrinterTarget(target) ||
      platform::cupsTargetOf(target))
    return "";
  if (target.empty()) return (startDirectory.empty() ? std::string(".") : startDirectory) + "/tersefile.prn";
  return target;
}

}  // namespace tf
