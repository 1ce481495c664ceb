// The signals that concern the real terminal.  A signal that ends the
// program (Ctrl-C, kill, hangup, a crash) first gives the terminal back; its
// handler only writes bytes fixed in advance and sets the saved modes, then
// lets the signal end the program as it would have.  A resize only sets a
// flag, read between frames.
#pragma once

#include <termios.h>
#include <string>

namespace tf::platform {

// Saves the modes of standard input as they are now and the bytes that give
// the terminal back (up to 1024 of them), then installs the handlers.  A
// signal ignored when the program started stays ignored.  From now on a
// closed pipe gives a write error instead of ending the program.
void installTerminalSignals(const std::string& restore);
// Writes the restore bytes, sets the saved modes again and puts back the
// handlers that were there before installTerminalSignals.
void restoreTerminalAndSignals();
// Puts bytes before the restore bytes (the deletion of images the terminal
// keeps), for every way out from now on; what no longer fits is dropped.
void prependTerminalRestore(const std::string& bytes);

// The modes of standard input saved by installTerminalSignals.
const termios& savedTerminalModes();

// Whether the terminal has changed size since the flag was last taken.
bool resizePending();
// A descriptor that becomes readable when the terminal changes size, so a
// wait in poll() ends on a resize that came just before it began; -1 before
// installTerminalSignals.  clearResizeWake empties it (the flag stays).
int resizeWakeFd();
void clearResizeWake();
// The same, clearing the flag.
bool takeResize();

// The terminal has gone: ends the program as a hangup ends a terminal
// program.  Where the hangup is ignored (a parent shell may ignore it for
// its children), throws TerminalGone so that the program ends all the same.
[[noreturn]] void endAfterHangup();

}  // namespace tf::platform
