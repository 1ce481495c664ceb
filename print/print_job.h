// The print job: the printer set-up strings, then the crunched file two
// blocks to a sheet, until it ends or F10 is pressed.
#pragma once

#include <functional>
#include <string>

#include "ui/app.h"

namespace tf {

// The set-up steps of a crunch: before each block the line width and the
// four control strings.  The first block's go to the printer at once; later
// ones are gathered and sent at most every few milliseconds, and what is
// left after the last block.  A printer that is not ready shows the printer
// message for the first failure of the crunch only; the crunch goes on, and
// later sends do not wait for the printer again.  A printer that takes
// nothing is waited for as the print job waits: "[F10] stops waiting.", and
// F10 ends the wait at once, without the message.  One set of steps per
// crunch: they remember whether the message was shown.
struct CrunchPrinterSetup {
  std::function<void(App&)> beforeEachBlock;
  std::function<void(App&)> afterLastBlock;
  // Whether F10 stopped a wait for the printer in this crunch.
  std::function<bool()> waitStopped;
};
CrunchPrinterSetup printerSetupForCrunch();

// Why the printer failed, on the status row (row 25), when there is a reason;
// an unattended run's sink is told it as shown.
void showPrinterReason(App& app, const std::string& reason);

// Prints tempFilePath: first the printer line width and the four control
// strings, each failing one showing the printer message before the next is
// tried, then the file.  True when the whole file went to the printer;
// false after a file or printer error or an F10 abort.
bool printCrunchedFile(App& app);

// The printer message: TURN YOUR PRINTER ON..., with why on the status row
// when there is a reason, then OK.  The caller goes on with its next step.
// In automatic mode a failure told already is not told again: a printer
// that cannot be reached says so once, not once for every control string.
void printerErrorTrap(App& app, const std::string& reason = {});

}  // namespace tf
