// The main menu: one table of its items, each with its label, where the next
// pass of the menus opens after it and its command.
#pragma once

#include <cstdint>

#include "ui/app.h"
#include "ui/menu_bar.h"

namespace tf {

// The main menu as the settings say now: the document, mask and crunched
// file names in upper case, the layout flags, the data path as typed.
MenuTable buildMenuTable(const Settings& settings);

// Runs the command of a menu choice (10 x menu + item, or -1 for Esc) and
// sets nextMenu and nextItem for the next pass.
void dispatchChoice(App& app, int16_t choice);

}  // namespace tf
