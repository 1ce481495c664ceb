/*
 * Runs the file mask, directory and shell commands against a scripted terminal, then compares the
 * settings, the screen cells and the recorded system calls with what each reply should leave.
 * Replies are queued before the command starts, because the command reads them while it runs. A
 * command that finds no more input is stopped by an exception, which lets a test look at the
 * screen in the middle of a question. Most directory tests only record the changes asked for; the
 * one on relative entries really moves the process and has to bring it back.
 */
#include "files/directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace tf {
namespace {

using platform::ScriptExhausted;
using testing::TempDir;
using testing::TestApp;

// One command on a fresh test program. The start directory is a made-up path, so the panel texts
// and the result of an empty reply do not depend on where the tests run.
struct CommandRun {
  CommandRun() {
    t.startLikeProgram();
    // Without a limit on idle waiting, a command still at its prompt would not hand control back
    // to the test.
    t.terminal.setIdleLimit(5);
    t.settings.run.startDirectory = "/start/here";
    t.settings.run.currentDirectory = "/start/here";
  }
  // Must be called before ends(). The pause keeps this reply apart from the input scripted before
  // it, so it meets its own prompt.
  void reply(const std::string& text) {
    t.terminal.pause(0.3);
    t.terminal.typeText(text);
    t.terminal.pressEnter();
  }
  // True when the command ended; false when it still waits for input.
  bool ends(void (*command)(App&)) {
    // The exception leaves the command at the point where it waited, so settings and screen can be
    // examined as they stood then.
    try {
      command(t.app);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  TestApp t;
};

// --- file mask ----------------------------------------------------------------------

TEST(SelectFileMask, RepliesSetTheMaskAsTyped) {
  // selectFileMask stores what readLine returns, so the blanks around "  Report?.DOC  " are
  // already gone when the mask is set. Only the empty reply makes mask and entry differ.
  struct Case {
    std::string reply, mask, entry;
  } cases[] = {
      {"", "*.*", ""},
      {"*.txt", "*.txt", "*.txt"},
      {"  Report?.DOC  ", "Report?.DOC", "Report?.DOC"},
      {"notes", "notes", "notes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("reply \"" + c.reply + "\"");
    CommandRun run;
    // Both fields start with values no case expects, so a command that left them alone would fail.
    run.t.settings.run.fileMask = "*.TFP";
    run.t.settings.run.maskEntry = "old";
    run.reply(c.reply);
    EXPECT_TRUE(run.ends(selectFileMask));
    EXPECT_EQ(run.t.settings.run.fileMask, c.mask);
    EXPECT_EQ(run.t.settings.run.maskEntry, c.entry);
  }
}

TEST(SelectFileMask, PanelTexts) {
  CommandRun run;
  EXPECT_FALSE(run.ends(selectFileMask));
  EXPECT_EQ(run.t.text(16, 12, 32), "Enter new file mask: ");
  EXPECT_EQ(run.t.text(17, 12, 41), "Press <Enter> for *.* default.");
  EXPECT_EQ(run.t.text(18, 12, 48), "Use normal DOS wildcards (? and *)...");
  EXPECT_EQ(run.t.text(15, 10, 10), "╔");
}

// --- change directory ------------------------------------------------------------

TEST(ChangeWorkingDirectory, Replies) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "Docs");
  const std::string docs = dir.str() + "/Docs";
  // The slash is dropped before the change is made, so the recorded path lacks it too. "/" is one
  // character long and escapes that step.
  struct Case {
    const char* what;
    std::string reply;
    std::string current;               // currentDirectory afterwards
    std::vector<std::string> changes;  // directories changed into
  } cases[] = {
      {"empty: the start directory, no change", "", "/start/here", {}},
      {"as typed, mixed case kept", docs, docs, {docs}},
      {"a trailing slash dropped", docs + "/", docs, {docs}},
      {"the root keeps its slash", "/", "/", {"/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CommandRun run;
    // Differs from the start directory, so the empty reply is seen to restore the start directory
    // and not the previous value.
    run.t.settings.run.currentDirectory = "/somewhere/else";
    run.reply(c.reply);
    EXPECT_TRUE(run.ends(changeWorkingDirectory));
    EXPECT_EQ(run.t.settings.run.currentDirectory, c.current);
    EXPECT_EQ(run.t.system.directoryChanges, c.changes);
    EXPECT_EQ(run.t.terminal.beepCount(), 0);
  }
}

TEST(ChangeWorkingDirectory, PanelShowsTheStartDirectoryAsTheDefault) {
  CommandRun run;
  EXPECT_FALSE(run.ends(changeWorkingDirectory));
  EXPECT_EQ(run.t.text(16, 12, 32), "Enter new directory: ");
  EXPECT_EQ(run.t.text(17, 12, 41), "Press <Enter> for /start/here ");
  EXPECT_EQ(run.t.text(18, 12, 49), "Include drive information if needed...");
  // The old value is gone while the question waits.
  EXPECT_EQ(run.t.settings.run.currentDirectory, "");
}

TEST(ChangeWorkingDirectory, ALongStartDirectoryIsShortenedToStayInThePanel) {
  CommandRun run;
  run.t.settings.run.startDirectory = "/" + std::string(60, 'a') + "/docs";
  EXPECT_FALSE(run.ends(changeWorkingDirectory));
  // Columns 12 to 68 give 57 cells; the 18 of "Press <Enter> for " leave 39 for the path. The
  // 66-character path therefore shows as "..." and its last 36 characters, 31 letters and "/docs".
  EXPECT_EQ(run.t.text(17, 12, 68), "Press <Enter> for ..." + std::string(31, 'a') + "/docs");
  EXPECT_EQ(run.t.text(17, 69, 69), "║");
  EXPECT_EQ(run.t.text(18, 12, 49), "Include drive information if needed...");
}

// The message is 20 characters long and covers "Press <Enter> for /s", so the row reads "Invalid
// directory...tart/here ".
TEST(ChangeWorkingDirectory, ADirectoryThatDoesNotExistIsReportedAndAskedAgain) {
  CommandRun run;
  run.reply("/no/such/directory");
  EXPECT_FALSE(run.ends(changeWorkingDirectory));
  // Written over row 17 from column 12, the rest of the row as it was.
  EXPECT_EQ(run.t.text(17, 12, 41),
            "Invalid directory..." + std::string("Press <Enter> for /start/here ").substr(20));
  EXPECT_EQ(run.t.text(17, 69, 74), "║ OK ║");
  EXPECT_EQ(run.t.terminal.beepCount(), 1);
  EXPECT_EQ(run.t.settings.run.currentDirectory, "");
}

TEST(ChangeWorkingDirectory, AfterTheReportTheQuestionComesBackInAFreshPanel) {
  CommandRun run;
  run.reply("/no/such/directory");
  run.t.terminal.pause(0.3);
  run.t.terminal.pressEnter();  // OK
  EXPECT_FALSE(run.ends(changeWorkingDirectory));
  EXPECT_EQ(run.t.text(17, 12, 41), "Press <Enter> for /start/here ");
  // The 21 cells of the prompt and 36 blanks fill the panel's 57, so nothing of the refused reply
  // is left.
  EXPECT_EQ(run.t.text(16, 12, 68), "Enter new directory: " + std::string(36, ' '));
}

TEST(ChangeWorkingDirectory, AfterAFailureAnEmptyReplyGivesTheStartDirectory) {
  CommandRun run;
  run.reply("missing-dir");
  run.t.terminal.pause(0.3);
  run.t.terminal.pressEnter();
  run.reply("");
  EXPECT_TRUE(run.ends(changeWorkingDirectory));
  EXPECT_EQ(run.t.settings.run.currentDirectory, "/start/here");
  // The refused attempt is recorded as well; the empty reply adds no entry.
  EXPECT_EQ(run.t.system.directoryChanges, std::vector<std::string>{"missing-dir"});
}

// A relative entry is changed into as typed; the picker's directory is that
// directory, not one of the same name below it.
TEST(ChangeWorkingDirectory, ARelativeEntryNamesTheDirectoryBelowTheWorkingOne) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Sub" / "Inner");
  const std::string before = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.str().c_str()), 0);
  // Takes the process back on every way out of the test, a failed assertion included. Declared
  // after dir, it is destroyed first, so the process has left the temporary directory before dir
  // is destroyed.
  struct Back {
    std::string to;
    ~Back() { (void)!chdir(to.c_str()); }
  } back{before};
  // Asked of the system again, since its spelling can differ from dir's when a symbolic link lies
  // on the path.
  const std::string here = std::filesystem::current_path().string();

  CommandRun run;
  // The command joins a relative entry to the working directory it read before the change, so the
  // process has to move for real. Joined afterwards, "Sub" would give "Sub/Sub".
  run.t.system.realDirectoryChanges = true;
  run.reply("Sub/");
  EXPECT_TRUE(run.ends(changeWorkingDirectory));
  EXPECT_EQ(run.t.system.directoryChanges, std::vector<std::string>{"Sub"});
  EXPECT_EQ(run.t.settings.run.currentDirectory, here + "/Sub");
  EXPECT_EQ(std::filesystem::current_path().string(), here + "/Sub");

  // Now relative to Sub: "Sub/Inner/.." normalises to "Sub/", and the slash left at the end is
  // removed.
  run.reply("Inner/..");
  EXPECT_TRUE(run.ends(changeWorkingDirectory));
  EXPECT_EQ(run.t.settings.run.currentDirectory, here + "/Sub");

  run.reply("sub");  // names are case-sensitive here
  EXPECT_FALSE(run.ends(changeWorkingDirectory));
  EXPECT_EQ(run.t.terminal.beepCount(), 1);
}

// --- shell -----------------------------------------------------------------------

TEST(ShellToDos, ExitInAnyCaseRunsNothing) {
  // The comparison is with the whole reply in upper case; the blanks of " exit " are dropped when
  // the line is read.
  for (std::string reply : {"exit", "Exit", "EXIT", " exit "}) {
    SCOPED_TRACE(reply);
    CommandRun run;
    run.reply(reply);
    EXPECT_TRUE(run.ends(shellToDos));
    EXPECT_TRUE(run.t.system.commands.empty());
    EXPECT_EQ(run.t.terminal.suspendCount(), 0);
    EXPECT_EQ(run.t.text(16, 12, 31), "Command to Execute: ");  // the panel stays: no clear
  }
}

TEST(ShellToDos, PanelTexts) {
  CommandRun run;
  EXPECT_FALSE(run.ends(shellToDos));
  EXPECT_EQ(run.t.text(16, 12, 31), "Command to Execute: ");
  EXPECT_EQ(run.t.text(17, 12, 61), "Enter a DOS command or press Enter for DOS prompt.");
  EXPECT_EQ(run.t.text(18, 12, 43), "Enter EXIT to return to program.");
}

TEST(ShellToDos, ACommandRunsAsTypedAndTheOkBoxWaitsOverItsOutput) {
  // "exit now" goes to the shell because only the bare word ends the command.
  struct Case {
    std::string reply, command;
  } cases[] = {
      {"echo \"a,b\" > out.txt", "echo \"a,b\" > out.txt"},
      {"\"ls -l, -a\"", "ls -l, -a"},  // a comma needs the whole reply quoted
      {"", ""},                        // the interactive shell
      {"exit now", "exit now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    CommandRun run;
    run.reply(c.reply);
    EXPECT_FALSE(run.ends(shellToDos));
    EXPECT_EQ(run.t.system.commands, std::vector<std::string>{c.command});
    // The terminal was handed over once and taken back before the OK box was drawn.
    EXPECT_EQ(run.t.terminal.suspendCount(), 1);
    EXPECT_FALSE(run.t.terminal.suspended());
    EXPECT_EQ(run.t.row(1), "Enter Exit to return to Tersefile" + std::string(47, ' '));
    EXPECT_EQ(run.t.text(21, 75, 80), "╔════╗");
    EXPECT_EQ(run.t.text(22, 75, 80), "║ OK ║");
    EXPECT_EQ(run.t.text(16, 12, 31), std::string(20, ' '));  // the screen was cleared
  }
}

TEST(ShellToDos, TheOkBoxEndsByAKeyOrAClickOnIt) {
  for (bool byClick : {false, true}) {
    SCOPED_TRACE(byClick ? "click" : "key");
    CommandRun run;
    run.reply("true");
    run.t.terminal.pause(0.3);
    // The box starts at row 21, column 75, so this click lands on the "O" of its label.
    if (byClick)
      run.t.terminal.click(22, 77);
    else
      run.t.terminal.pressKey("q");
    EXPECT_TRUE(run.ends(shellToDos));
    EXPECT_EQ(run.t.system.commands, std::vector<std::string>{"true"});
    EXPECT_FALSE(run.t.console.pointerShown());
  }
}

}  // namespace
}  // namespace tf
