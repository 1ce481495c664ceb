// The user's interactive shell for the DOS prompt, started so that EXIT and
// Exit end it as exit does, as the prompt's own line tells the user to.
//
// The user's startup files stay untouched: the shell reads a startup file
// of the program's own, made in the temporary directory, which first reads
// what the shell would have read (bash: ~/.bashrc; a POSIX shell: the file
// $ENV names) and then defines EXIT and Exit as functions that call exit.
// bash gets the file through --rcfile; a POSIX shell (sh, dash, ksh, ...)
// through ENV, which the file sets back to the user's value (or unsets) for
// everything started from the shell.  The file removes itself once read,
// and the destructor removes it in case the shell never read it.  Any other
// shell (zsh, fish, csh) starts as it is.
#pragma once

#include <optional>
#include <string>

#include "platform/child_program.h"

namespace tf::platform {

class InteractiveShell {
 public:
  // shell: the path of the shell to start ($SHELL, else /bin/sh).
  // userEnv: the user's ENV, if set.  temporaryDirectory: where the startup
  // file goes ($TMPDIR, else /tmp).
  InteractiveShell(const std::string& shell, const std::optional<std::string>& userEnv,
                   const std::string& temporaryDirectory);
  ~InteractiveShell();
  InteractiveShell(const InteractiveShell&) = delete;
  InteractiveShell& operator=(const InteractiveShell&) = delete;

  // What to start.  The plain shell when the startup file could not be made.
  const ChildProgram& program() const { return program_; }
  // The program's startup file, "" when there is none.
  const std::string& startupFile() const { return startupFile_; }

 private:
  ChildProgram program_;
  std::string startupFile_;
};

}  // namespace tf::platform
