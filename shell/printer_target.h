// The printer device that TFPRINTER names: a path (appended to), "|command",
// a path ending in .pdf or .png, a virtual printer that draws the sheets
// the selected printer type would print, or "cups:QUEUE" (those sheets as a
// PDF job on a CUPS queue) or "cups-raw:QUEUE" (the printer stream as a raw
// job).  Unset or empty: the CUPS default destination as a PDF job when
// CUPS has one, else tersefile.prn in the start directory.
#pragma once

#include <functional>
#include <string>

#include "core/settings.h"
#include "platform/cups_job.h"
#include "platform/printer_device.h"

namespace tf {

// What a run asks of the jobs of a CUPS queue: the copies and sides, and a
// title for every job in place of the document's name.
struct CupsRunOptions {
  platform::CupsJobOptions job;
  std::string title;  // "": each job is titled by its document's name
};

// report hears what a virtual printer finds wrong in the stream; notice,
// when given, what a CUPS server says of a job it took (held, not printing).
// A virtual printer learns the printer type from settings at every write:
// by then start-up has loaded or chosen it.  An empty target is looked up
// when the first byte is printed (defaultPrinterTarget).  The device is
// named as printerName names the target.
platform::PrinterDevice printerDeviceFor(const std::string& target, const Settings& settings,
                                         const std::string& startDirectory,
                                         std::function<void(const std::string&)> report,
                                         platform::CupsNotice notice = {}, CupsRunOptions cups = {});

// What an empty TFPRINTER prints on: "cups:NAME" for CUPS's default
// destination (as lp finds it: LPDEST, PRINTER, the user's lpoptions
// default, the server's default), or "" for tersefile.prn when CUPS has
// none or cannot be asked.  Looked up once a run, in a few seconds at most.
std::string defaultPrinterTarget();

// The printer a target prints on, as the user is told where the paper
// comes out: "office-laser (CUPS)" for a CUPS queue (the default
// destination by its name), "tersefile.prn", the path of a file or device,
// the command of "|command", "standard output" for "-".
std::string printerName(const std::string& target);

}  // namespace tf
