#include "files/directory.h"

#include <filesystem>

#include "core/number_form.h"
#include "core/paths.h"
#include "files/names.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

// The directory that was entered, ready for the picker: an absolute entry as
// typed, a relative one resolved against the directory it was relative to,
// so the picker lists the directory the user changed into and not one of
// the same name below it.
std::string enteredDirectory(const std::string& entry, const std::string& before) {
  if (entry.front() == '/' || before.empty()) return entry;
  std::string joined = std::filesystem::path(directoryPrefix(before) + entry).lexically_normal().string();
  if (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  return joined;
}

}  // namespace

void findStartDirectory(App& app) {
  Settings& s = app.settings;
  // The screen goes blank in the background colour, as it does while the
  // directory is looked up on other systems.
  app.console.setColor(s.saved.colors.backColor, s.saved.colors.backColor);
  app.console.clearScreen();
  std::string directory = app.system.workingDirectory();
  // A current directory that no longer exists has no name; "." still works
  // for every relative path the program forms.
  if (directory.empty()) directory = ".";
  s.run.startDirectory = directory;
  s.run.currentDirectory = directory;
  if (s.saved.dataPath.empty()) s.saved.dataPath = directoryPrefix(directory);
}

void selectFileMask(App& app) {
  Settings& s = app.settings;
  showMessagePanel(app);
  normalColors(app);
  panelLine(app, 18, "Use normal DOS wildcards (? and *)...");
  panelLine(app, 17, "Press <Enter> for *.* default.");
  app.console.locate(16, 12);
  s.run.maskEntry = app.console.readLine("Enter new file mask: ");
  s.run.fileMask = s.run.maskEntry.empty() ? "*.*" : s.run.maskEntry;
}

void changeWorkingDirectory(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  const std::string pressEnter = "Press <Enter> for ";
  for (;;) {
    // The old value is always replaced: an empty entry means the start
    // directory, not the previous one.
    s.run.currentDirectory = "";
    showMessagePanel(app);
    normalColors(app);
    panelLine(app, 18, "Include drive information if needed...");
    con.locate(17, 12);
    con.printText(pressEnter);
    con.printLine(shortenedFromLeft(screenText(s.run.startDirectory), kPanelTextWidth - pressEnter.size()));
    con.locate(16, 12);
    std::string entry = diskText(con.readLine("Enter new directory: "));
    if (entry.empty()) {
      // Only the picker goes back; the working directory stays.
      s.run.currentDirectory = s.run.startDirectory;
      return;
    }
    if (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    const std::string before = app.system.workingDirectory();
    if (app.system.changeDirectory(entry)) {
      s.run.currentDirectory = enteredDirectory(entry, before);
      return;
    }
    // Written over the row's text from column 12 on; the rest of the row
    // keeps what it showed.
    con.locate(17, 12);
    con.beep();
    con.printText("Invalid directory...");
    waitOk(app);
  }
}

void shellToDos(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  normalColors(app);
  showMessagePanel(app);
  panelLine(app, 17, "Enter a DOS command or press Enter for DOS prompt.");
  panelLine(app, 18, "Enter EXIT to return to program.");
  con.locate(16, 12);
  std::string command = con.readLine("Command to Execute: ");
  if (upperCase(command) == "EXIT") return;
  con.clearScreen();
  con.locate(1, 1);
  con.printLine("Enter Exit to return to Tersefile");
  runShellCommand(app, diskText(command));
  s.dialog.okRow = 21;
  s.dialog.okCol = 75;
  okBoxAt(app);
}

}  // namespace tf
