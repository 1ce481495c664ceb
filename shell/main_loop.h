// The interactive program: the menus and their commands.
#pragma once

#include "ui/app.h"

namespace tf {

[[noreturn]] void mainLoop(App& app);

}  // namespace tf
