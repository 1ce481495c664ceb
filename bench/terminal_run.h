// A program run as a user runs it: in a pseudo-terminal of 80 x 25 cells,
// with the terminal's output read as fast as it comes (a terminal that
// stops reading would stall the program), and a reply typed once a text
// shows up on the screen.  Timed from fork to exit, with the child's peak
// memory from wait4.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/runs.h"

namespace bench {

struct TerminalRun {
  std::vector<std::string> argv;
  std::vector<std::string> environment;  // NAME=VALUE, the whole environment
  std::string directory;                 // the working directory
  std::string waitFor;                   // typed reply is sent once this shows
  std::string reply;
};

inline RunResult runInTerminal(const TerminalRun& run) {
  std::vector<char*> argv;
  for (const std::string& arg : run.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& var : run.environment) envp.push_back(const_cast<char*>(var.c_str()));
  envp.push_back(nullptr);

  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return RunResult{};
  if (pid == 0) {
    if (!run.directory.empty() && ::chdir(run.directory.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The screen's bytes are looked through only until the reply is sent; the
  // tail of the last read is kept so that a text split between reads is
  // still found.
  std::string seen;
  bool replied = run.waitFor.empty();
  if (replied && !run.reply.empty()) (void)!::write(master, run.reply.data(), run.reply.size());
  char buffer[1 << 16];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 1000) < 0 && errno != EINTR) break;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the program has ended and closed the terminal
    if (!replied) {
      seen.append(buffer, static_cast<size_t>(n));
      if (seen.find(run.waitFor) != std::string::npos) {
        (void)!::write(master, run.reply.data(), run.reply.size());
        replied = true;
        seen.clear();
      } else if (seen.size() > run.waitFor.size()) {
        seen.erase(0, seen.size() - run.waitFor.size());
      }
    }
  }
  RunResult result = waitFor(pid, start);
  ::close(master);
  return result;
}

}  // namespace bench
