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
//
// The progress line changes with every line read, far faster than a terminal
// shows frames, so it is drawn by the console's painter just before the
// screen is shown and before anything else is drawn: the screen looks exactly
// as if it were drawn every time, at a fraction of the cost.
class ScreenObserver : public CrunchObserver {
 public:
  explicit ScreenObserver(App& app) : app_(app) {
    app_.console.setDeferredPainter([this] { paintProgress(); });
  }
  ~ScreenObserver() override { app_.console.setDeferredPainter({}); }
  ScreenObserver(const ScreenObserver&) = delete;
  ScreenObserver& operator=(const ScreenObserver&) = delete;

  void blockStarted() override {
    paintProgress();
    showMessagePanel(app_);
  }
  void readAttempt(int64_t linesRead) override {
    linesRead_ = linesRead;
    pending_ = true;
    app_.console.tick();
  }
  void beforeBlockWritten() override {
    paintProgress();
    sendPrinterSetup(app_);
  }

  // Draws the progress line of the last read attempt, if not drawn yet.
  void paintProgress() {
    if (!pending_) return;
    pending_ = false;
    Console& con = app_.console;
    con.locate(16, 12);
    con.printText("Crunching line");
    con.printText(numberForm(linesRead_));
    con.printText(" of document.");
    con.setColor(app_.settings.colors.foreColor, app_.settings.colors.backColor);
  }

 private:
  App& app_;
  int64_t linesRead_ = 0;
  bool pending_ = false;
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
    try {
      runCrunch(s, input, output, observer,
                documentLineConverter(app.system.environment("TFENCODING")));
      output.close();
    } catch (const CrunchFileError&) {
      observer.paintProgress();
      throw;
    }
    observer.paintProgress();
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
