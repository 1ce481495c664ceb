#include "shell/main_loop.h"

#include "print/program_end.h"

namespace tf {

// The menus are not built yet: the interactive program ends at once.
void mainLoop(App& app) { exitProgram(app, 0); }

}  // namespace tf
