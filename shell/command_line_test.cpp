#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace tf {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, OptionsDocumentsAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string document;
    std::string error;
  } cases[] = {
      {{}, Action::menus, "", ""},
      {{"letter.txt"}, Action::document, "letter.txt", ""},
      // The whole tail names the document.
      {{"my", "letter.txt"}, Action::document, "my letter.txt", ""},
      {{"letter.txt", "--bogus"}, Action::document, "letter.txt --bogus", ""},
      {{"./--name"}, Action::document, "./--name", ""},
      {{"-x"}, Action::document, "-x", ""},
      {{"--help"}, Action::help, "", ""},
      {{"--version"}, Action::version, "", ""},
      {{"-h"}, Action::help, "", ""},
      {{"-V"}, Action::version, "", ""},
      {{"-h", "me"}, Action::usageError, "", "-h takes no arguments"},
      {{"-v"}, Action::document, "-v", ""},
      {{"--render", "a.prn", "a.pdf", "--printer", "1"}, Action::render, "", ""},
      {{"--render"}, Action::render, "", ""},
      {{"--batch", "-p", "4", "a.txt"}, Action::batch, "", ""},
      // A word that starts with "--" and is no option is never a document.
      {{"--bogus"},
       Action::usageError,
       "",
       "unknown option --bogus (a document of that name can be given as ./--bogus)"},
      {{"--bogus", "letter.txt"},
       Action::usageError,
       "",
       "unknown option --bogus (a document of that name can be given as ./--bogus)"},
      {{"--"}, Action::usageError, "", "unknown option -- (a document of that name can be given as ./--)"},
      {{"--HELP"},
       Action::usageError,
       "",
       "unknown option --HELP (a document of that name can be given as ./--HELP)"},
      {{"--help", "me"}, Action::usageError, "", "--help takes no arguments"},
      {{"--version", "2"}, Action::usageError, "", "--version takes no arguments"},
  };
  for (const Case& c : cases) {
    if (c.action == Action::batch) {
      EXPECT_EQ(readCommandLine(c.args).batchArguments, (std::vector<std::string>{"-p", "4", "a.txt"}));
    }
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    CommandLine line = readCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.document, c.document) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

}  // namespace
}  // namespace tf
