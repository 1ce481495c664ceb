// The virtual printer as the printer device: TFPRINTER naming a PDF or PNG
// output makes the program's printer stream pages instead of bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/printer_device.h"
#include "virtual_printer/printer_model.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {

// True when TFPRINTER names a virtual printer: a path ending in ".pdf",
// ".png", ".ps" or ".svg".
bool isVirtualPrinterTarget(const std::string& target);

// The printer device's sink for a virtual printer.  model is asked at every
// write, so a printer chosen during the run is interpreted from then on (the
// page in progress is finished first).  The pages are drawn a few writes
// behind the print job, in a thread of the sink's own; report is told what
// the stream holds that a printer could not print, on the writer's thread.
// Output that would be more than maxSheets sheets fails the next write, or
// the job's end (the sheets before it are kept).  The sheets are of paper.
// When the sink ends without a sheet printed, nothing is written.
std::unique_ptr<platform::PrinterSink> openVirtualPrinterSink(const std::string& path,
                                                              std::function<PrinterModel()> model,
                                                              PrinterReport report, std::string& error,
                                                              int64_t maxSheets = kDefaultSheetLimit,
                                                              Paper paper = Paper::letter);

}  // namespace tf
