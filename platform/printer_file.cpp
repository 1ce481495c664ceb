#include "platform/printer_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

namespace tf::platform {

// What the printer device writes: the file's descriptor as it is at each
// write, opened again when a job that made the file took it back.
class PrinterFile::Sink : public PrinterSink {
 public:
  explicit Sink(std::shared_ptr<PrinterFile> file) : file_(std::move(file)) {}
  bool write(std::string_view bytes, PrinterWait&, std::string& error) override {
    if (file_->open(error) < 0) return false;
    while (!bytes.empty()) {
      const ssize_t n = ::write(file_->fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = std::strerror(n < 0 ? errno : ENOSPC);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

 private:
  std::shared_ptr<PrinterFile> file_;
};

PrinterFile::PrinterFile(std::string path, Kind kind, Name name)
    : path_(std::move(path)), target_(path_), kind_(kind), name_(name) {}

PrinterFile::~PrinterFile() {
  closeFile();
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

std::unique_ptr<PrinterSink> PrinterFile::openSink(const std::shared_ptr<PrinterFile>& file,
                                                   std::string& error) {
  if (file->open(error) < 0) return nullptr;
  return std::make_unique<Sink>(file);
}

void PrinterFile::closeFile() {
  cutBackOnSignal_.reset();
  if (fd_ >= 0) ::close(fd_);  // a lock goes with it
  fd_ = -1;
  locked_ = false;
}

bool PrinterFile::stillAtName() const {
  struct stat open {};
  struct stat named {};
  return fd_ >= 0 && fstat(fd_, &open) == 0 && lstat(target_.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int PrinterFile::open(std::string& error) {
  if (fd_ >= 0) return fd_;
  if (name_ == Name::named) {
    const std::optional<std::string> target = namedOutputPath(path_, error);
    if (!target) return -1;
    target_ = *target;
  }
  if (kind_ == Kind::appended) {
    struct stat before {};
    const bool existed = lstat(target_.c_str(), &before) == 0;
    fd_ = openOwnFile(target_, OpenFor::appending, error);
    made_ = fd_ >= 0 && !existed;
    return fd_;
  }
  if (!mayReplace(target_, error)) return -1;
  // Made and tracked with the ending signals held, so that a signal never
  // leaves the temporary file behind.
  sigset_t held, before;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &before);
  std::string temp = target_ + ".XXXXXX";
  fd_ = mkostemp(temp.data(), O_CLOEXEC | O_APPEND);
  const int failure = errno;
  if (fd_ >= 0) {
    temp_ = temp;
    removedOnSignal_ = std::make_unique<RemovedOnSignal>(temp_);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd_ < 0) error = path_ + ": " + std::strerror(failure);
  return fd_;
}

void PrinterFile::startJob() {
  std::string ignored;  // the device's opener tells it, at the job's first byte
  if (open(ignored) < 0) return;
  if (kind_ == Kind::appended) {
    // Another run's job that failed may have removed the file while this one
    // waited for the lock: the lock is then on a file that has no name.
    for (int tries = 0; tries < 16; ++tries) {
      int r;
      while ((r = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (r != 0) break;
      locked_ = true;
      if (stillAtName()) break;
      closeFile();
      if (open(ignored) < 0) return;
    }
  }
  struct stat file {};
  jobStart_ = fstat(fd_, &file) == 0 ? file.st_size : -1;
  if (kind_ == Kind::appended && locked_)
    cutBackOnSignal_ = std::make_unique<CutBackOnSignal>(fd_, jobStart_);
}

void PrinterFile::rollBackJob() {
  cutBackOnSignal_.reset();
  if (fd_ >= 0 && jobStart_ >= 0) {
    // The job's failure has been told; a file that cannot be cut stays so.
    [[maybe_unused]] const int ignored = ftruncate(fd_, jobStart_);
    if (kind_ == Kind::appended && made_ && jobStart_ == 0 && locked_ && stillAtName()) {
      ::unlink(target_.c_str());
      closeFile();
    }
  }
  if (locked_ && fd_ >= 0) flock(fd_, LOCK_UN);
  locked_ = false;
  jobStart_ = -1;
}

void PrinterFile::keepJob() {
  cutBackOnSignal_.reset();
  if (fd_ >= 0 && jobStart_ >= 0) {
    kept_ = true;
    made_ = false;
  }
  if (locked_ && fd_ >= 0) flock(fd_, LOCK_UN);
  locked_ = false;
  jobStart_ = -1;
}

bool PrinterFile::finish(std::string& error) {
  if (kind_ == Kind::appended || temp_.empty()) {
    closeFile();
    return true;
  }
  int failure = 0;
  bool given = false;
  if (kept_ && mayReplace(target_, error)) {
    // The permissions the file had, or those a plain new file gets, not the
    // temporary file's 0600.
    struct stat old {};
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, lstat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask));
    if (::close(fd_) != 0) failure = errno;
    fd_ = -1;
    if (failure == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) failure = errno;
    given = failure == 0;
    if (failure != 0) error = path_ + ": " + std::strerror(failure);
  } else if (kept_) {
    failure = EPERM;  // refused: error says why
  }
  closeFile();
  if (!given) ::unlink(temp_.c_str());
  temp_.clear();
  removedOnSignal_.reset();
  return failure == 0;
}

}  // namespace tf::platform
