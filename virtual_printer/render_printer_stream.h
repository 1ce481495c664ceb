// A captured printer stream drawn as pages: `tersefile --render`.
#pragma once

#include <cstdint>
#include <string>

#include "virtual_printer/printer_model.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {

// Renders a captured printer stream on sheets of paper; false and a one-line
// reason in error when the stream cannot be read, the output not written,
// the stream would make more than maxSheets sheets (the first maxSheets are
// written) or it makes none at all (nothing is written then).
bool renderPrinterStream(const std::string& streamPath, const std::string& outputPath, PrinterModel model,
                         PrinterReport report, std::string& error, int64_t* pages = nullptr,
                         int64_t maxSheets = kDefaultSheetLimit, Paper paper = Paper::letter);

}  // namespace tf
