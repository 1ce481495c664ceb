#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/output_files.h"
#include "platform/terminal.h"
#include "platform/terminal_output.h"

namespace tf::platform {
namespace {

// The bytes and modes that give the terminal back, fixed when the terminal is
// opened so a handler only has to write(2) them.
char gRestore[1024];
size_t gRestoreLength = 0;
termios gSaved{};
volatile sig_atomic_t gResized = 0;
// The self-pipe of the resize handler: a signal that lands between the last
// look at the flag and the start of a wait still ends the wait.
int gWake[2] = {-1, -1};

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction gOldFatal[std::size(kFatalSignals)];
struct sigaction gOldWinch;

extern "C" void restoreAndRaise(int sig) {
  int saved = errno;
  cleanUpOnSignal();
  writeToTerminal(STDOUT_FILENO, gRestore, gRestoreLength);
  tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  // The default action then ends the program as the signal would have, so
  // the exit status stays 128 + the signal's number.
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

extern "C" void noteResize(int) {
  int saved = errno;
  gResized = 1;
  if (gWake[1] >= 0) {
    const char byte = 1;
    ssize_t ignored = write(gWake[1], &byte, 1);  // a full pipe already wakes the wait
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void installTerminalSignals(const std::string& restore) {
  gRestoreLength = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLength);
  tcgetattr(STDIN_FILENO, &gSaved);
  gResized = 0;
  if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = restoreAndRaise;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], nullptr, &gOldFatal[i]);
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored.
    if (gOldFatal[i].sa_handler == SIG_IGN) continue;
    sigaction(kFatalSignals[i], &action, nullptr);
  }
  struct sigaction winch {};
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = noteResize;  // no SA_RESTART: a resize wakes poll()
  sigaction(SIGWINCH, &winch, &gOldWinch);
  // A printer command that has ended must give a write error, not end the
  // program.
  signal(SIGPIPE, SIG_IGN);
}

void restoreTerminalAndSignals() {
  writeToTerminal(STDOUT_FILENO, gRestore, gRestoreLength);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &gSaved);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &gOldFatal[i], nullptr);
  sigaction(SIGWINCH, &gOldWinch, nullptr);
}

void prependTerminalRestore(const std::string& bytes) {
  // Changed with the signals held, so a handler never writes half of it.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const std::string restore = bytes + std::string(gRestore, gRestoreLength);
  gRestoreLength = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLength);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

const termios& savedTerminalModes() { return gSaved; }

bool resizePending() { return gResized != 0; }

int resizeWakeFd() { return gWake[0]; }

void clearResizeWake() {
  char buffer[64];
  while (gWake[0] >= 0 && read(gWake[0], buffer, sizeof buffer) > 0) {
  }
}

bool takeResize() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

void endAfterHangup() {
  raise(SIGHUP);
  throw TerminalGone();
}

}  // namespace tf::platform
