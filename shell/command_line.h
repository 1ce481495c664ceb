// What the command line asks for.  The whole tail names a document, as the
// PC program took it, unless its first word starts with "--" or is -h or -V
// (--help, --version): then it is an option, and one the program does not
// know is a usage error rather than a document name (a document of such a
// name can be given as ./--name).
#pragma once

#include <string>
#include <vector>

namespace tf {

struct CommandLine {
  enum class Action { menus, document, render, batch, help, version, usageError };
  Action action = Action::menus;
  std::string document;                     // document: the tail, its words joined by blanks
  std::vector<std::string> batchArguments;  // batch: the words after --batch
  std::string error;                        // usageError: what is wrong, without the program's name
};

// args: the arguments after the program's name.  The arguments of --render
// and --batch are read by those commands.
CommandLine readCommandLine(const std::vector<std::string>& args);

}  // namespace tf
