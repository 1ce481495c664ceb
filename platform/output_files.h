// Files the program writes under names of its own (the crunched file, the
// default printer file): opened so that a link or a file planted at that
// name by another user never makes the program write where the user did not
// ask.  And what a signal must not leave behind: half-written files, and
// printer commands that would print a job cut short.
#pragma once

#include <string>

namespace tf::platform {

// Opens path for writing, emptied (or appended to), creating it when it is
// missing: never through a symbolic link, and in a directory that others may
// write only a regular file of the user's own with no other names.  A
// descriptor, or -1 with the reason in error.
enum class OpenFor { replacing, appending };
int openOwnFile(const std::string& path, OpenFor mode, std::string& error);

// Removes a file the program wrote part of, when it is a regular file (never
// a device or FIFO that stood at the name).
void removePartialFile(const std::string& path);

// While one lives, its file is removed if SIGINT, SIGTERM, SIGHUP or another
// fatal signal ends the program (cleanUpOnSignal, called by the signal
// handlers).  Only a regular file is tracked; up to a few at a time, and
// paths longer than the room are not tracked.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::string& path);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

 private:
  int slot_;
};

// While one lives, a command's process group (a printer command reading
// the program's output) is killed if a signal ends the program, so a job
// cut short is never handed on to be printed.
class StoppedOnSignal {
 public:
  explicit StoppedOnSignal(int processGroup);
  ~StoppedOnSignal();
  StoppedOnSignal(const StoppedOnSignal&) = delete;
  StoppedOnSignal& operator=(const StoppedOnSignal&) = delete;

 private:
  int slot_;
};

// Removes every tracked file and stops every tracked command.  Safe in a
// signal handler.
void cleanUpOnSignal();

}  // namespace tf::platform
