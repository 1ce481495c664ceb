// The files batch mode looks after: its temporary crunched file, which no
// way out leaves behind (a signal included), and a printer that is an
// ordinary file, which holds the documents that printed and nothing of a
// job that failed, and which no other run cuts or mixes into.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/printer_device.h"
#include "platform/printer_file.h"

namespace tf {

// From now on SIGINT, SIGTERM and SIGHUP end the program at once with exit
// status 128 + the signal, removing the temporary crunched file if one is
// made; a signal that was ignored stays ignored.  SIGPIPE is ignored: a
// reader that has gone is a printer failure, not the end of the run.
void endOnSignals();

// Whether a progress line stands on the terminal of standard error: a signal
// that ends the run then moves past it first, so the shell's prompt does not
// land on it.
void setProgressLineShown(bool shown);

// Ends the run at once as such a signal does: the temporary crunched file
// and what else a signal cleans up go, and the exit status is 128 + signal.
[[noreturn]] void endAsOnSignal(int signal);

// Why --output's target is not one the program knows what to make of, or ""
// when it is: standard output ("-"), a command, a CUPS queue, sheets (a name
// ending in .pdf, .png, .ps or .svg), the printer stream (a name ending in
// .prn, .pcl or .raw, or one with no extension at all) or, whatever its
// name, a device or FIFO that is there.  Any other name (notes.txt,
// sheets.jpg) would get a printer stream its user did not ask for.
std::string unknownOutputKind(const std::string& target);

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

// The printer output of a batch run when it is an ordinary file
// (platform::PrinterFile).  The file that --output names gets this run's
// output, whole, when the run ends; the file of TFPRINTER (or tersefile.prn
// in the start directory for an empty target) is appended to job by job,
// each job under a lock that other runs take too.  A document whose job
// fails is left out of either.  Any other target (a device, a FIFO, a
// command, a virtual printer, CUPS, standard output) is the printer
// device's alone: nothing is done here.
class PrinterFileCheckpoint {
 public:
  // fromOutput: the target is --output's.
  PrinterFileCheckpoint(const std::string& target, bool fromOutput, const std::string& startDirectory);
  // The printer device that writes the file; nothing when the target is not
  // an ordinary file.
  std::optional<platform::PrinterDevice> device() const;
  // Around each job: its start (which may wait for another run's job on the
  // file), and its end, failed or kept.
  void mark();
  void rollBack();
  void keep();
  // The end of the run.  False, with why, when --output's file cannot be
  // given its name; it is then as it was.
  bool finish(std::string& error);

 private:
  std::shared_ptr<platform::PrinterFile> file_;
};

}  // namespace tf
