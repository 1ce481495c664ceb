// Bytes to the real terminal.
#pragma once

#include <cstddef>
#include <string>

namespace tf::platform {

// Writes everything to the terminal; a terminal that stops taking bytes (a
// hangup) drops the rest instead of making the program spin.  Safe in a
// signal handler.
void writeToTerminal(int fd, const char* data, size_t size);
// To standard output.
void writeToTerminal(const std::string& bytes);

}  // namespace tf::platform
