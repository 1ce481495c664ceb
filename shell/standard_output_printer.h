// The printer device of batch mode's "--output -": the printer stream on the
// program's standard output, for a pipeline such as
// tersefile --batch -p 4 notes.txt -o - | lp -o raw.
#pragma once

#include "platform/printer_device.h"

namespace tf {

platform::PrinterDevice standardOutputPrinter();

}  // namespace tf
