// The directories the program works in: the start directory, learnt once at
// start-up, and the directory the file picker lists.
#pragma once

#include "ui/app.h"

namespace tf {

// Learns the directory that was current at start-up: startDirectory and
// currentDirectory; dataPath becomes the start directory + "/" when nothing
// before set it.
void findStartDirectory(App& app);

}  // namespace tf
