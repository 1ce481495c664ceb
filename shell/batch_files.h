// The files batch mode looks after: its temporary crunched file, which no
// way out leaves behind (a signal included), and a printer that is an
// ordinary file, which a failed document's job leaves as it was.
#pragma once

#include <sys/types.h>

#include <string>

namespace tf {

// From now on SIGINT, SIGTERM and SIGHUP end the program at once with exit
// status 128 + the signal, removing the temporary crunched file if one is
// made; a signal that was ignored stays ignored.  SIGPIPE is ignored: a
// reader that has gone is a printer failure, not the end of the run.
void endOnSignals();

// A private file (mode 0600) in $TMPDIR or /tmp, removed when this ends.
class TemporaryCrunchedFile {
 public:
  TemporaryCrunchedFile() = default;
  TemporaryCrunchedFile(const TemporaryCrunchedFile&) = delete;
  TemporaryCrunchedFile& operator=(const TemporaryCrunchedFile&) = delete;
  ~TemporaryCrunchedFile();

  // Makes the file; false, with why in error, when it cannot be made.
  bool make(std::string& error);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A printer file as it was before a document's job, to go back to when the
// job fails: cut back to its old length, or removed when the job made it.
// Anything but an ordinary file (or a file that is not there yet) is left
// alone.
class PrinterFileCheckpoint {
 public:
  // path: the file the printer writes, "" for none.
  explicit PrinterFileCheckpoint(std::string path) : path_(std::move(path)) {}
  void mark();
  void rollBack() const;

 private:
  std::string path_;
  bool watched_ = false;
  bool existed_ = false;
  off_t size_ = 0;
};

// The ordinary file a printer target writes: the path itself, tersefile.prn
// in the start directory for an empty target, "" for a command, a virtual
// printer or standard output ("-").
std::string printerFileOf(const std::string& target, const std::string& startDirectory);

}  // namespace tf
