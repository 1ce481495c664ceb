#include "shell/main_loop.h"

#include <filesystem>
#include <optional>

#include "crunch/crunch_document.h"
#include "crunch/engine/layout.h"
#include "files/directory.h"
#include "files/file_picker.h"
#include "files/file_viewer.h"
#include "files/names.h"
#include "platform/cp437.h"
#include "platform/printer_device.h"
#include "print/preview.h"
#include "print/print_job.h"
#include "print/printer_driver.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "core/number_form.h"
#include "core/paths.h"
#include "shell/settings_files.h"
#include "ui/color_setup.h"
#include "ui/dialogs.h"

#ifndef TERSEFILE_MANUAL_PATHS
#define TERSEFILE_MANUAL_PATHS ""
#endif

namespace tf {
namespace {

using platform::cp437;

std::string bracketed(const std::string& text) { return "[" + text + "]"; }

// Where each command sends the next pass: menu (0 File ... 5 Help) and item.
struct NextPlace {
  int16_t menu;
  int16_t item;
};

std::optional<NextPlace> nextPlaceOf(int16_t choice) {
  switch (choice) {
    case 1: return NextPlace{0, 1};
    case 2: return NextPlace{0, 3};
    case 3: return NextPlace{0, 3};
    case 4: return NextPlace{0, 1};
    case 11: return NextPlace{0, 4};
    case 13: case 14: case 15: return NextPlace{1, 1};
    case 21: return NextPlace{2, 2};
    case 22: return NextPlace{2, 3};
    case 23: return NextPlace{2, 1};
    case 31: return NextPlace{1, 1};
    case 32: case 33: return NextPlace{3, 3};
    case 34: return NextPlace{3, 5};
    case 35: return NextPlace{3, 6};
    case 36: return NextPlace{0, 1};
    case 41: return NextPlace{1, 1};
    case 42: return NextPlace{0, 4};
    case 43: return NextPlace{4, 1};
    case 51: case 52: return NextPlace{5, 1};
    default: return std::nullopt;
  }
}

void panelLine(App& app, int row, const std::string& text) {
  app.console.locate(row, 12);
  app.console.printLine(text);
}

// A one-line message in a fresh panel, then OK.
void tellUser(App& app, const std::string& text) {
  showMessagePanel(app);
  app.console.beep();
  panelLine(app, 16, text.substr(0, 56));
  waitOk(app);
}

void quit(App& app) {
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

void formFeed(App& app) {
  try {
    app.printer.printerWrite("\f", true);
  } catch (const platform::PrinterFailure&) {
    printerErrorTrap(app);
  }
  app.settings.run.nextMenu = 1;
  app.settings.run.nextItem = 1;
  app.console.mouseHide();
}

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

void setWrapPoint(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  showMessagePanel(app);
  con.locate(16, 12);
  con.printText("Current wrap point: ");
  con.printLine(numberForm(s.saved.savedWrapPoint != 0 ? s.saved.savedWrapPoint : s.run.wrapPoint));
  panelLine(app, 18, "Press <Enter> to use current value.");
  auto value = readLayoutValue(app, "Enter a new line width for wrapping: ", usableWrapPoint,
                               "The wrap point must be from 1 to 255 (0 for automatic).");
  if (value) s.saved.savedWrapPoint = *value;
}

void setMaximumLines(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  showMessagePanel(app);
  con.locate(16, 12);
  con.printText("Current Number of lines:");
  con.printLine(numberForm(s.run.linesPerPage));
  con.locate(18, 12);
  con.printText("Press <Enter> to use current value.");
  auto value = readLayoutValue(app, "Enter new maximum lines per page: ", usableLinesPerPage,
                               "Lines per mini-page must be from 2 to 100 (0 for automatic).");
  if (!value) return;
  s.saved.savedLinesPerPage = *value;
  s.run.linesPerPage = s.saved.savedLinesPerPage;
}

void setDataPath(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  showMessagePanel(app);
  panelLine(app, 18, "This is where Tersefile finds its datafiles.");
  con.locate(17, 12);
  con.printText("<Enter> for ");
  con.printLine(s.run.startDirectory);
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
  std::string error;
  if (!writeConfigurationFile(s, error)) tellUser(app, "Cannot write " + s.saved.dataPath + "TERSEFIL.CFG");
}

// The input document from the file picker; the title and the Crunch menu
// follow a chosen one.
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

void crunch(App& app) {
  Settings& s = app.settings;
  if (s.run.tempFilePath.empty()) s.run.tempFilePath = s.saved.dataPath + "TERSEFIL.TMP";
  crunchDocument(app, sendPrinterSetup);
}

void deleteTemporaryFile(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  showMessagePanel(app);
  con.locate(17, 12);
  con.printText("This will delete ");
  con.printLine(s.run.tempFilePath);
  panelLine(app, 18, "You must re-crunch before printing.");
  panelLine(app, 16, "Are you sure Y/N? ");
  askYesNo(app);
  // A file that is not there, or any other failure, ends the command quietly.
  if (s.dialog.saidYes()) app.system.deleteFile(s.run.tempFilePath);
}

// The program's own manual, shipped as a man page beside the program.
std::string shippedManual() {
  std::string paths = TERSEFILE_MANUAL_PATHS;
  size_t start = 0;
  while (start < paths.size()) {
    size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    std::string candidate = paths.substr(start, end - start);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    start = end + 1;
  }
  return "";
}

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

}  // namespace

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

MenuTable buildMenuTable(const Settings& s) {
  // Names are held as on disk (UTF-8 on this platform); the menus show them
  // through the code page 437 screen.
  const std::string name = bracketed(upperCase(screenText(s.run.inputFileName)));
  MenuTable m{};
  m[0] = {" F)ile  ", " Select file mask " + bracketed(upperCase(screenText(s.run.fileMask))), " Change directory ",
          " Select a file for crunching " + name, " Shell to DOS ", " Quit program "};
  m[0][10] = "Choose and view files";
  m[1] = {" P)rinter  ", " Print current crunched file " + name, " Send Formfeed to printer ",
          " Preview first page ", " Create custom printer driver ", " Load custom printer driver "};
  m[1][10] = "Print and preview";
  m[2] = {" L)ayout  ", " *One or two columns [" + s.saved.columnsFlag, " *Print graphic characters [" + s.saved.graphicsFlag,
          " *Add left margin [" + s.saved.leftMarginFlag};
  m[2][10] = "Layout pages";
  m[3] = {" S)etup  ",
          " *Choose Printer                       ",
          " *Set wrap point (line length) ",
          " *Set Maximum lines per mini-page ",
          " *Set screen colors                    ",
          " *Set path for Tersefile data files " + bracketed(screenText(s.saved.dataPath)),
          "  Save configuration (becomes default) "};
  m[3][10] = "Set Program parameters and defaults.";
  m[4] = {" C)runch  ", " Crunch current file " + name,
          " Delete temporary file " + bracketed(upperCase(screenText(s.run.tempFilePath))), " View input file " + name};
  m[4][10] = "Crunch";
  m[5] = {" H)elp  ", " Read manual ", " Information on Other products "};
  m[5][10] = "Get Help";
  return m;
}

void dispatchChoice(App& app, int16_t choice) {
  Settings& s = app.settings;
  Console& con = app.console;
  if (choice != 5 && choice != 12) {
    auto next = nextPlaceOf(choice);
    s.run.nextMenu = next ? next->menu : 0;
    if (next) s.run.nextItem = next->item;
    con.mouseHide();
  }
  switch (choice) {
    case 1: selectFileMask(app); break;
    case 2: changeWorkingDirectory(app); break;
    case 3: chooseInputDocument(app); break;
    case 4: shellToDos(app); break;
    case 5: quit(app); break;
    case 11: printCrunchedFile(app); break;
    case 12: formFeed(app); break;
    case 13: previewFirstPage(app); break;
    case 14: createPrinterDriver(app); break;
    case 15: loadPrinterDriver(app); break;
    case 21:
      con.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
      toggleColumns(s);
      break;
    case 22:
      con.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
      toggleGraphics(s);
      break;
    case 23:
      con.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
      toggleLeftMargin(s);
      break;
    case 31: choosePrinter(app); break;
    case 32: setWrapPoint(app); break;
    case 33: setMaximumLines(app); break;
    case 34: setScreenColors(app, writeScreenColorsFile); break;
    case 35: setDataPath(app); break;
    case 36: saveConfiguration(app); break;
    case 41: crunch(app); break;
    case 42: deleteTemporaryFile(app); break;
    case 43: viewInputFile(app); break;
    case 51: readManual(app); break;
    case 52: otherProducts(app); break;
    default: break;
  }
}

void mainLoop(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  for (;;) {
    computeLayoutDefaults(s);
    con.mouseHide();
    con.mouseShow();
    con.setTextMode();
    s.dialog.mouseButton.clear();
    MenuTable menus = buildMenuTable(s);
    s.run.menuChoice = runMenuBar(app, menus, s.saved.colors.foreColor, s.saved.colors.backColor, s.saved.colors.backgroundChar,
                              s.run.windowTitle, s.run.nextMenu, s.run.nextItem, s.run.mousePresent);
    dispatchChoice(app, s.run.menuChoice);
  }
}

}  // namespace tf
