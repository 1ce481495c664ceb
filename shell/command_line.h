// What the command line asks for.  Without --batch, --view, --render, --help
// (-h) or --version (-V) first, it names the one document of automatic mode.  A word
// that starts with "-" is then an option, never part of a document's name:
// one of batch mode's, given without --batch, or one the program does not
// know, is a usage error that says so (a document of such a name can be
// given as ./-name).  Several words name one document only when together
// they are its name, as the whole tail of the PC program's command line was;
// otherwise they are several documents, which batch mode takes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tf {

struct CommandLine {
  enum class Action { menus, document, render, batch, view, help, version, usageError };
  Action action = Action::menus;
  std::string document;                     // document: the tail, its words joined by blanks
  std::vector<std::string> batchArguments;  // batch, view: the words after --batch or --view
  std::string error;                        // usageError: what is wrong, without the program's name
};

// args: the arguments after the program's name.  The arguments of --render,
// --batch and --view are read by those commands.  isFile tells whether a name is a
// file there, for words that may be one document's name together.
using IsFile = std::function<bool(const std::string& name)>;
CommandLine readCommandLine(const std::vector<std::string>& args, const IsFile& isFile = {});

}  // namespace tf
