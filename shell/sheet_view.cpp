/*
 * Shows a crunched file as sheets by running the ordinary print job into a sheet index instead of
 * the printer. viewCrunchedSheets opens the index, fills it through printIntoSheets while it holds
 * the crunched file's lock, then gives it to the viewer together with an action that prints for
 * real. showSheetsOnTerminal only displays sheets its caller has ready, on a terminal it opens
 * itself.
 */
#include "shell/sheet_view.h"

#include <exception>
#include <optional>

#include "core/number_form.h"
#include "core/paper.h"
#include "files/names.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/terminfo_terminal.h"
#include "print/print_job.h"
#include "print/program_end.h"
#include "shell/one_line_messages.h"
#include "shell/startup.h"
#include "ui/console.h"
#include "ui/dialogs.h"
#include "virtual_printer/printer_model.h"

namespace tf {

// The print action is left unset here; viewCrunchedSheets adds its own afterwards.
SheetViewerSetup sheetViewerSetup(const Settings& settings, const std::string& document,
                                  const std::string& printer) {
  SheetViewerSetup setup;
  setup.document = upperCase(screenText(document));
  setup.printerType = settings.run.printerType.printerSelection;
  setup.paper = paperName(settings.run.paper);
  setup.foreColor = settings.saved.colors.foreColor;
  setup.backColor = settings.saved.colors.backColor;
  setup.printer = screenText(printer);
  return setup;
}

std::unique_ptr<SheetIndex> openSheetIndex(const Settings& settings, platform::System& system,
                                           std::string& error) {
  // TMPDIR unset and TMPDIR set to nothing both end as an empty string, and so as /tmp.
  const std::string directory = system.environment("TMPDIR").value_or("");
  return SheetIndex::open(printerModelFor(settings.run.printerType), settings.run.paper,
                          directory.empty() ? "/tmp" : directory, error);
}

bool printIntoSheets(const App& app, SheetIndex& index, std::string& told) {
  // The print job as automatic mode runs it, on a console nobody sees.
  platform::VirtualClock terminalClock;
  platform::HeadlessTerminal terminal(terminalClock, false);
  terminal.setIdleLimit(0);
  terminal.setHistoryLimit(0);
  platform::RealClock clock;
  Console console(terminal, clock);
  // The job works on a copy, so automatic mode and whatever else it changes never reach the
  // program's own settings.
  Settings settings = app.settings;
  settings.run.autoMode = 1;
  platform::PrinterDevice sheets([&index](platform::PrinterWait&, std::string&) { return index.sink(); });
  // Only the first message is kept, so told has to be empty when the caller passes it in.
  OneLineMessages messages([&told](const std::string& message) {
    if (told.empty()) told = message;
  });
  // Settings, console and printer are the job's own; the system is shared with the program.
  App quiet{settings, console, app.system, sheets};
  quiet.unattended = &messages;
  bool printed = false;
  try {
    // The laser's fonts, as the printer has them from start-up.
    if (settings.run.printerType.laser()) downloadLaserFont(quiet);
    printed = printCrunchedFile(quiet);
  } catch (const std::exception& e) {
    // A message the job gave before it threw is kept in preference to the exception's text.
    if (told.empty()) told = e.what();
  }
  // This runs after a failed job too, because the catch above ends the exception here.
  index.endStream();
  return printed;
}

void viewCrunchedSheets(App& app) {
  Settings& s = app.settings;
  // With no crunched file there is nothing to show, and the menu gets no message.
  if (s.run.tempFilePath.empty()) return;
  std::string error;
  std::unique_ptr<SheetIndex> index = openSheetIndex(s, app.system, error);
  if (!index) {
    showMessage(app, {"The sheets cannot be shown:", error.substr(0, kPanelTextWidth)}, Beep::yes);
    return;
  }
  std::string told;
  {
    // Never while another program crunches into the file or prints from it.
    const auto lock = lockCrunchedFile(app, s.run.tempFilePath);
    // lockCrunchedFile has already told the user when it returns nothing. The lock ends with this
    // block, so the file is not held while the viewer is up and the print action can take a lock
    // of its own.
    if (!lock) return;
    if (!printIntoSheets(app, *index, told)) {
      showMessage(app, {"The sheets cannot be shown:", screenText(told).substr(0, kPanelTextWidth)},
                  Beep::yes);
      return;
    }
  }
  const std::string document = s.run.inputFileName.empty() ? s.run.tempFilePath : s.run.inputFileName;
  SheetViewerSetup setup = sheetViewerSetup(s, document, app.printer.name());
  // The action holds app by reference, which is enough because it is handed to the runSheetViewer
  // call below, and app outlives that.
  setup.print = [&app] {
    // The Printer menu's print job, with its own screens and questions.
    const auto lock = lockCrunchedFile(app, app.settings.run.tempFilePath);
    if (!lock) return std::string("Not printed: another Tersefile is printing from the crunched file");
    const bool printed = printCrunchedFile(app);
    normalColors(app);
    return printed ? "Printed on " + screenText(app.printer.name()) : std::string("Not printed");
  };
  runSheetViewer(app.console, *index, setup);
}

int showSheetsOnTerminal(SheetSource& sheets, const SheetViewerSetup& setup, std::string& error) {
  auto terminal = platform::TerminfoTerminal::open(false, error);
  if (!terminal) return 1;
  // The console is made inside the try, so it is gone before the terminal it draws on, also when
  // an exception leaves the block.
  try {
    platform::RealClock clock;
    Console console(*terminal, clock);
    runSheetViewer(console, sheets, setup);
    // Flushing inside the try means a terminal lost at the very last output still gives 129.
    console.flush();
  } catch (const platform::TerminalGone&) {
    // 128 plus 1, the number of SIGHUP, is how a shell reports that death.
    return 129;  // as a hangup would have ended it
  }
  return 0;
}

}  // namespace tf
