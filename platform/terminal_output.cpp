/*
 * Pushes bytes out through write(2) alone, with no buffer of its own, looping over partial writes.
 */
#include "platform/terminal_output.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>

namespace tf::platform {

void writeToTerminal(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      // After 3 of 10 bytes, the loop goes on with the other 7.
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      // The second's limit starts afresh at each wait, so a slow terminal that keeps taking bytes
      // is not cut off.
      if (poll(&p, 1, 1000) <= 0) return;
    } else {
      return;
    }
  }
}

void writeToTerminal(const std::string& bytes) { writeToTerminal(STDOUT_FILENO, bytes.data(), bytes.size()); }

}  // namespace tf::platform
