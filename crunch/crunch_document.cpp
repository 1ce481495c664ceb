#include "crunch/crunch_document.h"

#include "crunch/crunch_report.h"
#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/document_encoding.h"
#include "crunch/engine/line_reader.h"
#include "crunch/engine/page_assembly.h"
#include "print/print_job.h"
#include "shell/settings/number_form.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

// What the screen shows while crunching: a fresh panel for every block, the
// progress line for every read attempt, and the printer set-up strings before
// every block, so a printer that is not ready says so while crunching.
class ScreenObserver : public CrunchObserver {
 public:
  explicit ScreenObserver(App& app) : app_(app) {}
  void blockStarted() override { showMessagePanel(app_); }
  void readAttempt(int64_t linesRead) override {
    Console& con = app_.console;
    con.locate(16, 12);
    con.printText("Crunching line");
    con.printText(numberForm(linesRead));
    con.printText(" of document.");
    con.setColor(app_.settings.colors.foreColor, app_.settings.colors.backColor);
  }
  void beforeBlockWritten() override { sendPrinterSetup(app_); }

 private:
  App& app_;
};

void showFileError(App& app) {
  Console& con = app.console;
  showMessagePanel(app);
  con.locate(16, 12);
  con.beep();
  con.printLine("FILE SPECIFICATION ERROR....TRY AGAIN....");
  con.locate(17, 12);
  waitOk(app);
}

}  // namespace

bool crunchDocument(App& app) {
  Settings& s = app.settings;
  s.crunchStats.leftPageNumber = 0;
  s.crunchStats.rightPageNumber = 0;
  if (s.inputFileName.empty()) return false;
  try {
    // The document is opened first, so a name that cannot be read leaves the
    // crunched file of an earlier crunch untouched.
    LineReader input(s.inputFileName);
    CrunchWriter output(s.tempFilePath);
    ScreenObserver observer(app);
    runCrunch(s, input, output, observer,
              documentLineConverter(app.system.environment("TFENCODING")));
    output.close();
  } catch (const CrunchFileError&) {
    // In automatic mode the caller reports the failure.
    if (!s.autoMode) showFileError(app);
    return false;
  }
  showMessagePanel(app);
  app.console.locate(16, 12);
  app.console.printText("Crunching completed.....");
  if (!s.autoMode) showCrunchReport(app);
  return true;
}

}  // namespace tf
