// Printer types 1-5, their built-in control strings, the Printer Selection
// Screen and the default-printer file PRINTER.DAT.
#pragma once

#include "core/settings.h"
#include "ui/app.h"

namespace tf {

// Puts the built-in strings of the selected type into printerCodes (type 4
// also sets laserFontLoaded); a selection without a built-in set changes
// nothing.
void setBuiltInCodes(Settings& settings);

// The Printer Selection Screen.
void choosePrinter(App& app);

// Reads dataPath + "PRINTER.DAT" at start-up and sets the flags.
void loadDefaultPrinter(App& app);

// The same without a word and without the laser font: false, with no
// selection, when there is no default-printer file.
bool readDefaultPrinter(Settings& settings);

// What tells the printer the run's paper, sent with a print job's set-up
// strings, after them: the laser printer's page size (ESC "&l" n "A"), the
// form length of printer types 1 to 3 (ESC "C").  Nothing for Letter, which
// is where printers start, nor for printer type 5, whose language is its
// driver's.
std::string paperCode(const RunState& run);

}  // namespace tf
