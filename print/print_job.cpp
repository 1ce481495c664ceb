#include "print/print_job.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/number_form.h"
#include "core/unicode_text.h"
#include "platform/cp437.h"
#include "print/bitmap_fonts.h"
#include "print/laser_fonts.h"
#include "print/line_batch.h"
#include "print/printer_text.h"
#include "print/printer_types.h"
#include "print/printer_wait.h"
#include "print/program_end.h"
#include "print/stand_ins.h"
#include "ui/dialogs.h"
#include "ui/screen_text.h"

namespace tf {
namespace {

constexpr std::string_view kFormFeed = "\x0c";

// How often a print job looks for F10 and hands what it has gathered to
// the printer.
constexpr double kCheckInterval = 0.01;

void setPrinterWidth(App& app) {
  const PrinterType& type = app.settings.run.printerType;
  app.printer.setPrinterWidth(160);
  if (type.laser()) app.printer.setPrinterWidth(200);
  if (type.narrow()) app.printer.setPrinterWidth(138);
}

// Sends the line width and the four control strings, then the paper's code
// (none on Letter), each at once, so that a string that fails shows the
// printer message; the next one is tried.  Stops early, with false, once F10
// is pressed.
bool sendSetupStrings(App& app) {
  setPrinterWidth(app);
  const PrinterCodes& c = app.settings.run.printerCodes;
  std::vector<const std::string*> codes = {&c.eliteCode, &c.condensedCode, &c.superscriptCode,
                                           &c.spacingCode};
  const std::string paper = paperCode(app.settings.run);
  if (!paper.empty()) codes.push_back(&paper);
  for (const std::string* code : codes) {
    try {
      app.printer.printerWrite(*code, false);
    } catch (const platform::PrinterFailure& failure) {
      printerErrorTrap(app, failure.what());
    }
    if (app.console.takeAbortKey()) return false;
  }
  return true;
}

// The line number of "Printing line", at row 16 after the words, against the
// crunched file's lines when they are known and the row has room for both
// ("Printing line 3,870 of 12,400").  It changes with every line sent, far
// faster than a terminal shows frames, so it is drawn by the console's
// painter just before the screen is shown, and before anything else draws
// (paint): the screen looks exactly as if it were drawn for every line.  The
// last number is drawn when the painter goes.
class LineNumberPainter {
 public:
  explicit LineNumberPainter(Console& console) : console_(console) {
    console_.setDeferredPainter([this] { paint(); });
  }
  // The lines the job will send; 0 when not known.
  void setTotal(int64_t lines) { total_ = lines; }
  ~LineNumberPainter() {
    paint();
    console_.setDeferredPainter({});
  }
  LineNumberPainter(const LineNumberPainter&) = delete;
  LineNumberPainter& operator=(const LineNumberPainter&) = delete;

  void show(int64_t lineNumber) {
    lineNumber_ = lineNumber;
    pending_ = true;
    console_.tick();
  }
  // Draws the last number shown, if not drawn yet.
  void paint() {
    if (!pending_) return;
    pending_ = false;
    std::string text = "Printing line " + groupedNumber(lineNumber_);
    // A total the file has outgrown (it was not a crunched file's) is left out.
    if (total_ > 0 && lineNumber_ <= total_) {
      const std::string whole = text + " of " + groupedNumber(total_);
      if (whole.size() <= kPanelTextWidth) text = whole;
    }
    text.resize(std::min(kPanelTextWidth, std::max(text.size(), shown_)), ' ');
    shown_ = text.size();
    console_.locate(16, kPanelTextColumn);
    console_.printText(text);
  }

 private:
  Console& console_;
  int64_t lineNumber_ = 0;
  int64_t total_ = 0;
  size_t shown_ = 0;  // the length of the text drawn last
  bool pending_ = false;
};

// Turns the abort watch on for the life of a print job and off on every way
// out.
class AbortWatch {
 public:
  explicit AbortWatch(Console& console) : console_(console) { console_.watchAbortKey(true); }
  ~AbortWatch() { console_.watchAbortKey(false); }

 private:
  Console& console_;
};

}  // namespace

void printerErrorTrap(App& app, const std::string& reason) {
  RunState& run = app.settings.run;
  if (run.autoMode && !reason.empty() && reason == run.printerFailureTold) return;
  run.printerFailureTold = reason;
  writeMessage(app, {"TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!"}, Beep::yes);
  showPrinterReason(app, reason);
  waitOk(app);
}

CrunchPrinterSetup printerSetupForCrunch() {
  struct State {
    std::string gathered;
    bool told = false;
    bool stopped = false;
    bool sentOnce = false;
    double nextSend = 0;
  };
  auto state = std::make_shared<State>();
  auto send = [state](App& app) {
    State& st = *state;
    st.sentOnce = true;
    st.nextSend = app.console.now() + kCheckInterval;
    // The crunch's screen is drawn when shown; it must be there before a
    // wait or a message shows over it.
    app.console.flush();
    // F10 ends the wait as it ends a print job's: the abort watch is on
    // while the printer may keep it waiting.  Once the printer message has
    // been answered in this crunch, or F10 has stopped the wait, a printer
    // that is still not ready is not waited for again.
    struct Watch {
      explicit Watch(Console& c) : console(c) { console.watchAbortKey(true); }
      ~Watch() { console.watchAbortKey(false); }
      Console& console;
    } watch(app.console);
    ScreenPrinterWait wait(app, true, st.told ? 0 : platform::printerTimeout());
    try {
      platform::PrinterDevice::Batch batch(app.printer);
      app.printer.printerWrite(st.gathered, false);
      app.printer.flush();
    } catch (const platform::PrinterFailure& failure) {
      if (!st.told) printerErrorTrap(app, failure.what());
      st.told = true;
    } catch (const PrintAborted&) {
      // The wait's line went with it; the crunch goes on, and says nothing.
      st.told = true;
      st.stopped = true;
    }
    st.gathered.clear();
  };
  CrunchPrinterSetup steps;
  steps.beforeEachBlock = [state, send](App& app) {
    setPrinterWidth(app);
    const PrinterCodes& c = app.settings.run.printerCodes;
    for (const std::string* code : {&c.eliteCode, &c.condensedCode, &c.superscriptCode, &c.spacingCode})
      state->gathered += *code;
    // The first block opens the printer, so one that is not ready says so
    // at once; after that, strings for thousands of blocks a second need not
    // go out one block at a time.
    if (!state->sentOnce || app.console.now() >= state->nextSend) send(app);
  };
  steps.afterLastBlock = [state, send](App& app) {
    if (!state->gathered.empty()) send(app);
  };
  steps.waitStopped = [state] { return state->stopped; };
  return steps;
}

void showPrinterReason(App& app, const std::string& reason) {
  if (reason.empty()) return;
  Console& con = app.console;
  con.locate(25, 1);
  con.setColor(15, app.settings.saved.colors.foreColor);
  // The row holds what fits; a line on standard error holds it all.
  if (app.unattended) app.unattended->printerReason(reason);
  std::string text = reason.substr(0, 79);
  text.resize(79, ' ');
  con.printText(text);
  normalColors(app);
}

namespace {

// What a print job holds from its start to its end.  They are let go of in
// the opposite order: the last line number is drawn first, and the abort
// watch ends last.
struct PrintJob {
  explicit PrintJob(App& a) : app(a), watch(a.console), printerWait(a, true), lineNumberShown(a.console) {}
  bool aborted() { return app.console.takeAbortKey(); }

  App& app;
  AbortWatch watch;
  ScreenPrinterWait printerWait;
  CrunchedFile file;
  LineNumberPainter lineNumberShown;
};

// A step at the end of a job that has nothing more to say: a printer that
// fails in it, or an F10 while it waits, changes nothing.
template <class Step>
void quietly(Step&& step) {
  try {
    step();
  } catch (const platform::PrinterFailure&) {
  } catch (const PrintAborted&) {
  }
}

void endJobQuietly(App& app) {
  quietly([&app] { app.printer.endJob(); });
}

// F10: the paper is ejected and the job ends.  Whatever the printer does
// now is waited for only briefly, and has nothing more to say.  A printer
// that took nothing (the abort came while waiting for it) takes no form feed
// either; it has been let go.
bool abortJob(PrintJob& job, bool printerStuck) {
  App& app = job.app;
  job.lineNumberShown.paint();
  job.file.close();
  job.printerWait.setLimit(0.5);
  if (printerStuck) {
    app.printer.discardPending();
  } else {
    quietly([&app] {
      app.printer.printerWrite(kFormFeed, true);
      app.printer.flush();
    });
  }
  endJobQuietly(app);
  return false;
}

// The file error, with the printer's reason when it has one; then the job
// ends, a command that failed with it.
bool fileError(PrintJob& job, const std::string& reason) {
  App& app = job.app;
  job.lineNumberShown.paint();
  app.printer.discardPending();
  writeMessage(
      app, {"FILE ERROR...", "Make sure you have crunched a file before printing", "Check your printer too."},
      Beep::yes);
  showPrinterReason(app, reason);
  waitOk(app);
  if (job.aborted()) return abortJob(job, true);
  job.printerWait.setLimit(0.5);
  endJobQuietly(app);
  return false;
}

// A check that is due sends what the printer has been given and looks for
// F10.
bool abortDue(PrintJob& job, CheckStride& checks) {
  if (!checks.due([&job] { return job.app.console.now(); })) return false;
  job.app.printer.flush();
  return job.aborted();
}

enum class Sheets { printed, aborted, unreadable };

// The crunched file, sheetLines lines to a sheet and a form feed between
// sheets, with the number of the line being sent on the screen.
Sheets sendSheets(PrintJob& job, int64_t sheetLines, PrinterText* text) {
  CheckStride checks(job.app.console.now(), kCheckInterval);
  LineGatherer lines(job.file, job.app.printer, text);
  int64_t lineNumber = 0;
  int64_t& sheets = job.app.settings.run.printedSheets;
  while (!job.file.atEnd()) {
    for (int64_t onSheet = 0; onSheet < sheetLines; ++onSheet) {
      job.lineNumberShown.show(lineNumber);
      if (lines.sendNext() == LineGatherer::Sent::nothing)
        return job.file.failed() ? Sheets::unreadable : Sheets::printed;
      if (onSheet == 0) {
        ++sheets;
        if (job.app.progress) job.app.progress->sheetPrinting(sheets);
      }
      ++lineNumber;
      // A check reads the clock, and may send, only when the stride's count
      // runs out: what is gathered goes to the printer first.
      if (checks.readsClockNext()) lines.writeGathered();
      if (abortDue(job, checks)) return Sheets::aborted;
    }
    lines.writeGathered();
    if (job.file.atEnd()) break;
    job.app.printer.printerWrite(kFormFeed, true);
    if (abortDue(job, checks)) return Sheets::aborted;
  }
  return job.file.failed() ? Sheets::unreadable : Sheets::printed;
}

// How a job's lines become the printer's bytes: a crunched file in code page
// 437 goes as it is; one in UTF-8 goes through a text, which on the laser
// printer with its soft font draws on fonts the job makes for the
// characters the code page lacks.
struct JobText {
  std::optional<BitmapFonts> glyphs;
  std::optional<LaserFonts> fonts;
  std::optional<PrinterText> text;
  std::string download;  // the fonts, sent before the first line
  // The crunched file's lines, when the laser printer's scan counted them.
  std::optional<int64_t> lines;
};

// Makes the job's text; for the laser printer the crunched file is read
// once first for the characters its fonts must hold.  False when F10 was
// pressed meanwhile.
bool makeJobText(PrintJob& job, JobText& out) {
  App& app = job.app;
  RunState& run = app.settings.run;
  if (documentEncoding(app.system.environment("TFENCODING")) == DocumentEncoding::cp437) return true;
  if (run.printerType.laser() && laserFontAvailable(app.settings)) {
    run.printStandIns.fromFonts = true;
    std::vector<char32_t> characters;
    bool aborted = false;
    int64_t lines = 0;
    // A file that cannot be read fails the job where its lines are read.
    if (charactersForFonts(
            run.tempFilePath, characters, [&] { return aborted = job.aborted(); }, &lines))
      out.lines = lines;
    if (aborted) return false;
    out.glyphs.emplace(laserGlyphFonts(bitmapFontDirectory(app.system.environment("TFFONTDIR"))));
    out.fonts.emplace(characters, *out.glyphs);
    out.download = out.fonts->takeDownload();
  }
  out.text.emplace(app.printer.printerWidth(), run.printStandIns, out.fonts ? &*out.fonts : nullptr,
                   out.glyphs ? &*out.glyphs : nullptr);
  return true;
}

// The completion row: where the paper comes out, in place of the F10 line,
// which no longer holds once the job has ended.
void showPrintedOn(App& app) {
  std::string name = app.printer.name();
  if (name.empty() || app.unattended) return;
  platform::utf8LineToCp437(name);
  const std::string lead = "Printed on ";
  std::string row = lead + shortenedFromLeft(withoutControlBytes(name), kPanelTextWidth - lead.size());
  row.resize(kPanelTextWidth, ' ');
  panelLine(app, 17, row);
  app.console.flush();
}

// The stand-ins of a job that printed some, told in the message panel.
void showStandIns(App& app) {
  const std::vector<std::string> lines = standInPanelLines(app.settings.run.printStandIns);
  if (lines.empty()) return;
  showMessagePanel(app);
  for (size_t i = 0; i < lines.size() && i < 3; ++i)
    panelLine(app, kPanelFirstRow + static_cast<int>(i), lines[i]);
  waitOk(app);
}

}  // namespace

bool printCrunchedFile(App& app) {
  RunState& run = app.settings.run;
  run.printStandIns = PrintStandIns{};
  run.printedSheets = 0;
  // The sheet size is fixed when the job starts; a sheet of at least one line
  // keeps a nonsense value from looping for ever.
  const int64_t sheetLines = std::max<int64_t>(1, 2 * int64_t{run.linesPerPage} + 8);
  const bool laser = run.printerType.laser();
  PrintJob job(app);

  try {
    if (job.aborted()) return abortJob(job, false);
    if (!sendSetupStrings(app)) return abortJob(job, false);
  } catch (const PrintAborted&) {
    return abortJob(job, true);
  }
  if (!job.file.open(run.tempFilePath)) return fileError(job, "");
  if (job.aborted()) return abortJob(job, false);

  if (!run.autoMode) {
    showMessage(app, {"Ready to begin printing...", "Check your printer..."});
    if (job.aborted()) return abortJob(job, false);
  }
  showMessagePanel(app);
  panelLine(app, 16, "Printing line");
  panelLine(app, 17, "Press [F10] to abort...");
  if (job.aborted()) return abortJob(job, false);
  JobText text;
  if (!makeJobText(job, text)) return abortJob(job, false);
  // The lines to print, for the screen: the laser printer's scan for its
  // fonts counted them; otherwise they are counted now, one fast pass over
  // a file the crunch has just written (a crunched file of an earlier run
  // has no crunch of this one to tell them).  Nobody reads an unattended
  // screen, so a run without one does without.
  if (!text.lines && !app.unattended) {
    bool aborted = false;
    text.lines = countCrunchedLines(run.tempFilePath, [&] { return aborted = job.aborted(); });
    if (aborted) return abortJob(job, false);
  }
  if (text.lines) job.lineNumberShown.setTotal(*text.lines);

  try {
    platform::PrinterDevice::Batch batch(app.printer);
    if (!text.download.empty()) {
      app.printer.printerWrite(text.download, false);
      text.download = std::string();
    }
    if (laser) app.printer.printerWrite("\x1b&a0R", false);
    switch (sendSheets(job, sheetLines, text.text ? &*text.text : nullptr)) {
      case Sheets::aborted: return abortJob(job, false);
      case Sheets::unreadable: return fileError(job, "");
      case Sheets::printed: break;
    }
    if (laser) app.printer.printerWrite(kFormFeed, true);
    app.printer.flush();
    // On a print server's queue the job is all the printer gets: the reset
    // the program's end sends without a question goes at the job's end,
    // never as a job of its own.
    if (laser && app.printer.spooled() && resetsWithoutQuestion(app))
      app.printer.printerWrite(kLaserReset, true);
    // A command printing the job says at its end how the job went.
    app.printer.endJob();
  } catch (const platform::PrinterFailure& failure) {
    return fileError(job, failure.what());
  } catch (const PrintAborted&) {
    return abortJob(job, true);
  }
  job.lineNumberShown.paint();
  showPrintedOn(app);
  if (!run.autoMode) {
    job.lineNumberShown.paint();
    showStandIns(app);
  }
  return true;
}

}  // namespace tf
