// The interactive program: the six pull-down menus rebuilt from the settings
// on every pass, the dispatch of a choice, and the short commands.
#pragma once

#include <cstdint>

#include "ui/app.h"
#include "ui/menu_bar.h"

namespace tf {

[[noreturn]] void mainLoop(App& app);

// The main menu as the settings say now: the document, mask and crunched
// file names in upper case, the layout flags, the data path as typed.
MenuTable buildMenuTable(const Settings& settings);

// The Printer menu's driver load: the driver picker ("*.TFP") until a file
// chosen there loads; leaving the picker without a choice puts back the
// built-in codes.
void loadPrinterDriver(App& app);

// Runs the command of a menu choice (10 x menu + item, or -1 for Esc) and
// sets nextMenu and nextItem for the next pass.
void dispatchChoice(App& app, int16_t choice);

}  // namespace tf
