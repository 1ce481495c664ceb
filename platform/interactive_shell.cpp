/*
 * Starts the user's shell by way of a startup file written to a temporary directory. The
 * constructor picks the shell's kind from its path, makes the file and sets either the arguments
 * (bash) or ENV (POSIX shells) to lead to it. When a step fails, it returns early with the plain
 * shell left in program_. The path kept in startupFile_ is what the destructor unlinks, so the
 * object must outlive the shell's start.
 */
#include "platform/interactive_shell.h"

#include <unistd.h>
#include <cstdlib>

namespace tf::platform {
namespace {

enum class ShellKind { bash, posix, other };

ShellKind kindOf(const std::string& shell) {
  // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, so "bash" is taken whole.
  const std::string name = shell.substr(shell.find_last_of('/') + 1);
  if (name == "bash") return ShellKind::bash;
  for (const char* posix :
       {"sh", "dash", "ash", "ksh", "ksh93", "mksh", "lksh", "pdksh", "oksh", "posh", "yash"})
    if (name == posix) return ShellKind::posix;
  return ShellKind::other;
}

// A word the shell reads back exactly, whatever it holds.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string startupText(ShellKind kind, const std::string& file, const std::optional<std::string>& userEnv) {
  std::string text = "# Made by tersefile for its DOS prompt; removes itself.\n";
  text += "command rm -f -- " + quoted(file) + " 2>/dev/null\n";
  if (kind == ShellKind::bash) {
    text += "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n";
  } else {
    // ENV is expanded before it is read, as the shell itself would.
    text += userEnv ? "ENV=" + quoted(*userEnv) + "; export ENV\n" : "unset ENV\n";
    text +=
        "if [ -n \"${ENV-}\" ]; then\n"
        "  eval \"tersefile_env=\\\"$ENV\\\"\"\n"
        "  if [ -r \"$tersefile_env\" ]; then . \"$tersefile_env\"; fi\n"
        "  unset tersefile_env\n"
        "fi\n";
  }
  // These come after the user's file, so they replace functions of the same names defined there.
  text += "EXIT() { exit \"$@\"; }\n";
  text += "Exit() { exit \"$@\"; }\n";
  return text;
}

}  // namespace

InteractiveShell::InteractiveShell(const std::string& shell, const std::optional<std::string>& userEnv,
                                   const std::string& temporaryDirectory) {
  program_.argv = {shell};
  const ShellKind kind = kindOf(shell);
  if (kind == ShellKind::other) return;
  // A POSIX shell expands ENV before it reads the file: a directory whose
  // name would expand to another gives way to /tmp.
  const std::string directory =
      kind == ShellKind::posix && temporaryDirectory.find_first_of("$`\\") != std::string::npos
          ? "/tmp"
          : temporaryDirectory;
  std::string path = directory + (directory.ends_with('/') ? "" : "/") + "tersefile-shell.XXXXXX";
  // mkstemp writes the final name into path, and the text below quotes that name for rm, so this
  // must run first.
  int fd = mkstemp(path.data());
  if (fd < 0) return;
  const std::string text = startupText(kind, path, userEnv);
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close comes first in the condition, so the descriptor is closed even after a short write.
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    return;
  }
  startupFile_ = path;
  if (kind == ShellKind::bash)
    program_.argv = {shell, "--rcfile", path};
  else
    program_.environment = {{"ENV", path}};
}

InteractiveShell::~InteractiveShell() {
  if (!startupFile_.empty()) unlink(startupFile_.c_str());
}

}  // namespace tf::platform
