// The data directory the program keeps for itself (Settings::run's
// ownDataDirectory) is made when a data file is first written there, not at
// start-up: a run that writes nothing leaves nothing behind.
#pragma once

#include "ui/app.h"

namespace tf {

// Called before a data file (settings, colours, PRINTER.DAT, the menus'
// crunched file) is written to dataPath.  Makes the program's own data
// directory, mode 0700, when it is the data path and not there yet.  When it
// cannot be made, or there is none (HOME is not set), the message panel says
// so once and the start directory becomes the data directory, the crunched
// file's path with it.
void prepareDataDirectory(App& app);

}  // namespace tf
