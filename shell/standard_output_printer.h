// The printer device of batch mode's "--output -": the printer stream on the
// program's standard output, for a pipeline such as
// tersefile --batch -p 4 notes.txt -o - | lp -o raw.
#pragma once

#include <functional>

#include "platform/printer_device.h"

namespace tf {

// readerGone runs when whoever reads standard output has closed it (a
// pipeline's `head -c 100` that has read its fill): the end of the run, as
// a broken pipe ends the other programs of a pipeline.  It does not return;
// without it such a write is a printer failure.
platform::PrinterDevice standardOutputPrinter(std::function<void()> readerGone = {});

}  // namespace tf
