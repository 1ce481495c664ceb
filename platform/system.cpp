#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

namespace tf::platform {
namespace {

// Forks, runs the argument vector and waits.  The child gets default signal
// dispositions back, so a shell behaves as it would outside the program.
int spawnAndWait(const std::vector<std::string>& argv, bool searchPath) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGWINCH}) signal(sig, SIG_DFL);
    if (searchPath)
      execvp(args[0], args.data());
    else
      execv(args[0], args.data());
    _exit(127);
  }
  // The program waits like a DOS program waits for its child: keyboard
  // interrupts belong to the child meanwhile.
  struct sigaction ignore{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid, &status, 0);
  } while (done == -1 && errno == EINTR);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (done == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

std::optional<std::string> System::environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string System::workingDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool System::changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool System::deleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

int System::runShellCommand(const std::string& line) {
  if (line.empty()) {
    const char* shell = std::getenv("SHELL");
    std::string program = shell && *shell ? shell : "/bin/sh";
    return spawnAndWait({program}, false);
  }
  return spawnAndWait({"/bin/sh", "-c", line}, false);
}

int System::runProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawnAndWait(argv, false);
}

std::string System::findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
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
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace tf::platform
