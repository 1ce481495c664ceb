#include "files/directory.h"

#include "shell/settings/paths.h"

namespace tf {

void findStartDirectory(App& app) {
  Settings& s = app.settings;
  // The screen goes blank in the background colour, as it does while the
  // directory is looked up on other systems.
  app.console.setColor(s.colors.backColor, s.colors.backColor);
  app.console.clearScreen();
  std::string directory = app.system.workingDirectory();
  // A current directory that no longer exists has no name; "." still works
  // for every relative path the program forms.
  if (directory.empty()) directory = ".";
  s.startDirectory = directory;
  s.currentDirectory = directory;
  if (s.dataPath.empty()) s.dataPath = directoryPrefix(directory);
}

}  // namespace tf
