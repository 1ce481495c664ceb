// Files the program writes under names of its own (the crunched file, the
// default printer file) and under names the user gives for output: opened so
// that a link or a file planted at that name by another user never makes the
// program write where the user did not ask.  And what a signal must not
// leave behind: half-written files, printer jobs cut short in a file, and
// printer commands that would print a job cut short.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tf::platform {

// Opens path for writing, emptied (or appended to), creating it when it is
// missing: never through a symbolic link, and in a directory that others may
// write (its group or anyone, or another user than root owns it) only a
// regular file of the user's own with no other names.  A descriptor, or -1
// with the reason in error.
enum class OpenFor { replacing, appending };
int openOwnFile(const std::string& path, OpenFor mode, std::string& error);

// Where a path that the user named for output (TFPRINTER, --output) leads:
// the path itself, or, for a symbolic link in a directory that only the user
// may write, the file it names (the user's choice).  Nothing, with the path
// and the reason in error, for a symbolic link in a directory others may
// write (someone else may have put it there) and for one that names nothing
// (a file is never made through a link).
std::optional<std::string> namedOutputPath(const std::string& path, std::string& error);

// Whether what stands at path (resolved as namedOutputPath does) is a device,
// a FIFO or a socket: a printer written as it is, not an ordinary file.
bool isDeviceOutput(const std::string& path);

// Whether a device or FIFO the user named may be written: in a directory
// that others may write, only one of the user's own.  False, with the reason
// in error, when not.
bool deviceMayBeWritten(const std::string& path, std::string& error);

// Whether the program may put a file of its own at path in place of what is
// there: nothing, or a regular file that is, in a directory others may
// write, the user's own with no other names (what openOwnFile takes).
// False, with the reason in error, when not.
bool mayReplace(const std::string& path, std::string& error);

// Makes the directory path, and any of its parents that are missing, with
// mode 0700: a directory of the user's own files that nobody else reads.  A
// directory already there is left as it is.  False, with the directory that
// could not be made and why in error, on a failure.
bool makePrivateDirectory(const std::string& path, std::string& error);

// A file for the program's own use while it runs (the sheet viewer's copy of
// a printer stream), read and written through the descriptor: made with
// mode 0600 in directory and with no name there at all (O_TMPFILE, else a
// name removed at once), so no way out, a crash included, leaves it behind
// and no other program opens it.  -1, with why in error, when it cannot be
// made.
int openUnnamedFile(const std::string& directory, std::string& error);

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

// While one lives, the file open at fd is cut back to size if a signal ends
// the program: the start of a job appended to a printer file, which the job
// holds the lock of.  Up to a few at a time.
class CutBackOnSignal {
 public:
  CutBackOnSignal(int fd, long long size);
  ~CutBackOnSignal();
  CutBackOnSignal(const CutBackOnSignal&) = delete;
  CutBackOnSignal& operator=(const CutBackOnSignal&) = delete;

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

// An exclusive lock on a file that the program writes and then reads back
// (the crunched file, from the crunch to the end of its print job), so that
// two programs working in one directory never read each other's file.  It
// is taken at once or not at all, never waited for.  The lock is a hidden
// lock file beside the file (.NAME.lock), made as openOwnFile makes files and
// removed when the lock is let go or a signal ends the program: the file
// itself is removed and made again (a crunch that fails, the Delete
// command), and a lock on it would go with it.
class FileLock {
 public:
  enum class State {
    held,
    busy,         // another program holds it
    unavailable,  // no lock file can be made there (a directory nobody may write); why in error()
  };
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  State state() const { return state_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;  // the lock file's
  int fd_ = -1;
  State state_ = State::unavailable;
  std::string error_;
  std::unique_ptr<RemovedOnSignal> removedOnSignal_;
};

// Removes every tracked file, cuts back every tracked job and stops every
// tracked command.  Safe in a signal handler.
void cleanUpOnSignal();

}  // namespace tf::platform
