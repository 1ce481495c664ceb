#include "platform/output_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tf::platform {
namespace {

// Which directory a path's file lies in, for its permissions.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether others than the user may write a directory: its group or anyone,
// or its owner, when that is another user than root.  Whoever may write a
// directory may put a link or a file of theirs at any name in it.
bool othersMayWrite(const struct stat& directory) {
  return (directory.st_mode & (S_IWOTH | S_IWGRP)) != 0 ||
         (directory.st_uid != geteuid() && directory.st_uid != 0);
}

bool othersMayWriteDirectoryOf(const std::string& path) {
  struct stat directory {};
  return stat(directoryOf(path).c_str(), &directory) == 0 && othersMayWrite(directory);
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

constexpr int kSlots = 8;
constexpr size_t kPathRoom = 4096;
char gPaths[kSlots][kPathRoom];
volatile sig_atomic_t gUsed[kSlots];
volatile sig_atomic_t gGroups[kSlots];
volatile sig_atomic_t gCutFds[kSlots];  // 0: free, else the descriptor + 1
off_t gCutSizes[kSlots];

}  // namespace

int openUnnamedFile(const std::string& directory, std::string& error) {
  const std::string dir = directory.empty() ? "/tmp" : directory;
  int fd;
  do {
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a private name, gone at once.
  std::string name = dir + "/.tersefile-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = dir + ": " + std::strerror(errno);
    return -1;
  }
  ::unlink(name.c_str());
  return fd;
}

int openOwnFile(const std::string& path, OpenFor mode, std::string& error) {
  int fd;
  do {
    // Never blocking: a FIFO planted at the name must not hang the program.
    fd = ::open(path.c_str(),
                O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                    (mode == OpenFor::appending ? O_APPEND : 0),
                0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ELOOP)
      error = path + " is a symbolic link; nothing is written through it";
    else if (errno == ENXIO)
      error = path + " is a FIFO or device that nothing reads; nothing is written there";
    else
      error = path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat file {};
  struct stat directory {};
  std::string refusal;
  if (fstat(fd, &file) != 0) {
    refusal = path + ": " + std::strerror(errno);
  } else if (stat(directoryOf(path).c_str(), &directory) == 0 && othersMayWrite(directory)) {
    // In a directory others may write, someone else may have put it there.
    if (!S_ISREG(file.st_mode))
      refusal = path + " is not a regular file in a directory others may write; not used";
    else if (file.st_uid != geteuid())
      refusal = path + " belongs to another user in a directory others may write; not used";
    else if (file.st_nlink > 1)
      refusal = path + " has other names in a directory others may write; not used";
  }
  // An empty file (one just created) is not truncated: on ext4 a truncation to nothing makes the close
  // start writing the whole new file to disk, in the program's time.
  if (refusal.empty() && mode == OpenFor::replacing && S_ISREG(file.st_mode) && file.st_size != 0 &&
      ftruncate(fd, 0) != 0)
    refusal = path + ": " + std::strerror(errno);
  if (!refusal.empty()) {
    ::close(fd);
    error = refusal;
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> namedOutputPath(const std::string& path, std::string& error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  if (othersMayWriteDirectoryOf(path)) {
    error = path + " is a symbolic link in a directory others may write; nothing is written through it";
    return std::nullopt;
  }
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    error = path + " is a symbolic link to nothing; no file is made through it";
    return std::nullopt;
  }
  std::string target = resolved;
  std::free(resolved);
  return target;
}

bool isDeviceOutput(const std::string& path) {
  std::string ignored;
  const std::optional<std::string> target = namedOutputPath(path, ignored);
  struct stat info {};
  return target && lstat(target->c_str(), &info) == 0 &&
         (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

bool deviceMayBeWritten(const std::string& path, std::string& error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || info.st_uid == geteuid() || !othersMayWriteDirectoryOf(path))
    return true;
  error = path + " belongs to another user in a directory others may write; not used";
  return false;
}

bool mayReplace(const std::string& path, std::string& error) {
  struct stat file {};
  if (lstat(path.c_str(), &file) != 0) return true;
  if (S_ISLNK(file.st_mode)) {
    error = path + " is a symbolic link; nothing is written through it";
  } else if (S_ISDIR(file.st_mode)) {
    error = path + ": " + std::strerror(EISDIR);
  } else if (!S_ISREG(file.st_mode)) {
    error = path + " is not a regular file; not replaced";
  } else if (othersMayWriteDirectoryOf(path) && file.st_uid != geteuid()) {
    error = path + " belongs to another user in a directory others may write; not used";
  } else if (othersMayWriteDirectoryOf(path) && file.st_nlink > 1) {
    error = path + " has other names in a directory others may write; not used";
  } else {
    return true;
  }
  return false;
}

namespace {

// The lock file of path: hidden beside it, so that it never shows in a
// listing of the directory (the file picker's included).
std::string lockFileOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + ".lock";
}

}  // namespace

FileLock::FileLock(const std::string& path) : path_(lockFileOf(path)) {
  // A lock on a lock file that another program removed as it let go of it
  // holds nothing: the name is tried again.
  for (int tries = 0; tries < 16; ++tries) {
    fd_ = openOwnFile(path_, OpenFor::appending, error_);
    if (fd_ < 0) return;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int failure = errno;
      ::close(fd_);
      fd_ = -1;
      if (failure == EWOULDBLOCK) {
        state_ = State::busy;
      } else {
        error_ = path_ + ": " + std::strerror(failure);
      }
      return;
    }
    struct stat open {};
    struct stat named {};
    if (fstat(fd_, &open) == 0 && lstat(path_.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino) {
      state_ = State::held;
      removedOnSignal_ = std::make_unique<RemovedOnSignal>(path_);
      return;
    }
    ::close(fd_);
    fd_ = -1;
  }
  error_ = path_ + ": the lock file keeps changing";
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  // Removed while it is held, so that a program that opens it meanwhile
  // finds, once it has the lock, that it has no name and tries again.
  removedOnSignal_.reset();
  ::unlink(path_.c_str());
  ::close(fd_);
}

bool makePrivateDirectory(const std::string& path, std::string& error) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) == 0) {
    if (path.empty() || S_ISDIR(info.st_mode)) return true;
    error = path + ": " + std::strerror(ENOTDIR);
    return false;
  }
  // Each missing directory from the top down.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && part != "/" && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = part + ": " + std::strerror(errno);
      return false;
    }
    if (end == std::string::npos || end + 1 >= path.size()) break;
  }
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = path + ": " + std::strerror(ENOTDIR);
    return false;
  }
  return true;
}

void removePartialFile(const std::string& path) {
  if (isRegularFile(path)) ::unlink(path.c_str());
}

RemovedOnSignal::RemovedOnSignal(const std::string& path) : slot_(-1) {
  if (path.size() >= kPathRoom || !isRegularFile(path)) return;
  for (int i = 0; i < kSlots; ++i) {
    if (gUsed[i]) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    gUsed[i] = 1;
    slot_ = i;
    return;
  }
}

RemovedOnSignal::~RemovedOnSignal() {
  if (slot_ >= 0) gUsed[slot_] = 0;
}

CutBackOnSignal::CutBackOnSignal(int fd, long long size) : slot_(-1) {
  if (fd < 0 || size < 0) return;
  for (int i = 0; i < kSlots; ++i) {
    if (gCutFds[i] != 0) continue;
    gCutSizes[i] = static_cast<off_t>(size);
    gCutFds[i] = fd + 1;
    slot_ = i;
    return;
  }
}

CutBackOnSignal::~CutBackOnSignal() {
  if (slot_ >= 0) gCutFds[slot_] = 0;
}

StoppedOnSignal::StoppedOnSignal(int processGroup) : slot_(-1) {
  for (int i = 0; i < kSlots; ++i) {
    if (gGroups[i] != 0) continue;
    gGroups[i] = processGroup;
    slot_ = i;
    return;
  }
}

StoppedOnSignal::~StoppedOnSignal() {
  if (slot_ >= 0) gGroups[slot_] = 0;
}

void cleanUpOnSignal() {
  for (int i = 0; i < kSlots; ++i)
    if (gGroups[i] > 0) ::kill(-gGroups[i], SIGKILL);
  for (int i = 0; i < kSlots; ++i)
    if (gUsed[i]) ::unlink(gPaths[i]);
  for (int i = 0; i < kSlots; ++i) {
    if (gCutFds[i] == 0) continue;
    [[maybe_unused]] const int ignored = ::ftruncate(gCutFds[i] - 1, gCutSizes[i]);
  }
}

}  // namespace tf::platform
