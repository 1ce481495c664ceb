// The print job: the printer set-up strings, then the crunched file two
// blocks to a sheet, until it ends or F10 is pressed.
#pragma once

#include "ui/app.h"

namespace tf {

// Sets the printer line width and sends the first four control strings; a
// failing string shows the printer message, then the next one is tried.
void sendPrinterSetup(App& app);

// Prints tempFilePath.  True when the whole file went to the printer; false
// after a file or printer error or an F10 abort.
bool printCrunchedFile(App& app);

// The printer message: TURN YOUR PRINTER ON..., then OK.  The caller goes on
// with its next step.
void printerErrorTrap(App& app);

}  // namespace tf
