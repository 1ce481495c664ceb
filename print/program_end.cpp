#include "print/program_end.h"

#include <cstdio>
#include <optional>
#include <string>

#include "print/print_job.h"
#include "print/printer_wait.h"
#include "print/shipped_files.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

// The whole of a file, or nothing when it cannot be opened or read.
std::optional<std::string> readWhole(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool readable = !std::ferror(f);
  std::fclose(f);
  if (!readable) return std::nullopt;
  return bytes;
}

// The laser font's bytes: the data directory's, else the one installed
// with the program.
std::optional<std::string> readLaserFont(const Settings& settings) {
  std::optional<std::string> font = readWhole(settings.saved.dataPath + "TINY3.SFP");
  if (!font) {
    const std::string shipped = shippedDataFile(runningProgram(), "TINY3.SFP");
    if (!shipped.empty()) font = readWhole(shipped);
  }
  return font;
}

}  // namespace

bool laserFontAvailable(const Settings& settings) { return readLaserFont(settings).has_value(); }

void downloadLaserFont(App& app) {
  // The font goes to the printer as bytes the program reads itself; no
  // command line is built from the path, so any name is safe.
  const std::optional<std::string> font = readLaserFont(app.settings);
  app.settings.run.laserFontFound = font.has_value();
  if (!font) {
    showMessage(app, {"FONT FILE, TINY3.SFP, NOT FOUND! CHECK YOUR SETUP!"}, Beep::yes);
    return;
  }
  try {
    app.printer.printerWrite(*font, false);
  } catch (const platform::PrinterFailure& failure) {
    printerErrorTrap(app, failure.what());
  }
}

bool resetsWithoutQuestion(const App& app) { return app.settings.run.autoMode || app.unattended; }

void exitProgram(App& app, int status) {
  Settings& s = app.settings;
  Console& con = app.console;
  con.mouseHide();
  showMessagePanel(app);
  if (s.run.printerType.laser()) {
    // Only an answer given here sends the reset; an answer left over from an
    // earlier question does not.  With nobody at the screen (batch mode) the
    // run ends as automatic mode does, whatever the last document left of
    // the settings: the reset goes out without a question.
    const bool automatic = resetsWithoutQuestion(app);
    bool reset = false;
    if (!automatic && s.run.laserFontLoaded == 1) {
      showMessagePanel(app);
      panelLine(app, 18, "Removes TINY3 font from LaserJet");
      panelLine(app, 16, "Send Reset to LaserJet (to clear font) (Y/N)?");
      askYesNo(app);
      reset = s.dialog.saidYes();
    } else if (automatic) {
      s.dialog.answer = std::string(kYes);
      reset = true;
    }
    // A print server's queue takes the reset only inside a print job: the
    // job of automatic mode (and each of batch mode) ended with it already,
    // and in the menus there is no job left for it to go with.
    if (reset && !app.printer.spooled()) {
      // The program ends whether or not the printer takes the reset.
      try {
        app.printer.printerWrite(kLaserReset, true);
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
