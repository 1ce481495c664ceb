// The operating-system services the program uses: version, environment,
// the system's paper, directories, file deletion, the command shell and
// programs started by path.
// Tests derive from it to fake what they need (an old version, a set
// environment) and keep the rest real.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/child_program.h"

namespace tf::platform {

// The default paper of the system as libpaper reports it: its name as
// given ("a4", "letter", "a5", ...) and its size in points, 0 x 0 for a
// name libpaper does not know.
struct SystemPaper {
  std::string name;
  double width = 0;
  double height = 0;
};

class System {
 public:
  virtual ~System() = default;

  // The major version the version test of start-up checks; 5 here.
  virtual int getDosVersion() { return 5; }

  // An environment variable looked up by exact, case-sensitive name.
  virtual std::optional<std::string> environment(const std::string& name);

  // The system's default paper: PAPERSIZE, else the file PAPERCONF names,
  // else /etc/papersize, as libpaper reads them; nothing when none says.
  virtual std::optional<SystemPaper> systemPaper();

  // The current directory, or "" when the system cannot tell.
  virtual std::string workingDirectory();

  virtual bool changeDirectory(const std::string& path);
  virtual bool deleteFile(const std::string& path);

  // From now on shells and programs run on a pseudo terminal of their own
  // whose output goes to the program's terminal with every switch of screen
  // made clearScreen (child_terminal.h): the terminal stays on the
  // program's alternate screen whatever they do.  Without it they run on
  // the program's terminal itself.
  void relayChildren(std::string clearScreen) { relayClear_ = std::move(clearScreen); }

  // Runs a command line through /bin/sh -c and waits; an empty line starts
  // the user's interactive shell ($SHELL, else /bin/sh), in which EXIT and
  // Exit end it as exit does (interactive_shell.h).  Returns the exit
  // status, or -1 when nothing could be started.
  virtual int runShellCommand(const std::string& line);

  // Starts a program by its path, without a shell, so a path with blanks or
  // shell characters stays one path; waits.  Exit status, or -1 when it could
  // not be started.
  virtual int runProgram(const std::string& path, const std::vector<std::string>& args = {});

  // The full path of a program found on PATH, or "".
  virtual std::string findProgram(const std::string& name);

  // Whether path names a regular file that may be executed.
  virtual bool isExecutableFile(const std::string& path);

 private:
  int spawnAndWait(const ChildProgram& program);

  std::optional<std::string> relayClear_;
};

}  // namespace tf::platform
