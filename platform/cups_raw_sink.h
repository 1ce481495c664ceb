// The printer stream itself as a raw CUPS job, for a queue on a printer that
// speaks the selected printer's language (an Epson- or LaserJet-compatible
// one): the server passes the bytes on unchanged.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/cups_job.h"
#include "platform/printer_device.h"

namespace tf::platform {

// A sink that lives for one print job: the job is made on the queue at once,
// with the title title() gives, and handed to the server at the job's end.
// Nothing, and why, when the queue cannot be found or refuses the job.
std::unique_ptr<PrinterSink> openCupsRawSink(const CupsJobOpener& open, const std::function<std::string()>& title,
                                             PrinterWait& wait, std::string& error);

}  // namespace tf::platform
