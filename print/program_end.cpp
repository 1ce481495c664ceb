#include "print/program_end.h"

#include <cstdio>

#include "print/print_job.h"
#include "print/printer_wait.h"
#include "ui/dialogs.h"

namespace tf {

void downloadLaserFont(App& app) {
  // The font goes to the printer as bytes the program reads itself; no
  // command line is built from the path, so any name is safe.
  std::string font;
  bool readable = false;
  if (std::FILE* f = std::fopen((app.settings.saved.dataPath + "TINY3.SFP").c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) font.append(buffer, n);
    readable = !std::ferror(f);
    std::fclose(f);
  }
  if (!readable) {
    showMessage(app, {"FONT FILE, TINY3.SFP, NOT FOUND! CHECK YOUR SETUP!"}, Beep::yes);
    return;
  }
  try {
    app.printer.printerWrite(font, false);
  } catch (const platform::PrinterFailure&) {
    printerErrorTrap(app);
  }
}

void exitProgram(App& app, int status) {
  Settings& s = app.settings;
  Console& con = app.console;
  con.mouseHide();
  showMessagePanel(app);
  if (s.run.printerType.laser()) {
    // Only an answer given here sends the reset; an answer left over from an
    // earlier question does not.
    bool reset = false;
    if (!s.run.autoMode && s.run.laserFontLoaded == 1) {
      showMessagePanel(app);
      con.locate(18, 12);
      con.printLine("Removes TINY3 font from LaserJet");
      con.locate(16, 12);
      con.printLine("Send Reset to LaserJet (to clear font) (Y/N)?");
      askYesNo(app);
      reset = s.dialog.answer == kYes;
    } else if (s.run.autoMode) {
      s.dialog.answer = std::string(kYes);
      reset = true;
    }
    if (reset) {
      // The program ends whether or not the printer takes the reset.
      try {
        app.printer.printerWrite("\x1b" "E", true);
      } catch (const platform::PrinterFailure&) {
      }
    }
  }
  if (!s.run.startDirectory.empty()) app.system.changeDirectory(s.run.startDirectory);
  {
    // A printer command still running is given a bounded while to end, with
    // the screen saying so.
    ScreenPrinterWait wait(app, false);
    app.printer.close();
  }
  con.clearScreen();
  con.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
  throw ProgramExit{status};
}

}  // namespace tf
