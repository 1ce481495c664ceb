#include "shell/menu_commands.h"

#include <filesystem>
#include <optional>
#include <string>

#include "core/number_form.h"
#include "core/paths.h"
#include "crunch/crunch_document.h"
#include "files/file_picker.h"
#include "files/names.h"
#include "platform/cp437.h"
#include "platform/printer_device.h"
#include "print/preview.h"
#include "print/print_job.h"
#include "print/printer_driver.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "print/shipped_files.h"
#include "shell/settings_files.h"
#include "shell/sheet_view.h"
#include "shell/startup.h"
#include "ui/data_directory.h"
#include "ui/dialogs.h"
#include "ui/screen_text.h"

#ifndef TERSEFILE_MANUAL_PATHS
#define TERSEFILE_MANUAL_PATHS ""
#endif

namespace tf {
namespace {

using platform::cp437;

// A one-line message in a fresh panel, with a beep, then OK.
void tellUser(App& app, const std::string& text) { showMessage(app, {text}, Beep::yes); }

// A new layout value typed at row 17: nothing for an empty reply (the value
// stays), else the number at the reply's start rounded halves to even, 0
// (automatic) when it does not start with one.  A value the crunch cannot
// use, or one beyond 16 bits, is refused with the message and gives nothing.
std::optional<int16_t> readLayoutValue(App& app, const std::string& prompt, int16_t (*usable)(int16_t),
                                       const std::string& refusal) {
  app.console.locate(17, 12);
  std::string reply = app.console.readLine(prompt);
  if (reply.empty()) return std::nullopt;
  std::optional<int16_t> value = roundToInt16(leadingNumber(reply));
  if (!value || (*value != 0 && usable(*value) == 0)) {
    tellUser(app, refusal);
    return std::nullopt;
  }
  return value;
}

// The program's own manual, shipped as a man page beside the program.  A
// relative entry of the list is taken from the running program's directory,
// so an install under any prefix finds its own page.
std::string shippedManual() {
  std::string paths = TERSEFILE_MANUAL_PATHS;
  size_t start = 0;
  while (start < paths.size()) {
    size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    std::string candidate = paths.substr(start, end - start);
    if (!candidate.empty() && candidate[0] != '/') candidate = besideProgram(runningProgram(), candidate);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace

// --- File

void chooseInputDocument(App& app) {
  Settings& s = app.settings;
  // A mask left by the driver loader counts only once the user set one.
  if (s.run.maskEntry.empty()) s.run.fileMask = "*.*";
  s.dialog.offerChoice = "Y";
  pickFile(app);
  s.run.inputFileName = s.dialog.selectedFile;
  if (!s.run.inputFileName.empty()) {
    s.run.nextMenu = 4;
    s.run.nextItem = 1;
  }
  app.console.mouseHide();
  s.run.windowTitle = cp437("╡ Tersefile 4.5 -- [") + screenText(s.run.inputFileName) + cp437("] ╞");
}

void quitProgram(App& app) {
  Settings& s = app.settings;
  showMessagePanel(app);
  panelLine(app, 16, "Are you sure you want to quit (Y/N)? ");
  askYesNo(app);
  if (s.dialog.saidYes()) {
    app.console.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
    exitProgram(app, 0);
  }
  s.run.nextMenu = 0;
  s.run.nextItem = 1;
  app.console.mouseHide();
}

// --- Printer

void printCurrentCrunchedFile(App& app) {
  // Never from a crunched file that another program is crunching into or
  // printing from.
  const auto lock = lockCrunchedFile(app, app.settings.run.tempFilePath);
  if (!lock) return;
  printCrunchedFile(app);
}

void previewPrintedSheets(App& app) {
  if (previewFirstPage(app) == PreviewEnd::allSheets) viewCrunchedSheets(app);
}

void sendFormFeed(App& app) {
  try {
    app.printer.printerWrite("\f", true);
  } catch (const platform::PrinterFailure& failure) {
    printerErrorTrap(app, failure.what());
  }
  app.settings.run.nextMenu = 1;
  app.settings.run.nextItem = 1;
  app.console.mouseHide();
}

void loadPrinterDriver(App& app) {
  Settings& s = app.settings;
  for (;;) {
    s.run.fileMask = "*.TFP";
    s.dialog.offerChoice = "Y";
    pickFile(app);
    if (s.dialog.selectedFile.empty()) {
      setBuiltInCodes(s);
      return;
    }
    if (loadDriverFile(app, s.dialog.selectedFile)) return;
  }
}

// --- Setup

void setWrapPoint(App& app) {
  Settings& s = app.settings;
  showMessagePanel(app);
  const int current = s.saved.savedWrapPoint != 0 ? s.saved.savedWrapPoint : s.run.wrapPoint;
  panelLine(app, 16, "Current wrap point: " + numberForm(current));
  panelLine(app, 18, "Press <Enter> to use current value.");
  auto value = readLayoutValue(app, "Enter a new line width for wrapping: ", usableWrapPoint,
                               "The wrap point must be from 1 to 255 (0 for automatic).");
  if (value) s.saved.savedWrapPoint = *value;
}

void setMaximumLines(App& app) {
  Settings& s = app.settings;
  showMessagePanel(app);
  panelLine(app, 16, "Current Number of lines:" + numberForm(s.run.linesPerPage));
  panelLine(app, 18, "Press <Enter> to use current value.");
  auto value = readLayoutValue(app, "Enter new maximum lines per page: ", usableLinesPerPage,
                               "Lines per mini-page must be 2 to 100 (0 for automatic).");
  if (!value) return;
  s.saved.savedLinesPerPage = *value;
  s.run.linesPerPage = s.saved.savedLinesPerPage;
}

void setDataPath(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  showMessagePanel(app);
  panelLine(app, 18, "This is where Tersefile finds its datafiles.");
  const std::string forEnter = "<Enter> for ";
  const std::string start = screenText(s.run.startDirectory);
  panelLine(app, 17, forEnter + shortenedFromLeft(start, kPanelTextWidth - forEnter.size()));
  con.locate(16, 12);
  std::string entry = con.readLine("Enter new data path: ");
  // Empty means the start directory; the path is taken without any test.
  s.saved.dataPath = entry.empty() ? directoryPrefix(s.run.startDirectory) : directoryPrefix(diskText(entry));
}

void saveConfiguration(App& app) {
  Settings& s = app.settings;
  showMessagePanel(app);
  panelLine(app, 16, "This saves a special configuration. You should test");
  panelLine(app, 17, "your figures thoroughly before saving.");
  panelLine(app, 18, "Y to save....N to exit");
  askYesNo(app);
  if (!s.dialog.saidYes()) return;
  prepareDataDirectory(app);
  std::string error;
  if (!writeConfigurationFile(s, error)) {
    const std::string lead = "Cannot write ";
    const std::string file = screenText(s.saved.dataPath + "TERSEFIL.CFG");
    tellUser(app, lead + shortenedFromLeft(file, kPanelTextWidth - lead.size()));
  }
}

// --- Crunch

void crunchCurrentFile(App& app) {
  Settings& s = app.settings;
  if (s.run.tempFilePath.empty()) s.run.tempFilePath = s.saved.dataPath + "TERSEFIL.TMP";
  prepareDataDirectory(app);
  // Never into a crunched file that another program is printing from.
  const auto lock = lockCrunchedFile(app, s.run.tempFilePath);
  if (!lock) return;
  crunchDocument(app, printerSetupForCrunch());
}

void deleteTemporaryFile(App& app) {
  Settings& s = app.settings;
  showMessagePanel(app);
  const std::string lead = "This will delete ";
  panelLine(app, 17, lead + shortenedFromLeft(screenText(s.run.tempFilePath), kPanelTextWidth - lead.size()));
  panelLine(app, 18, "You must re-crunch before printing.");
  panelLine(app, 16, "Are you sure Y/N? ");
  askYesNo(app);
  // A file that is not there, or any other failure, ends the command quietly.
  if (s.dialog.saidYes()) app.system.deleteFile(s.run.tempFilePath);
}

// --- Help

void readManual(App& app) {
  Settings& s = app.settings;
  app.console.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
  app.console.clearScreen();
  std::string reader = s.saved.dataPath + "TFMAN.COM";
  int status = -1;
  if (app.system.isExecutableFile(reader)) {
    status = app.console.runOutside([&] { return app.system.runProgram(reader); });
  } else {
    std::string manual = shippedManual();
    std::string man = app.system.findProgram("man");
    if (!manual.empty() && !man.empty())
      status = app.console.runOutside([&] { return app.system.runProgram(man, {"-l", manual}); });
  }
  if (status != 0) tellUser(app, "The manual cannot be shown.");
}

void otherProducts(App& app) {
  app.console.locate(1, 1);
  std::string program = app.settings.saved.dataPath + "programs.com";
  // Without the program nothing happens; a program that fails is ignored.
  if (app.system.isExecutableFile(program))
    app.console.runOutside([&] { return app.system.runProgram(program); });
}

}  // namespace tf
