#include "platform/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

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

extern "C" void noteResize(int) { gResized = 1; }

}  // namespace

void installTerminalSignals(const std::string& restore) {
  gRestoreLength = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLength);
  tcgetattr(STDIN_FILENO, &gSaved);
  gResized = 0;

  struct sigaction action{};
  sigemptyset(&action.sa_mask);
  action.sa_handler = restoreAndRaise;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], nullptr, &gOldFatal[i]);
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored.
    if (gOldFatal[i].sa_handler == SIG_IGN) continue;
    sigaction(kFatalSignals[i], &action, nullptr);
  }
  struct sigaction winch{};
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

const termios& savedTerminalModes() { return gSaved; }

bool resizePending() { return gResized != 0; }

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
