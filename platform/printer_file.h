// An ordinary file as the printer output of a run of many print jobs (batch
// mode), written through one descriptor, so that a job that fails is taken
// back out of it and two runs on the same file never cut or mix each other's
// output.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/output_files.h"
#include "platform/printer_device.h"

namespace tf::platform {

class PrinterFile {
 public:
  enum class Kind {
    // Appended to as the run streams, each job under an exclusive lock on the
    // file (flock) that other runs take too: jobs of two runs never mix, and a
    // job that fails, or that a signal ends, is cut back out through the
    // descriptor, to where it started, while the lock is held, never by name.
    // A file a failed job made is removed again.
    appended,
    // Written to a private temporary file beside it, which gets the file's
    // name when the run ends: the file then holds this run's output of the
    // jobs that were kept, whole, or, when none was kept or a signal ended
    // the run, stays as it was.
    replaced,
  };
  enum class Name {
    own,    // a fixed name of the program's (tersefile.prn): never through a link
    named,  // named by the user: a link is followed where only the user may write
  };

  PrinterFile(std::string path, Kind kind, Name name);
  // A temporary file that did not get its name is removed; a lock is let go.
  ~PrinterFile();
  PrinterFile(const PrinterFile&) = delete;
  PrinterFile& operator=(const PrinterFile&) = delete;

  // The printer sink that writes the file, for a printer device's opener;
  // nothing, and why, when the file cannot be opened or its temporary file
  // not made.  The file (and a lock on it) outlives its sinks.
  static std::unique_ptr<PrinterSink> openSink(const std::shared_ptr<PrinterFile>& file, std::string& error);

  // A job starts: for an appended file the lock is taken (waiting while
  // another run's job holds it), and where the job starts is remembered.
  void startJob();
  // The job failed: what it wrote is taken out again; the lock is let go.
  void rollBackJob();
  // The job is kept; the lock is let go.
  void keepJob();
  // The end of the run: a replaced file gets its name when a job was kept
  // (its temporary file is removed when none was).  False, with why, when it
  // cannot get its name; the file at the name is then as it was.
  bool finish(std::string& error);

 private:
  class Sink;

  int open(std::string& error);
  bool stillAtName() const;
  void closeFile();

  std::string path_;    // as given, for messages
  std::string target_;  // where it leads (a link followed)
  Kind kind_;
  Name name_;
  int fd_ = -1;
  std::string temp_;  // a replaced file's temporary file
  std::unique_ptr<RemovedOnSignal> removedOnSignal_;
  std::unique_ptr<CutBackOnSignal> cutBackOnSignal_;  // an appended file's job
  bool locked_ = false;
  bool made_ = false;  // an appended file this run made and no job has kept yet
  bool kept_ = false;  // a job was kept
  off_t jobStart_ = -1;
};

}  // namespace tf::platform
