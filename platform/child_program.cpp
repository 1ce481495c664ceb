#include "platform/child_program.h"

#include <unistd.h>
#include <csignal>
#include <cstdlib>

namespace tf::platform {

void execChild(const ChildProgram& program) {
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGWINCH}) signal(sig, SIG_DFL);
  // The program has a single thread, so the child may still allocate.
  for (const auto& [name, value] : program.environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> args;
  for (const auto& a : program.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (!program.argv.empty()) execv(args[0], args.data());
  _exit(127);
}

}  // namespace tf::platform
