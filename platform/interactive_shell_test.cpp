#include "platform/interactive_shell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tf::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A home directory with the user's own startup files, and a temporary
// directory of its own.
struct UserHome {
  fs::path root;
  fs::path home;
  fs::path temporary;
  UserHome() {
    char pattern[] = "/tmp/tf-shell-test.XXXXXX";
    root = mkdtemp(pattern);
    home = root / "home";
    temporary = root / "tmp";
    fs::create_directories(home);
    fs::create_directories(temporary);
    std::ofstream(home / ".bashrc") << "fromUser() { :; }\n";
    std::ofstream(home / ".shrc") << "fromUser() { :; }\n";
  }
  ~UserHome() { fs::remove_all(root); }
};

// The shell run interactively (-i, as a terminal would make it) with the
// input lines; its exit status.
int runInteractively(const ChildProgram& shell, const std::string& home, const std::string& input) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[0], STDIN_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    setenv("HOME", home.c_str(), 1);
    setenv("HISTFILE", "", 1);  // bash keeps no history in the home directory
    ChildProgram interactive = shell;
    interactive.argv.push_back("-i");
    execChild(interactive);
  }
  close(pipeFds[0]);
  (void)!write(pipeFds[1], input.data(), input.size());
  close(pipeFds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InteractiveShell, ExitInEveryCaseTheProgramNamesEndsTheShell) {
  struct Case {
    const char* shell;
    const char* input;
    int status;
  } cases[] = {
      {"/bin/bash", "EXIT 7\necho not-ended\n", 7},
      {"/bin/bash", "Exit 7\necho not-ended\n", 7},
      {"/bin/bash", "exit 7\n", 7},
      {"/bin/bash", "true; EXIT 8\n", 8},
      // The user's ~/.bashrc was read first.
      {"/bin/bash", "fromUser && EXIT 5\n", 5},
      {"/bin/sh", "EXIT 7\necho not-ended\n", 7},
      {"/bin/sh", "Exit 7\necho not-ended\n", 7},
      {"/bin/sh", "exit 7\n", 7},
      // The file the user's ENV names, expanded as the shell expands it,
      // was read first, and ENV holds the user's value again.
      {"/bin/sh", "fromUser && EXIT 5\n", 5},
      {"/bin/sh", "[ \"$ENV\" = '$HOME/.shrc' ] && EXIT 6\n", 6},
  };
  for (const Case& c : cases) {
    if (access(c.shell, X_OK) != 0) continue;
    UserHome user;
    const std::string bashrc = contents(user.home / ".bashrc"), shrc = contents(user.home / ".shrc");
    std::string startup;
    {
      InteractiveShell shell(c.shell, "$HOME/.shrc", user.temporary.string());
      startup = shell.startupFile();
      ASSERT_FALSE(startup.empty()) << c.shell;
      EXPECT_EQ(fs::path(startup).parent_path(), user.temporary);
      EXPECT_EQ(runInteractively(shell.program(), user.home.string(), c.input), c.status)
          << c.shell << ": " << c.input;
      // Read, it has removed itself.
      EXPECT_FALSE(fs::exists(startup)) << c.shell;
    }
    EXPECT_EQ(contents(user.home / ".bashrc"), bashrc);
    EXPECT_EQ(contents(user.home / ".shrc"), shrc);
    EXPECT_EQ(std::distance(fs::directory_iterator(user.home), fs::directory_iterator()), 2) << c.shell;
    EXPECT_TRUE(fs::is_empty(user.temporary)) << c.shell;
  }
}

TEST(InteractiveShell, HowEachShellIsStarted) {
  UserHome user;
  {
    InteractiveShell bash("/usr/bin/bash", std::nullopt, user.temporary.string());
    EXPECT_EQ(bash.program().argv,
              (std::vector<std::string>{"/usr/bin/bash", "--rcfile", bash.startupFile()}));
    EXPECT_TRUE(bash.program().environment.empty());
    InteractiveShell dash("/usr/bin/dash", std::nullopt, user.temporary.string() + "/");
    EXPECT_EQ(dash.program().argv, std::vector<std::string>{"/usr/bin/dash"});
    ASSERT_EQ(dash.program().environment.size(), 1u);
    EXPECT_EQ(dash.program().environment[0],
              (std::pair<std::string, std::string>{"ENV", dash.startupFile()}));
    // Without a user's ENV, the shell's children get none either.
    EXPECT_NE(contents(dash.startupFile()).find("unset ENV\n"), std::string::npos);
    // Never read, the files go with the objects.
  }
  EXPECT_TRUE(fs::is_empty(user.temporary));
  // Other shells start as they are; so does any shell without a place for
  // the file.
  for (const char* other : {"/usr/bin/zsh", "/usr/bin/fish", "/bin/csh"}) {
    InteractiveShell shell(other, std::nullopt, user.temporary.string());
    EXPECT_EQ(shell.program().argv, std::vector<std::string>{other});
    EXPECT_TRUE(shell.program().environment.empty());
    EXPECT_EQ(shell.startupFile(), "");
  }
  InteractiveShell homeless("/bin/sh", std::nullopt, (user.root / "missing").string());
  EXPECT_EQ(homeless.program().argv, std::vector<std::string>{"/bin/sh"});
  EXPECT_TRUE(homeless.program().environment.empty());
  EXPECT_TRUE(fs::is_empty(user.temporary));
}

TEST(InteractiveShell, AnOddTemporaryDirectoryStillWorks) {
  UserHome user;
  // Quotes and blanks are taken as they are; a POSIX shell would expand the
  // "$HOME" of ENV, so its file goes to /tmp instead.
  fs::path odd = user.temporary / "it's \"odd\" $HOME";
  fs::create_directories(odd);
  for (const char* sh : {"/bin/bash", "/bin/sh"}) {
    InteractiveShell shell(sh, std::nullopt, odd.string());
    ASSERT_FALSE(shell.startupFile().empty());
    EXPECT_EQ(fs::path(shell.startupFile()).parent_path(), std::string(sh) == "/bin/bash" ? odd : "/tmp")
        << sh;
    EXPECT_EQ(runInteractively(shell.program(), user.home.string(), "EXIT 9\n"), 9) << sh;
    EXPECT_FALSE(fs::exists(shell.startupFile())) << sh;
  }
}

}  // namespace
}  // namespace tf::platform
