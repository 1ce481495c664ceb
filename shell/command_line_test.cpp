/*
 * Runs readCommandLine over one table, each row giving the arguments and the action, document and
 * exact error text expected from them. The file test is a lambda that knows a single name, so no
 * row's outcome depends on what lies on the disk. Rows are independent, as each call starts from a
 * new CommandLine, but the batch and view rows share one expected argument list, fixed in the
 * loop.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace tf {
namespace {

using Action = CommandLine::Action;

// The refused rows compare whole messages, so rewording one in readCommandLine means changing its
// rows here. For -q --batch -p 4 a.txt, --batch is found at index 1, the words around it are
// joined to "-q -p 4 a.txt", and that text follows the corrected command in the error.
TEST(CommandLine, OptionsDocumentsAndUsageErrors) {
  struct Case {
    // Without the program's name, as main passes them.
    std::vector<std::string> args;
    Action action;
    // Empty in the usage error rows: readCommandLine clears the joined name before it refuses
    // several words.
    std::string document;
    std::string error;
  } cases[] = {
      {{}, Action::menus, "", ""},
      {{"letter.txt"}, Action::document, "letter.txt", ""},
      // The whole tail names the document, when it is a file's name.
      {{"my", "letter.txt"}, Action::document, "my letter.txt", ""},
      {{"./--name"}, Action::document, "./--name", ""},
      {{"-"}, Action::document, "-", ""},
      // Several documents are batch mode's.
      {{"a.txt", "b.txt"},
       Action::usageError,
       "",
       "automatic mode takes one document, batch mode several: tersefile --batch a.txt b.txt"},
      // A word that starts with "-" is an option wherever it stands: batch
      // mode's, or none the program knows.
      {{"-o", "out.pdf", "notes.txt"},
       Action::usageError,
       "",
       "-o is an option of batch mode: tersefile --batch -o out.pdf notes.txt"},
      {{"notes.txt", "--printer=4"},
       Action::usageError,
       "",
       "--printer=4 is an option of batch mode: tersefile --batch notes.txt --printer=4"},
      {{"-p4", "notes.txt"},
       Action::usageError,
       "",
       "-p4 is an option of batch mode: tersefile --batch -p4 notes.txt"},
      {{"notes.txt", "-q"},
       Action::usageError,
       "",
       "-q is an option of batch mode: tersefile --batch notes.txt -q"},
      {{"letter.txt", "--bogus"},
       Action::usageError,
       "",
       "unknown option --bogus (a document of that name can be given as ./--bogus)"},
      {{"-x"}, Action::usageError, "", "unknown option -x (a document of that name can be given as ./-x)"},
      // --batch given after other words: the line meant, with it first.
      {{"notes.txt", "--batch"}, Action::usageError, "", "--batch comes first: tersefile --batch notes.txt"},
      {{"-q", "--batch", "-p", "4", "a.txt"},
       Action::usageError,
       "",
       "--batch comes first: tersefile --batch -q -p 4 a.txt"},
      {{"notes.txt", "--help"}, Action::usageError, "", "--help comes alone"},
      {{"--help"}, Action::help, "", ""},
      {{"-h"}, Action::help, "", ""},
      {{"-h", "x"}, Action::usageError, "", "-h takes no arguments"},
      {{"--version"}, Action::version, "", ""},
      {{"-h"}, Action::help, "", ""},
      {{"-V"}, Action::version, "", ""},
      {{"-h", "me"}, Action::usageError, "", "-h takes no arguments"},
      {{"-v"}, Action::usageError, "", "unknown option -v (a document of that name can be given as ./-v)"},
      {{"--render", "a.prn", "a.pdf", "--printer", "1"}, Action::render, "", ""},
      {{"--render"}, Action::render, "", ""},
      {{"--batch", "-p", "4", "a.txt"}, Action::batch, "", ""},
      {{"--view", "-p", "4", "a.txt"}, Action::view, "", ""},
      {{"-p", "4", "--view", "a.txt"},
       Action::usageError,
       "",
       "--view comes first: tersefile --view -p 4 a.txt"},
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
    // A batch or view row must have exactly -p 4 a.txt after its first word, or this fixed list
    // fails it. The further words of a render row are compared with nothing.
    if (c.action == Action::batch || c.action == Action::view) {
      // isFile can be left out, since batch and view return before the file test.
      EXPECT_EQ(readCommandLine(c.args).batchArguments, (std::vector<std::string>{"-p", "4", "a.txt"}));
    }
    std::string shown;
    // Brackets keep the word limits visible: [my][letter.txt] is not [my letter.txt].
    for (const auto& a : c.args) shown += "[" + a + "]";
    // The question is put for the joined name: "a.txt b.txt" is unknown here and so refused.
    CommandLine line =
        readCommandLine(c.args, [](const std::string& name) { return name == "my letter.txt"; });
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.document, c.document) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

}  // namespace
}  // namespace tf
