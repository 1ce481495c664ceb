#include "print/print_job.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "core/line_reader.h"
#include "core/number_form.h"
#include "print/printer_wait.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

constexpr std::string_view kFormFeed = "\x0c";

// How often a print job looks for F10 and hands what it has gathered to
// the printer.
constexpr double kCheckInterval = 0.01;
constexpr int kMostLinesPerClockRead = 64;

void setPrinterWidth(App& app) {
  const PrinterType& type = app.settings.run.printerType;
  app.printer.setPrinterWidth(160);
  if (type.laser()) app.printer.setPrinterWidth(200);
  if (type.narrow()) app.printer.setPrinterWidth(138);
}

// Sends the line width and the four control strings, each at once, so that a
// string that fails shows the printer message; the next one is tried.
// Stops early, with false, once stop() says so (F10 during a print job).
bool sendSetupStrings(App& app, const std::function<bool()>& stop) {
  setPrinterWidth(app);
  const PrinterCodes& c = app.settings.run.printerCodes;
  for (const std::string* code : {&c.eliteCode, &c.condensedCode, &c.superscriptCode, &c.spacingCode}) {
    try {
      app.printer.printerWrite(*code, false);
    } catch (const platform::PrinterFailure&) {
      printerErrorTrap(app);
    }
    if (stop()) return false;
  }
  return true;
}

// The crunched file, line by line, in large blocks; a line ends in LF or CR
// LF, and a last line without one is still a line.  A line longer than any
// crunched line could be (a file that is not one) is printed in pieces, so
// memory stays bounded.
class CrunchedFile {
 public:
  bool open(const std::string& path) {
    try {
      reader_.emplace(path);
      reader_->limitLines(LineReader::kTextFileLimit, LongLines::pieces);
      return true;
    } catch (const FileError&) {
      return false;
    }
  }
  void close() { reader_.reset(); }
  // True at the end of the file, and after a read error (see failed).
  bool atEnd() {
    if (failed_) return true;
    try {
      return reader_->atEnd();
    } catch (const FileError&) {
      failed_ = true;
      return true;
    }
  }
  bool failed() const { return failed_; }
  // The bytes read and not yet handed out, and the handing out of a line
  // found in them (see LineReader::buffered).
  std::string_view buffered() const { return failed_ ? std::string_view() : reader_->buffered(); }
  void skipTo(const char* next) { reader_->skipTo(next); }
  // The next line without its line end, valid until the next read; false on
  // a read error.
  bool readLine(std::string_view& line) {
    try {
      line = reader_->nextLine();
      return true;
    } catch (const FileError&) {
      failed_ = true;
      return false;
    }
  }

 private:
  std::optional<LineReader> reader_;
  bool failed_ = false;
};

// The line number of "Printing Line", at row 16, column 25.  It changes with
// every line sent, far faster than a terminal shows frames, so it is drawn by
// the console's painter just before the screen is shown, and before anything
// else draws (paint): the screen looks exactly as if it were drawn for every
// line.  The last number is drawn when the painter goes.
class LineNumberPainter {
 public:
  explicit LineNumberPainter(Console& console) : console_(console) {
    console_.setDeferredPainter([this] { paint(); });
  }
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
    console_.locate(16, 25);
    console_.printText(numberForm(lineNumber_));
  }

 private:
  Console& console_;
  int64_t lineNumber_ = 0;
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

void printerErrorTrap(App& app) {
  showMessage(app, {"TURN YOUR PRINTER ON OR CORRECT OTHER PRINTER PROBLEM!"}, Beep::yes);
}

void sendPrinterSetup(App& app) {
  sendSetupStrings(app, [] { return false; });
}

CrunchPrinterSetup printerSetupForCrunch() {
  struct State {
    std::string gathered;
    bool told = false;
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
    // Once the printer message has been answered in this crunch, a printer
    // that is still not ready is not waited for again.
    ScreenPrinterWait wait(app, false, st.told ? 0 : platform::kPrinterTimeout);
    try {
      platform::PrinterDevice::Batch batch(app.printer);
      app.printer.printerWrite(st.gathered, false);
      app.printer.flush();
    } catch (const platform::PrinterFailure&) {
      if (!st.told) printerErrorTrap(app);
      st.told = true;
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
  return steps;
}

void showPrinterReason(App& app, const std::string& reason) {
  if (reason.empty()) return;
  Console& con = app.console;
  con.locate(25, 1);
  con.setColor(15, app.settings.saved.colors.foreColor);
  std::string text = reason.substr(0, 79);
  if (app.unattended) app.unattended->printerReason(text);
  text.resize(79, ' ');
  con.printText(text);
  normalColors(app);
}

bool printCrunchedFile(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  // The sheet size is fixed when the job starts; a sheet of at least one line
  // keeps a nonsense value from looping for ever.
  const int64_t sheetLines = std::max<int64_t>(1, 2 * int64_t{s.run.linesPerPage} + 8);
  const bool laser = s.run.printerType.laser();
  int64_t lineNumber = 0;

  AbortWatch watch(con);
  ScreenPrinterWait printerWait(app, true);
  auto aborted = [&] { return con.takeAbortKey(); };
  CrunchedFile file;

  LineNumberPainter lineNumberShown(con);

  // F10: the paper is ejected and the job ends.  Whatever the printer does
  // now is waited for only briefly, and has nothing more to say.
  auto abortJob = [&](bool printerStuck) {
    lineNumberShown.paint();
    file.close();
    printerWait.setLimit(0.5);
    // A printer that took nothing (the abort came while waiting for it)
    // takes no form feed either; it has been let go.
    if (printerStuck) app.printer.discardPending();
    try {
      if (!printerStuck) {
        app.printer.printerWrite(kFormFeed, true);
        app.printer.flush();
      }
    } catch (const platform::PrinterFailure&) {
    } catch (const PrintAborted&) {
    }
    try {
      app.printer.endJob();
    } catch (const platform::PrinterFailure&) {
    } catch (const PrintAborted&) {
    }
    return false;
  };
  auto fileError = [&](const std::string& reason) {
    lineNumberShown.paint();
    app.printer.discardPending();
    writeMessage(
        app,
        {"FILE ERROR...", "Make sure you have crunched a file before printing", "Check your printer too."},
        Beep::yes);
    showPrinterReason(app, reason);
    waitOk(app);
    if (aborted()) return abortJob(true);
    // A command that failed is not left running.
    printerWait.setLimit(0.5);
    try {
      app.printer.endJob();
    } catch (const platform::PrinterFailure&) {
    } catch (const PrintAborted&) {
    }
    return false;
  };

  try {
    if (aborted()) return abortJob(false);
    if (!sendSetupStrings(app, aborted)) return abortJob(false);
  } catch (const PrintAborted&) {
    return abortJob(true);
  }
  if (!file.open(s.run.tempFilePath)) return fileError("");
  if (aborted()) return abortJob(false);

  if (!s.run.autoMode) {
    showMessage(app, {"Ready to begin printing...", "Check your printer..."});
    if (aborted()) return abortJob(false);
  }

  showMessagePanel(app);
  con.locate(16, 12);
  con.printText("Printing Line");
  con.locate(17, 12);
  con.printText("Press [F10] to abort...");
  if (aborted()) return abortJob(false);

  try {
    platform::PrinterDevice::Batch batch(app.printer);
    // Every kCheckInterval the gathered lines go to the printer and F10 is
    // looked for; the first time at once.  While lines go out fast, the clock
    // is read only every few lines, up to kMostLinesPerClockRead: each read
    // that finds the time not yet come doubles the stride, and a check that
    // is due sets it back to one, so a printer that takes its time is looked
    // at after every line.
    double nextCheck = con.now();
    int stride = 1;
    int untilClockRead = 1;
    auto due = [&] {
      if (--untilClockRead > 0) return false;
      const double now = con.now();
      if (now < nextCheck) {
        stride = std::min(2 * stride, kMostLinesPerClockRead);
        untilClockRead = stride;
        return false;
      }
      stride = 1;
      untilClockRead = 1;
      nextCheck = now + kCheckInterval;
      app.printer.flush();
      return aborted();
    };
    if (laser) app.printer.printerWrite("\x1b&a0R", false);
    // A line that ends in CR LF and fits the printer is sent as the file
    // has it, which is what printerWrite makes of it: such lines are taken
    // straight from the read buffer and gathered into one write, made
    // before anything that could tell the difference (the printer sending
    // its batch, a clock read, the next read of the file).  A line the
    // printer would cut, or the reader hand out in pieces, is not gathered.
    const size_t longest = app.printer.printerWidth() > 0 ? static_cast<size_t>(app.printer.printerWidth())
                                                          : LineReader::kTextFileLimit;
    const char* gathered = nullptr;
    size_t gatheredBytes = 0;
    auto writeGathered = [&] {
      if (gatheredBytes == 0) return;
      const std::string_view lines(gathered, gatheredBytes);
      gatheredBytes = 0;
      app.printer.printerWrite(lines, false);
    };
    // The next line when it can be gathered; false, with nothing done, when
    // it must be read and written the usual way.
    auto gatherLine = [&] {
      const std::string_view buffered = file.buffered();
      if (buffered.empty()) return false;
      const void* found = std::memchr(buffered.data(), '\n', std::min(buffered.size(), longest + 2));
      if (found == nullptr) return false;
      const char* lf = static_cast<const char*>(found);
      if (lf == buffered.data() || lf[-1] != '\r') return false;
      if (gatheredBytes == 0) gathered = buffered.data();
      gatheredBytes += static_cast<size_t>(lf + 1 - buffered.data());
      file.skipTo(lf + 1);
      if (app.printer.sendsAfter(gatheredBytes)) writeGathered();
      return true;
    };
    int64_t sheetCount = 0;
    bool ended = false;
    while (!ended && !file.atEnd()) {
      while (sheetCount < sheetLines) {
        lineNumberShown.show(lineNumber);
        if (!gatherLine()) {
          writeGathered();
          if (file.atEnd()) {
            ended = true;
            break;
          }
          std::string_view line;
          if (!file.readLine(line)) return fileError("");
          app.printer.printerWrite(line, true);
        }
        ++lineNumber;
        ++sheetCount;
        // due() reads the clock, and may send, only when its count runs
        // out.
        if (untilClockRead == 1) writeGathered();
        if (due()) return abortJob(false);
      }
      writeGathered();
      if (ended) break;
      if (!file.atEnd()) {
        app.printer.printerWrite(kFormFeed, true);
        if (due()) return abortJob(false);
      }
      sheetCount = 0;
    }
    if (file.failed()) return fileError("");
    if (laser) app.printer.printerWrite(kFormFeed, true);
    app.printer.flush();
    // A command printing the job says at its end how the job went.
    app.printer.endJob();
  } catch (const platform::PrinterFailure& failure) {
    return fileError(failure.what());
  } catch (const PrintAborted&) {
    return abortJob(true);
  }
  return true;
}

}  // namespace tf
