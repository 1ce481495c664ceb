/*
 * Runs shell commands inside the console's runOutside and returns its result.
 */
#include "ui/app.h"

namespace tf {

int runShellCommand(App& app, const std::string& line) {
  return app.console.runOutside([&] { return app.system.runShellCommand(line); });
}

}  // namespace tf
