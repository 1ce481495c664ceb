// The interactive program: the main menu rebuilt from the settings on every
// pass, and the command of each choice run.
#pragma once

#include "ui/app.h"

namespace tf {

[[noreturn]] void mainLoop(App& app);

}  // namespace tf
