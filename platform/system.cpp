/*
 * Answers the program's questions to the operating system and runs other programs for it. Running
 * a command line, an interactive shell or a program by path all come down to building an argument
 * list and handing it to one routine, which forks, waits and turns the wait status into a single
 * number. That routine prefers a pseudo terminal when a clear string has been set, and otherwise
 * lets the child use the program's own terminal. Lookups report failure as an empty optional, an
 * empty string or false rather than by throwing.
 */
#include "platform/system.h"

#include <paper.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <climits>

#include "platform/child_terminal.h"
#include "platform/interactive_shell.h"

namespace tf::platform {
namespace {

// The exit status of a child as the program reports it: -1 when the
// program could not be started (the child's exit 127), 128 + the signal
// that ended it.
int exitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  // A child ended by SIGINT, signal 2, gives 130.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Forks, runs the program and waits.
std::optional<int> forkAndWait(const ChildProgram& program) {
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) execChild(program);
  int status = 0;
  pid_t done;
  // A signal handled during the wait makes waitpid fail with EINTR; without the retry the child
  // would be left unreaped and its status lost.
  do {
    done = waitpid(pid, &status, 0);
  } while (done == -1 && errno == EINTR);
  if (done == -1) return std::nullopt;
  return status;
}

}  // namespace

std::optional<std::string> System::environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<SystemPaper> System::systemPaper() {
  paperinit();
  // The name is the library's to give and ours to free.
  char* name = systempapername();
  std::optional<SystemPaper> found;
  if (name != nullptr && *name != '\0') {
    found.emplace();
    found->name = name;
    // A name without an entry keeps the 0 x 0 size but is still returned.
    if (const struct paper* info = paperinfo(name)) {
      found->width = paperpswidth(info);
      found->height = paperpsheight(info);
    }
  }
  std::free(name);
  paperdone();
  return found;
}

std::string System::workingDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  while (!getcwd(buffer.data(), buffer.size())) {
    // Only ERANGE means the buffer was too small, so only then is doubling it worth another try.
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool System::changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool System::deleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

int System::spawnAndWait(const ChildProgram& program) {
  // The program waits like a DOS program waits for its child: keyboard
  // interrupts belong to the child meanwhile.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  std::optional<int> status;
  // With input or output redirected, the child runs directly on the inherited descriptors.
  if (relayClear_ && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    status = runOnChildTerminal(program, *relayClear_);
  // Without a pseudo terminal the child still runs, on the program's own.
  if (!status) status = forkAndWait(program);
  // Reached whether or not a child started, so the program gets its own handling of both signals
  // back.
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return status ? exitStatus(*status) : -1;
}

int System::runShellCommand(const std::string& line) {
  if (line.empty()) {
    // SHELL and TMPDIR count as unset when empty.
    const char* shell = std::getenv("SHELL");
    const char* temporary = std::getenv("TMPDIR");
    InteractiveShell prompt(shell && *shell ? shell : "/bin/sh", environment("ENV"),
                            temporary && *temporary ? temporary : "/tmp");
    return spawnAndWait(prompt.program());
  }
  return spawnAndWait({{"/bin/sh", "-c", line}, {}});
}

int System::runProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawnAndWait({argv, {}});
}

std::string System::findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing colon yield a last, empty entry: "/bin:" tries /bin, then the current
  // directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

bool System::isExecutableFile(const std::string& path) {
  struct stat st {};
  // The regular-file test is needed because access with X_OK also succeeds on searchable
  // directories.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace tf::platform
