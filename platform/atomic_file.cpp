#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tf::platform {
namespace {

// Makes the temporary file beside path: its name, or "" with errno set.
int makeTemporary(const std::string& path, std::string& temp) {
  temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    temp.clear();
    return -1;
  }
  // The permissions a plain new file would get (or the old file's), not
  // mkstemp's 0600.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat existing {};
  const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~mask);
  fchmod(fd, mode);
  return fd;
}

// A device or FIFO at the name is written as it is: never replaced by a
// file of the same name.
int openDevice(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode) ||
      S_ISDIR(info.st_mode))
    return -2;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}

int openReplacement(const std::string& path, std::string& temp) {
  const int device = openDevice(path);
  if (device != -2) return device;
  return makeTemporary(path, temp);
}

}  // namespace

// Why the file could not be made is taken at once: tracking the temporary
// file for signals looks at it, which sets errno when there is none.
ReplacementFile::ReplacementFile(const std::string& path)
    : path_(path), fd_(openReplacement(path, temp_)), failure_(fd_ < 0 ? errno : 0), removedOnSignal_(temp_) {
  if (fd_ < 0) error_ = path + ": " + std::strerror(failure_);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool ReplacementFile::write(std::string_view bytes) {
  if (fd_ < 0 || failure_ != 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = n < 0 ? errno : ENOSPC;
      error_ = path_ + ": " + std::strerror(failure_);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReplacementFile::commit(bool toDisk, std::string& error) {
  if (fd_ < 0 || failure_ != 0) {
    error = error_;
    return false;
  }
  int failure = 0;
  // A device that cannot be synced (EINVAL) has nothing to flush.
  if (toDisk && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) failure = errno;
  if (::close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  // A device was written in place; a file gets its name.
  if (failure == 0 && !temp_.empty() && rename(temp_.c_str(), path_.c_str()) != 0) failure = errno;
  if (failure != 0) {
    error = path_ + ": " + std::strerror(failure);
    return false;
  }
  temp_.clear();  // it has its name now: nothing to remove
  return true;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  ReplacementFile file(path);
  if (!file.ok() || !file.write(bytes)) {
    error = file.error();
    return false;
  }
  return file.commit(true, error);
}

}  // namespace tf::platform
