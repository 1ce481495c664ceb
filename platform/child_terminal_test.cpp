#include "platform/child_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <string>

namespace tf::platform {
namespace {

// The program's side of a terminal session: a process whose standard input
// and output are a pseudo terminal of the test's, as a terminal emulator
// would give them, running runOnChildTerminal for a shell line.  The test
// holds the emulator's end.
class ProgramOnTerminal {
 public:
  ProgramOnTerminal(const std::string& line, int rows, int cols) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    const std::string slave = ptsname(master_);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, STDIN_FILENO);
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
      std::optional<int> status =
          runOnChildTerminal({{"/bin/sh", "-c", line}, {{"TF_GREETING", "hi"}}}, "<CLEAR>");
      _exit(!status ? 99 : WIFEXITED(*status) ? WEXITSTATUS(*status) : 98);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~ProgramOnTerminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  // Reads what the terminal was sent until it holds text or 5 seconds pass.
  bool waitFor(const std::string& text) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 50);
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) shown_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
  // The program's exit status: the child's, as runOnChildTerminal reported it.
  int status() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& shown() const { return shown_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string shown_;
};

TEST(ChildTerminal, TheChildNeverSwitchesTheTerminalsScreen) {
  ProgramOnTerminal program(
      "printf 'line\\n\\033[?1049hpage\\033[?1;1049l'; echo \"$TF_GREETING\"; stty size; read key; echo "
      "\"got $key\"; "
      "exit 3",
      30, 100);
  ASSERT_TRUE(program.waitFor("30 100")) << program.shown();
  // Keys reach the child through its own terminal, which echoes them.
  program.type("abc\r");
  ASSERT_TRUE(program.waitFor("got abc")) << program.shown();
  EXPECT_EQ(program.status(), 3);
  EXPECT_EQ(program.shown(), "line\r\n<CLEAR>page\x1b[?1l<CLEAR>hi\r\n30 100\r\nabc\r\ngot abc\r\n");
}

TEST(ChildTerminal, ARemainingBackgroundJobDoesNotHoldTheWait) {
  // The job keeps the child's terminal open after the child has ended.
  ProgramOnTerminal program("sleep 30 & echo started; exit 4", 25, 80);
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(program.status(), 4);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_TRUE(program.waitFor("started\r\n")) << program.shown();
}

}  // namespace
}  // namespace tf::platform
