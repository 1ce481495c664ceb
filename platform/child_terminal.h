// A child program on a pseudo terminal of its own, while the program keeps
// the real terminal on its alternate screen.
//
// The program draws on the terminal's alternate screen, so the user's own
// screen comes back unchanged at the end.  A child started from the menus
// (the manual's pager, a Shell to DOS command, an interactive shell) must
// print on that same alternate screen: a line-mode command's output stays
// visible under the OK box that follows.  A full-screen child (less, vi)
// switches screens itself, though, and its switch back would leave the
// terminal on the user's screen, where everything after it would be drawn.
// Leaving the alternate screen for the child does not help either: the
// child's output would go onto the user's screen, and none of it would be
// visible under the OK box.
//
// So the child gets a pseudo terminal of the same size and modes as the
// real one, and the program copies the child's output to the real terminal
// with the switches of screen taken out (ScreenSwitchFilter), and the keys
// typed on the real terminal to the child, until the child ends.  The
// terminal never leaves the alternate screen, whatever the child does.
#pragma once

#include <optional>
#include <string>

#include "platform/child_program.h"

namespace tf::platform {

// Runs the program on a new pseudo terminal and waits for it.  Standard input and output (and standard error
// when it is the terminal) are the pseudo terminal; the child leads a new
// session with it as its controlling terminal, in the modes the real
// terminal has now (the user's, as suspend left them).  A switch of screen
// in its output becomes clearScreen.  The wait status as waitpid reports
// it, or nothing when no pseudo terminal or process could be had.
std::optional<int> runOnChildTerminal(const ChildProgram& program, const std::string& clearScreen);

}  // namespace tf::platform
