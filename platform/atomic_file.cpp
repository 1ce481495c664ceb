#include "platform/atomic_file.h"

#include "platform/output_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tf::platform {

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // A signal while the file is being written leaves no temporary file.
  RemovedOnSignal removed(temp);
  // Keep the permissions a plain new file would get, not mkstemp's 0600.
  mode_t mask = umask(0);
  umask(mask);
  struct stat existing{};
  mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~mask);
  fchmod(fd, mode);

  bool ok = true;
  while (ok && !bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  if (ok && fsync(fd) != 0) ok = false;
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    error = path + ": " + std::strerror(savedErrno);
  }
  return ok;
}

}  // namespace tf::platform
