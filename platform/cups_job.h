// Printing through CUPS: a job on a queue of the print server that libcups
// finds (CUPS_SERVER, else the client configuration, else the local
// scheduler).  TFPRINTER "cups:QUEUE" prints the sheets as PDF, "cups-raw:QUEUE"
// sends the printer stream itself; an empty QUEUE is the default destination.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_device.h"

namespace tf::platform {

struct CupsTarget {
  std::string queue;  // empty: the default destination; "NAME/INSTANCE" names an instance
  bool raw = false;   // the printer stream itself, else PDF pages
};

// The queue a TFPRINTER value names, or nothing when it names no CUPS queue.
std::optional<CupsTarget> cupsTargetOf(const std::string& target);

// One job on one queue: opened on the queue, started with a title and a
// format, written, finished.  A job started and not finished is cancelled
// when it ends, so a print job given up leaves nothing half-made on the
// server.  Every failure is false with the reason in plain words, beginning
// "CUPS: ".  Where the server is slow the wait is asked, as for any printer;
// what the wait throws comes out of the call once libcups has returned.
class CupsJob {
 public:
  enum class Format { pdf, raw };
  virtual ~CupsJob() = default;
  // Creates the job and starts its one document.
  virtual bool start(const std::string& title, Format format, PrinterWait& wait, std::string& error) = 0;
  virtual bool write(std::string_view bytes, PrinterWait& wait, std::string& error) = 0;
  // Ends the document: the job is then the server's to print.
  virtual bool finish(PrinterWait& wait, std::string& error) = 0;
};

using CupsJobOpener = std::function<std::unique_ptr<CupsJob>(PrinterWait& wait, std::string& error)>;

// What every job on the queue asks of the printer, as lp's -n and -o sides
// do; the defaults leave it to the queue.
struct CupsJobOptions {
  int copies = 0;     // 0: the queue's own (one)
  std::string sides;  // "": the queue's own; else one-sided, two-sided-long-edge, two-sided-short-edge
};

// What a job that went well has to tell: the server took it, but keeps it
// from printing (its queue is stopped, or the job is held), with the
// server's reason.
using CupsNotice = std::function<void(const std::string& notice)>;

// Connects to the server and finds the queue; nothing, and why, when the
// server is not running or cannot be reached or has no such queue.  A job
// that the server takes and holds is told to notice when it is finished.
std::unique_ptr<CupsJob> openCupsJob(const std::string& queue, PrinterWait& wait, std::string& error,
                                     CupsNotice notice = {}, CupsJobOptions options = {});

// The destination lp prints on when it is given none: LPDEST, else PRINTER,
// else the user's lpoptions default, else the server's default ("NAME" or
// "NAME/INSTANCE").  "" when there is none, or when CUPS cannot be asked
// (libcups missing, no server running, a server that does not answer within
// a few seconds).  Looked up once a run.
std::string defaultCupsDestination();

// The title of a job for a document: its name without the directories;
// "tersefile" before any document is named.
std::string cupsJobTitle(const std::string& documentName);

}  // namespace tf::platform
