/*
 * Settles what a run does by testing the arguments in a fixed order, where the first test that
 * matches decides. The first word alone can choose render, batch, view, help or version. After
 * that a misplaced --batch or --view is looked for, then any option, and what is left is joined
 * into a document's name. The order of the tests also decides which error a line with several
 * mistakes gets.
 */
#include "shell/command_line.h"

#include <sys/stat.h>

#include "shell/batch_options.h"

namespace tf {
namespace {

// stat follows symbolic links, so a link to a file counts; a name stat fails on does not.
bool existingFile(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& args, const IsFile& isFile) {
  CommandLine line;
  if (args.empty()) return line;
  const std::string& first = args[0];
  auto refuse = [&line](const std::string& error) {
    line.action = CommandLine::Action::usageError;
    line.error = error;
    return line;
  };
  if (first == "--render") {
    line.action = CommandLine::Action::render;
    return line;
  }
  if (first == "--batch" || first == "--view") {
    line.action = first == "--batch" ? CommandLine::Action::batch : CommandLine::Action::view;
    line.batchArguments.assign(args.begin() + 1, args.end());
    return line;
  }
  // -h and -V are --help and --version, as other tools take them.
  const bool help = first == "--help" || first == "-h";
  const bool version = first == "--version" || first == "-V";
  if (help || version) {
    if (args.size() > 1) return refuse(first + " takes no arguments");
    line.action = help ? CommandLine::Action::help : CommandLine::Action::version;
    return line;
  }
  // --batch or --view later on the line: the line meant, with it first.
  for (size_t i = 1; i < args.size(); ++i) {
    // Looked for before the option scan: -q --batch a.txt is told that --batch comes first, not
    // that -q is an option of batch mode.
    if (args[i] != "--batch" && args[i] != "--view") continue;
    std::vector<std::string> rest(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
    rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    return refuse(args[i] + " comes first: tersefile " + args[i] + " " + joined(rest));
  }
  for (const std::string& word : args) {
    // A lone "-" and an empty word pass as parts of a name.
    if (word.size() < 2 || word[0] != '-') continue;
    if (word == "--help" || word == "-h" || word == "--version" || word == "-V")
      return refuse(word + " comes alone");
    // An option of batch mode given without it: the command line that was
    // meant, most likely.
    if (isBatchOption(word))
      return refuse(word + " is an option of batch mode: tersefile --batch " + joined(args));
    return refuse("unknown option " + word + " (a document of that name can be given as ./" + word + ")");
  }
  line.action = CommandLine::Action::document;
  line.document = joined(args);
  // A single word is taken without asking isFile, so a missing document is not refused here.
  if (args.size() > 1 && !(isFile ? isFile : existingFile)(line.document)) {
    line.document.clear();
    return refuse("automatic mode takes one document, batch mode several: tersefile --batch " + joined(args));
  }
  return line;
}

}  // namespace tf
