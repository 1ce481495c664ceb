// The printer stream itself as a raw CUPS job, for a queue on a printer that
// speaks the selected printer's language (an Epson- or LaserJet-compatible
// one): the server passes the bytes on unchanged.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/cups_job.h"
#include "platform/printer_device.h"

namespace tf::platform {

// Bytes a raw sink holds before it makes its job.  The server prints a job
// only once its document is whole, so holding the start of a print job costs
// no time; it keeps a document request from standing open on the server
// while the user works between the first bytes (the laser's font at
// start-up, a crunch's set-up strings) and the print job, long enough for
// the server to give up on it.
inline constexpr size_t kCupsRawHold = 1 << 20;

// A sink that lives for one print job.  The queue is looked up at once, so a
// queue or server that is not there fails at the first byte; the job is made
// when the stream passes kCupsRawHold bytes or at the print job's end, with
// the title title() gives then, and handed to the server at the end.  A sink
// let go of before its print job's end (the program ends after the laser's
// font, or after a crunch that is never printed) makes no job, or cancels
// the one it made.
std::unique_ptr<PrinterSink> openCupsRawSink(const CupsJobOpener& open, std::function<std::string()> title,
                                             PrinterWait& wait, std::string& error);

}  // namespace tf::platform
