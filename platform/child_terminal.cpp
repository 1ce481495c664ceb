#include "platform/child_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/screen_switch_filter.h"
#include "platform/terminal_output.h"

namespace tf::platform {
namespace {

// How often the wait looks whether the child has ended while something it
// left behind (a background job) still holds the pseudo terminal open.
constexpr int kExitCheckMs = 200;

struct PseudoTerminal {
  int master = -1;
  int slave = -1;
};

std::optional<PseudoTerminal> openPseudoTerminal(const termios& modes, const winsize& size) {
  PseudoTerminal pty;
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0) return std::nullopt;
  const char* name = nullptr;
  if (grantpt(pty.master) == 0 && unlockpt(pty.master) == 0) name = ptsname(pty.master);
  if (name) pty.slave = open(name, O_RDWR | O_NOCTTY);
  if (pty.slave < 0) {
    close(pty.master);
    return std::nullopt;
  }
  tcsetattr(pty.slave, TCSANOW, &modes);
  ioctl(pty.slave, TIOCSWINSZ, &size);
  return pty;
}

// In the child: a new session with the slave as its controlling terminal.
[[noreturn]] void execOnSlave(const ChildProgram& program, int slave) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  const bool errorsToTerminal = isatty(STDERR_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  if (errorsToTerminal) dup2(slave, STDERR_FILENO);
  if (slave > STDERR_FILENO) close(slave);
  execChild(program);
}

// Copies the child's output from the master to the real terminal, filtered;
// false once no process holds the pseudo terminal any more.
bool copyOutput(int master, ScreenSwitchFilter& filter) {
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      writeToTerminal(filter.feed(std::string_view(buffer, static_cast<size_t>(n))));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: nothing more for now.  EIO (or end of file): every holder of
    // the slave side has closed it.
    return n < 0 && errno == EAGAIN;
  }
}

// The real terminal's size goes to the child's, which signals the child.
void followSize(int master, winsize& last) {
  winsize now{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &now) != 0) return;
  if (now.ws_row == last.ws_row && now.ws_col == last.ws_col) return;
  last = now;
  ioctl(master, TIOCSWINSZ, &now);
}

int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 0;
  return status;
}

}  // namespace

std::optional<int> runOnChildTerminal(const ChildProgram& program, const std::string& clearScreen) {
  termios user{};
  winsize size{};
  if (tcgetattr(STDIN_FILENO, &user) != 0 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
    return std::nullopt;
  auto pty = openPseudoTerminal(user, size);
  if (!pty) return std::nullopt;
  pid_t pid = fork();
  if (pid < 0) {
    close(pty->slave);
    close(pty->master);
    return std::nullopt;
  }
  if (pid == 0) {
    close(pty->master);
    execOnSlave(program, pty->slave);
  }
  // The child holds the slave from here on; once it and whatever it started
  // have closed it, reading the master fails and the child is gone.
  close(pty->slave);
  fcntl(pty->master, F_SETFL, fcntl(pty->master, F_GETFL) | O_NONBLOCK);

  // The real terminal passes every byte both ways: the keys, Ctrl-C and
  // Ctrl-Z included, reach the child's terminal, whose own modes give them
  // their meaning; the child's output already has its line ends.
  termios raw = user;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);

  ScreenSwitchFilter filter(clearScreen);
  std::string keys;  // typed, not yet taken by the child's terminal
  bool keyboardOpen = true;
  bool slaveOpen = true;
  int status = 0;
  bool ended = false;
  while (!ended) {
    pollfd fds[2];
    nfds_t count = 0;
    int keyboard = -1, child = -1;
    if (keyboardOpen) {
      keyboard = static_cast<int>(count);
      fds[count++] = {STDIN_FILENO, POLLIN, 0};
    }
    if (slaveOpen) {
      child = static_cast<int>(count);
      fds[count++] = {pty->master, static_cast<short>(POLLIN | (keys.empty() ? 0 : POLLOUT)), 0};
    }
    int ready = poll(fds, count, kExitCheckMs);
    // A resize interrupts the poll.
    if (slaveOpen) followSize(pty->master, size);
    if (ready > 0 && keyboard >= 0 && fds[keyboard].revents) {
      char buffer[4096];
      ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        keys.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The real terminal has hung up: so has the child's.
        keyboardOpen = false;
        kill(-pid, SIGHUP);
        slaveOpen = false;
      }
    }
    if (ready > 0 && child >= 0 && slaveOpen) {
      if (fds[child].revents & (POLLIN | POLLHUP | POLLERR)) slaveOpen = copyOutput(pty->master, filter);
      if (slaveOpen && !keys.empty() && (fds[child].revents & POLLOUT)) {
        ssize_t n = write(pty->master, keys.data(), keys.size());
        if (n > 0) keys.erase(0, static_cast<size_t>(n));
      }
    }
    if (!slaveOpen) {
      if (!keyboardOpen) {
        close(pty->master);
        pty->master = -1;
      }
      status = waitFor(pid);
      ended = true;
    } else if (waitpid(pid, &status, WNOHANG) == pid) {
      // Ended, with a background job still holding the pseudo terminal:
      // what the child wrote before it ended still goes out.
      copyOutput(pty->master, filter);
      ended = true;
    }
  }
  writeToTerminal(filter.flush());
  if (pty->master >= 0) close(pty->master);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &user);
  return status;
}

}  // namespace tf::platform
