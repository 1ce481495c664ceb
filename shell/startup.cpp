#include "shell/startup.h"

#include <sys/stat.h>

#include <exception>

#include "core/number_form.h"
#include "core/paths.h"
#include "crunch/crunch_document.h"
#include "crunch/layout_settings.h"
#include "files/directory.h"
#include "files/names.h"
#include "platform/cp437.h"
#include "print/print_job.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "shell/main_loop.h"
#include "shell/settings_files.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

using platform::cp437;

// A number from the environment the way a reply is read: the number at the
// start of the text, rounded halves to even; nothing when it does not fit 16
// bits.
std::optional<int16_t> environmentNumber(App& app, const std::string& name) {
  auto value = app.system.environment(name);
  if (!value || value->empty()) return std::nullopt;
  return roundToInt16(leadingNumber(*value));
}

// Whether the directory the program starts in holds data files of a setup
// made there, which then stays the data directory.
bool startDirectoryHoldsSetup() {
  for (const char* name : {"TERSEFIL.CFG", "PRINTER.DAT"}) {
    struct stat info {};
    if (::stat(name, &info) == 0 && S_ISREG(info.st_mode)) return true;
  }
  return false;
}

}  // namespace

void readEnvironment(App& app) {
  Settings& s = app.settings;
  if (auto wrap = environmentNumber(app, "TFLINE")) s.saved.savedWrapPoint = usableWrapPoint(*wrap);
  if (auto lines = environmentNumber(app, "TFLENGTH")) s.saved.savedLinesPerPage = usableLinesPerPage(*lines);
  s.run.ownDataDirectory.clear();
  s.run.noDataDirectory.clear();
  auto data = app.system.environment("TERSEFIL");
  if (data && !data->empty()) {
    s.saved.dataPath = directoryPrefix(*data);
    return;
  }
  // Empty: the start directory, as findStartDirectory makes it.
  s.saved.dataPath.clear();
  if (startDirectoryHoldsSetup()) return;
  s.saved.dataPath = ownDataDirectory(app.system, s.run.noDataDirectory);
  s.run.ownDataDirectory = s.saved.dataPath;
}

std::string ownDataDirectory(platform::System& system, std::string& why) {
  // A relative XDG_CONFIG_HOME is no base directory, and is passed over.
  const std::string config = system.environment("XDG_CONFIG_HOME").value_or("");
  if (!config.empty() && config.front() == '/') return directoryPrefix(config) + "tersefile/";
  const std::string home = system.environment("HOME").value_or("");
  if (home.empty()) {
    why = "HOME is not set";
    return "";
  }
  return directoryPrefix(home) + ".config/tersefile/";
}

void loadScreenColors(App& app) {
  // The colour file is looked for where the environment says, or in the
  // current directory: the settings file has not been read yet.
  if (readScreenColors(app.settings)) {
    app.console.setColor(app.settings.saved.colors.foreColor, app.settings.saved.colors.backColor);
    app.console.clearScreen();
  }
}

void showPrinterReminder(App& app) {
  Console& con = app.console;
  con.clearScreen();
  showMessage(app, {"Make sure your printer is on and has paper!",
                    "Printer MUST be on-line throughout your session."});
}

void readPaper(App& app, std::optional<Paper> paper) {
  Settings& s = app.settings;
  if (paper) {
    s.run.paper = *paper;
    return;
  }
  const std::optional<std::string> tfpaper = app.system.environment("TFPAPER");
  const PaperChoice choice = choosePaper(tfpaper, app.system.systemPaper());
  s.run.paper = choice.paper;
  if (choice.unknownTfpaper) {
    std::string shown = screenText(*tfpaper);
    if (shown.size() > 49) shown = shown.substr(0, 46) + "...";
    showMessage(app, {"TFPAPER=" + shown, "is not a paper: A4, Letter or Legal.", "Printing on Letter."},
                Beep::yes);
  }
}

void loadStartSettings(App& app, std::optional<Paper> paper) {
  Settings& s = app.settings;
  Console& con = app.console;
  s.run.windowTitle = cp437("╡ Tersefile 4.5 -- [No File Loaded] ╞");
  s.run.laserFontLoaded = 0;

  s.run.dosMajorVersion = static_cast<int16_t>(app.system.getDosVersion());
  if (s.run.dosMajorVersion < 3) {
    con.beep();
    con.printLine("Version 3.0 of DOS or later required");
    throw ProgramExit{1};
  }

  // Until the environment has been read, a step that fails is skipped.
  s.saved.savedLinesPerPage = 0;
  s.saved.savedWrapPoint = 0;
  try {
    readEnvironment(app);
  } catch (const std::exception&) {
  }

  loadScreenColors(app);
  s.run.mousePresent = con.mouseReset();
  if (!app.unattended) showPrinterReminder(app);
  readPaper(app, paper);
  loadConfiguration(s);
  findStartDirectory(app);
}

void startProgram(App& app, const std::string& commandTail) {
  Settings& s = app.settings;
  loadStartSettings(app);
  // Automatic mode holds its crunched file from here, before anything goes
  // to the printer (the laser font), to its end: a second program in the
  // same directory ends at once, and prints nothing into the first's job.
  const size_t start = commandTail.find_first_not_of(' ');
  std::unique_ptr<platform::FileLock> lock;
  if (start != std::string::npos) {
    lock = lockCrunchedFile(app, kAutomaticCrunchedFile);
    if (!lock) exitProgram(app, 1);
  }
  loadDefaultPrinter(app);
  app.console.clearScreen();
  if (s.run.printerType.printerSelection.empty()) choosePrinter(app);
  setBuiltInCodes(s);

  s.run.wrapPoint = 0;
  s.run.linesPerPage = 0;
  s.run.tempFilePath = s.saved.dataPath + "TERSEFIL.TMP";

  if (start != std::string::npos) runAutomatic(app, commandTail.substr(start));
  mainLoop(app);
}

// The end of an automatic run that went wrong: what neither the crunch nor
// the print job reported itself ends the document's run here.
void showAutomaticError(App& app, const std::string& reason) {
  writeMessage(app, {"Error in automatic execution!", "Probable cause is invalid file specification."},
               Beep::yes);
  showPrinterReason(app, reason);
  waitOk(app);
}

AutomaticOutcome crunchAndPrint(App& app, const std::string& document, const std::string& crunchedFile,
                                const JobStart& startJob) {
  Settings& s = app.settings;
  s.run.autoMode = 1;
  computeLayoutDefaults(s);
  // The name is opened exactly as given; only headers show it in upper case.
  s.run.inputFileName = document;
  s.run.tempFilePath = crunchedFile;

  bool started = false;
  auto startOnce = [&] {
    if (started || !startJob) return;
    started = true;
    startJob(app);
  };
  CrunchPrinterSetup setup = printerSetupForCrunch();
  BlockStep steps;
  steps.beforeEachBlock = [&](App& a) {
    startOnce();
    setup.beforeEachBlock(a);
  };
  steps.afterLastBlock = setup.afterLastBlock;

  // A crunch that fails never lets an older crunched file be printed.
  bool crunched = false;
  std::string why;
  try {
    crunched = crunchDocument(app, steps, &why);
  } catch (const std::exception&) {
  }
  if (!crunched) {
    showAutomaticError(app, why);
    return AutomaticOutcome::notCrunched;
  }
  // F10 at the crunch's wait for the printer stops the run's printing, as
  // it stops a print job: nothing more is waited for, nothing more is said.
  if (setup.waitStopped()) return AutomaticOutcome::notPrinted;

  bool printed = false;
  try {
    startOnce();
    printed = printCrunchedFile(app);
  } catch (const std::exception&) {
    showAutomaticError(app);
    return AutomaticOutcome::notPrinted;
  }
  // The print job reported its own failure.
  return printed ? AutomaticOutcome::printed : AutomaticOutcome::notPrinted;
}

std::unique_ptr<platform::FileLock> lockCrunchedFile(App& app, const std::string& path) {
  auto lock = std::make_unique<platform::FileLock>(path);
  if (lock->state() != platform::FileLock::State::busy) return lock;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  showMessage(app, {"another Tersefile is printing from " + screenText(name) + " here"}, Beep::yes);
  return nullptr;
}

void runAutomatic(App& app, const std::string& document) {
  // The exit status tells scripts whether the document was printed.
  const AutomaticOutcome outcome = crunchAndPrint(app, document, kAutomaticCrunchedFile);
  exitProgram(app, outcome == AutomaticOutcome::printed ? 0 : 1);
}

}  // namespace tf
