// A program the program starts and waits for: its argument vector and the
// environment variables it gets beyond the program's own.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tf::platform {

struct ChildProgram {
  std::vector<std::string> argv;  // argv[0] a path, started without a PATH search
  std::vector<std::pair<std::string, std::string>> environment;  // set for the child only
};

// In the child after fork: default signal dispositions back, so a shell
// behaves as it would outside the program, the environment set, and the
// program started; exit status 127 when it cannot be.
[[noreturn]] void execChild(const ChildProgram& program);

}  // namespace tf::platform
