// Custom printer drivers: the five control strings typed in as decimal codes,
// put in force and saved in a driver file, or loaded from one.  A driver file
// holds exactly five lines, the raw bytes of elite, condensed, superscript,
// 7/72-inch spacing and reset code in that order, each ended by CR LF.
#pragma once

#include <string>

#include "ui/app.h"

namespace tf {

// The help screen, then the codes asked one by one on row 25, the question
// whether to save them and whether to use them now.  A driver file is saved
// where the driver picker looks: a typed name below currentDirectory, an
// absolute path as it is.
void createPrinterDriver(App& app);

// Reads the driver file at path into the five codes and says so; a file that
// cannot be read or ends before its fifth line gives the error message
// (codes read before that stay) and false.
bool loadDriverFile(App& app, const std::string& path);

}  // namespace tf
