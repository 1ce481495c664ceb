#include "shell/command_line.h"

namespace tf {

CommandLine readCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  if (args.empty()) return line;
  // -h and -V are --help and --version, as other tools take them.
  const std::string first = args[0] == "-h" ? "--help" : args[0] == "-V" ? "--version" : args[0];
  if (first.rfind("--", 0) == 0) {
    if (first == "--render") {
      line.action = CommandLine::Action::render;
    } else if (first == "--batch") {
      line.action = CommandLine::Action::batch;
      line.batchArguments.assign(args.begin() + 1, args.end());
    } else if ((first == "--help" || first == "--version") && args.size() == 1) {
      line.action = first == "--help" ? CommandLine::Action::help : CommandLine::Action::version;
    } else {
      line.action = CommandLine::Action::usageError;
      line.error =
          first == "--help" || first == "--version"
              ? args[0] + " takes no arguments"
              : "unknown option " + first + " (a document of that name can be given as ./" + first + ")";
    }
    return line;
  }
  line.action = CommandLine::Action::document;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line.document += ' ';
    line.document += args[i];
  }
  return line;
}

}  // namespace tf
