// The files that come with the program (the laser soft font, the manual):
// found from the running program's own path, so that an install under any
// prefix finds what it put beside the program, and in the source tree for
// the program of a build that has not been installed.
#pragma once

#include <string>

namespace tf {

// The running program's own path, links resolved; "" when the system
// cannot tell.
std::string runningProgram();

// relative, taken from the directory of program; "" when program is "".
std::string besideProgram(const std::string& program, const std::string& relative);

// A data file shipped with the program: the install's data directory beside
// program, then, when program is the build's own, the source tree's data/;
// "" when neither holds a regular file of that name.
std::string shippedDataFile(const std::string& program, const std::string& name);

}  // namespace tf
