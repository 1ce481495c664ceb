// The printer device that TFPRINTER names: a path (appended to), "|command",
// a path ending in .pdf or .png, a virtual printer that draws the sheets
// the selected printer type would print, or "cups:QUEUE" (those sheets as a
// PDF job on a CUPS queue) or "cups-raw:QUEUE" (the printer stream as a raw
// job).  Unset or empty: tersefile.prn in the start directory.
#pragma once

#include <functional>
#include <string>

#include "core/settings.h"
#include "platform/cups_job.h"
#include "platform/printer_device.h"

namespace tf {

// report hears what a virtual printer finds wrong in the stream; notice,
// when given, what a CUPS server says of a job it took (held, not printing).
// A virtual printer learns the printer type from settings at every write:
// by then start-up has loaded or chosen it.
platform::PrinterDevice printerDeviceFor(const std::string& target, const Settings& settings,
                                         const std::string& startDirectory,
                                         std::function<void(const std::string&)> report,
                                         platform::CupsNotice notice = {});

// Where a target's output comes out, as batch mode's summary names it ("on
// NAME"): a file's path as given, tersefile.prn for an empty target, a
// command as "|command", standard output for "-", a CUPS queue as
// "QUEUE (CUPS)".
std::string printerName(const std::string& target);

}  // namespace tf
