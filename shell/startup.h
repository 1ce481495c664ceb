// Start-up and automatic mode.
#pragma once

#include <string>

#include "ui/app.h"

namespace tf {

// The whole run: start-up, then automatic mode when the command line names
// a document, else the menus.  Ends by throwing ProgramExit.
[[noreturn]] void startProgram(App& app, const std::string& commandTail);

// TFLINE, TFLENGTH and TERSEFIL into the saved layout values and dataPath.
void readEnvironment(App& app);

// The colour file into the screen colours; the screen is cleared in them
// when the file was read whole.
void loadScreenColors(App& app);

void showPrinterReminder(App& app);

// Crunches and prints the document named on the command line, then ends.
[[noreturn]] void runAutomatic(App& app, const std::string& document);

}  // namespace tf
