#include "crunch/crunch_document.h"

#include "core/line_reader.h"
#include "core/number_form.h"
#include "core/unicode_text.h"
#include "crunch/crunch_report.h"
#include "crunch/engine/crunch_pass.h"
#include "crunch/engine/crunch_writer.h"
#include "crunch/layout_settings.h"
#include "platform/output_files.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

// What the screen shows while crunching: a fresh panel for every block, the
// progress line for every read attempt, and the caller's step before every
// block.
//
// The panel and the progress line change far faster than a terminal shows
// frames, so they are drawn by the console's painter just before the screen
// is shown and before anything else is drawn: the screen looks exactly as if
// they were drawn every time, at a fraction of the cost.  Every progress text
// stands in the same place and is never shorter than the one before, so the
// block's panel and its last progress text are all there is to draw.
class ScreenObserver : public CrunchObserver {
 public:
  ScreenObserver(App& app, const BlockStep& steps, const LineReader& input)
      : app_(app), steps_(steps), input_(input) {
    app_.console.setDeferredPainter([this] { paint(); });
  }
  ~ScreenObserver() override { app_.console.setDeferredPainter({}); }
  ScreenObserver(const ScreenObserver&) = delete;
  ScreenObserver& operator=(const ScreenObserver&) = delete;

  void blockStarted() override { panelPending_ = true; }
  void readAttempt(int64_t linesRead) override {
    linesRead_ = linesRead;
    progressPending_ = true;
    // The console reads its clock only every few ticks, so a tick for
    // every few lines lets a frame be shown soon enough.
    if ((linesRead & (kLinesPerTick - 1)) == 0) {
      app_.console.tick();
      if (app_.progress) app_.progress->documentRead(input_.bytesRead());
    }
  }
  void beforeBlockWritten() override {
    if (app_.progress) {
      app_.progress->blockCrunched();
      app_.progress->documentRead(input_.bytesRead());
    }
    if (steps_.beforeEachBlock) steps_.beforeEachBlock(app_);
  }
  void crunchEnded() {
    if (steps_.afterLastBlock) steps_.afterLastBlock(app_);
  }

  // Draws the panel and the progress line of the last read attempt, where
  // not drawn yet.
  void paint() {
    if (panelPending_) {
      panelPending_ = false;
      showMessagePanel(app_);
    }
    if (!progressPending_) return;
    progressPending_ = false;
    panelLine(app_, kPanelFirstRow, "Crunching line" + numberForm(linesRead_) + " of document.");
    app_.console.setColor(app_.settings.saved.colors.foreColor, app_.settings.saved.colors.backColor);
  }

 private:
  static constexpr int64_t kLinesPerTick = 16;

  App& app_;
  const BlockStep& steps_;
  const LineReader& input_;
  int64_t linesRead_ = 0;
  bool panelPending_ = false;
  bool progressPending_ = false;
};

// Runs the crunch on the layout of the settings, for a document in the
// given character set, and writes back what they keep of it, also when a
// file error stops it part way.
void crunchWithSettings(Settings& settings, LineReader& input, CrunchWriter& output, CrunchObserver& observer,
                        DocumentEncoding encoding) {
  CrunchLayout layout = crunchLayoutFrom(settings);
  layout.encoding = encoding;
  CrunchResult result;
  try {
    runCrunch(layout, result, input, output, observer);
  } catch (...) {
    rememberCrunch(settings, result);
    throw;
  }
  rememberCrunch(settings, result);
}

void showFileError(App& app) { showMessage(app, {"FILE SPECIFICATION ERROR....TRY AGAIN...."}, Beep::yes); }

}  // namespace

bool crunchDocument(App& app, const BlockStep& steps, std::string* why) {
  Settings& s = app.settings;
  s.run.crunchStats.leftPageNumber = 0;
  s.run.crunchStats.rightPageNumber = 0;
  if (s.run.inputFileName.empty()) return false;
  try {
    // The document is opened first, so a name that cannot be read leaves the
    // crunched file of an earlier crunch untouched.
    LineReader input(s.run.inputFileName);
    CrunchWriter output(s.run.tempFilePath);
    // A crunch cut short, by a signal or a failure (a full disk), leaves no
    // part of a crunched file that could be printed afterwards.
    platform::RemovedOnSignal removedOnSignal(s.run.tempFilePath);
    ScreenObserver observer(app, steps, input);
    try {
      crunchWithSettings(s, input, output, observer, documentEncoding(app.system.environment("TFENCODING")));
      output.close();
    } catch (const FileError&) {
      observer.paint();
      observer.crunchEnded();
      platform::removePartialFile(s.run.tempFilePath);
      throw;
    }
    observer.paint();
    observer.crunchEnded();
  } catch (const FileError& e) {
    // In automatic mode the caller reports the failure.
    if (why) *why = e.what();
    if (!s.run.autoMode) showFileError(app);
    return false;
  }
  showMessagePanel(app);
  panelLine(app, kPanelFirstRow, "Crunching completed.....");
  if (!s.run.autoMode) showCrunchReport(app);
  return true;
}

}  // namespace tf
