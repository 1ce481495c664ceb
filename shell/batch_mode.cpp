#include "shell/batch_mode.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "core/number_form.h"
#include "crunch/engine/report_figures.h"
#include "files/names.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/output_files.h"
#include "platform/printer_device.h"
#include "platform/system.h"
#include "print/print_job.h"
#include "print/printer_selection.h"
#include "print/printer_types.h"
#include "print/program_end.h"
#include "print/stand_ins.h"
#include "shell/batch_files.h"
#include "shell/batch_options.h"
#include "shell/batch_progress.h"
#include "shell/batch_report.h"
#include "shell/one_line_messages.h"
#include "shell/printer_target.h"
#include "shell/sheet_view.h"
#include "shell/standard_output_printer.h"
#include "shell/startup.h"
#include "ui/app.h"
#include "ui/console.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

// The progress line of the run, when one may be on the terminal: it goes
// before any other line is written there.
BatchProgress* gProgress = nullptr;

// While the sheet viewer has the terminal, the lines for standard error,
// told once it is given back.
std::vector<std::string>* gHeld = nullptr;

// Names and reasons come from outside (a document's name, a path in a
// reason): their control characters never reach the terminal.
void tell(const std::string& document, const std::string& message) {
  const std::string line = "tersefile: " + (document.empty() ? "" : forStandardError(document) + ": ") +
                           forStandardError(message) + "\n";
  if (gHeld) {
    gHeld->push_back(line);
    return;
  }
  if (gProgress) gProgress->clear();
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void applyLayoutOptions(Settings& s, const BatchOptions& o) {
  if (o.columns) {
    // As the Layout menu does: other columns, and the wrap point is the
    // layout table's again, unless one is given.
    const std::string current = s.saved.columnsFlag.empty() ? kTwoColumns : s.saved.columnsFlag;
    if (*o.columns != current) s.saved.savedWrapPoint = 0;
    s.saved.columnsFlag = *o.columns;
  }
  if (o.wrapPoint) s.saved.savedWrapPoint = *o.wrapPoint;
  if (o.linesPerPage) s.saved.savedLinesPerPage = *o.linesPerPage;
  if (o.margin) s.saved.leftMarginFlag = kFlagOn;
  if (o.graphics) s.saved.graphicsFlag = *o.graphics;
}

// The width of the terminal on standard error, less the column a line may not
// end in; 80 when it cannot tell.
int lineWidth() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col - 1;
  return 79;
}

// A document's size in bytes, when it is a regular file.
std::optional<int64_t> documentSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

// Why a document cannot be read, or "" when it can be opened.
std::string unreadable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return directory ? std::strerror(EISDIR) : "";
}

// The usage line of the run, batch mode's or --view's.
const char* gUsage = "tersefile --batch [OPTIONS] [DOCUMENT...]";

int usageError(const std::string& error) {
  std::fprintf(stderr, "tersefile: %s\nUsage: %s  (tersefile --help)\n", forStandardError(error).c_str(),
               gUsage);
  return 2;
}

class Batch {
 public:
  explicit Batch(const BatchOptions& options) : options_(options) { gProgress = &progress_; }
  ~Batch() { gProgress = nullptr; }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  // Batch mode: every document crunched and printed in turn.
  int run();
  // --view: the one document crunched into its sheets, which the viewer
  // shows on the terminal; printed only when asked there.
  int view();

 private:
  // The printer device, start-up's settings, the printer type and the
  // crunched file: nothing when the run can go on, else its exit status.
  std::optional<int> prepare();
  // Crunches document and prints it on app's printer, as automatic mode
  // does; what the printer printed as stand-ins is told.
  AutomaticOutcome crunchAndPrintDocument(App& app, const std::string& document);
  // The crunched file printed again, as the print job of a document goes:
  // what the viewer's P does.  What the status row then says.
  std::string printForViewer();
  // The run's end: the laser printer's reset when anything printed, the
  // printer's file finished, the virtual printer's reports told.
  int finish(int status);

  const BatchOptions& options_;
  platform::VirtualClock terminalClock_;
  platform::HeadlessTerminal terminal_{terminalClock_, false};
  platform::RealClock clock_;
  Console console_{terminal_, clock_};
  BatchProgress progress_{clock_, ::isatty(STDERR_FILENO) == 1, options_.quiet,
                          [](std::string_view text) {
                            std::fwrite(text.data(), 1, text.size(), stderr);
                            std::fflush(stderr);
                          },
                          lineWidth()};
  platform::System system_;
  Settings settings_;
  std::vector<std::string> printerReports_;
  std::string target_;
  std::optional<PrinterFileCheckpoint> checkpoint_;
  std::optional<platform::PrinterDevice> printer_;
  std::optional<App> app_;
  TemporaryCrunchedFile temporary_;
  std::optional<platform::FileLock> crunchedLock_;
  std::string crunched_;
  bool anyPrinted_ = false, anyFailed_ = false;
  std::string document_;     // the document that messages name
  std::string lastMessage_;  // told already for this document
  OneLineMessages messages_{[this](const std::string& message) {
    if (message == lastMessage_) return;
    lastMessage_ = message;
    tell(document_, message);
  }};
};

// The laser printer's soft font opens every document's job, as the program
// sends it when the laser printer is loaded.
void sendFont(App& app) {
  if (app.settings.run.printerType.laser()) downloadLaserFont(app);
}

std::optional<int> Batch::prepare() {
  // The printer device: --output, else TFPRINTER, else CUPS's default
  // destination when it has one (asked now: tersefile.prn is written job by
  // job below); a virtual printer learns the printer type from the settings
  // when it is written to.
  target_ = options_.output ? *options_.output : system_.environment("TFPRINTER").value_or("");
  if (target_.empty()) target_ = defaultPrinterTarget();
  if (options_.asksCups() && !platform::cupsTargetOf(target_))
    return usageError("-n, --sides and --title are for a CUPS printer (-P QUEUE, --output cups:QUEUE), not " +
                      printerName(target_));
  CupsRunOptions cups;
  if (options_.copies) cups.job.copies = *options_.copies;
  if (options_.sides) cups.job.sides = *options_.sides;
  if (options_.title) cups.title = *options_.title;
  const std::string startDirectory = system_.workingDirectory();
  // An ordinary file is written job by job so that a failed job is left out
  // and another run on the same file is never cut or mixed into.
  checkpoint_.emplace(target_, options_.output.has_value(), startDirectory);
  if (target_ == "-")
    printer_.emplace(standardOutputPrinter([this] {
      // The reader has what it wanted (head -c 100): the run ends as a
      // broken pipe ends a pipeline's programs, with nothing to say.
      progress_.clear();
      endAsOnSignal(SIGPIPE);
    }));
  else if (std::optional<platform::PrinterDevice> file = checkpoint_->device())
    printer_.emplace(std::move(*file));
  else
    printer_.emplace(printerDeviceFor(
        target_, settings_, startDirectory,
        [this](const std::string& m) {
          if (printerReports_.size() < 20) printerReports_.push_back(m);
        },
        [this](const std::string& notice) { tell(document_, notice); }, cups));
  // A printer that has taken nothing for the wait's limit is not waited for
  // again by the documents after.
  printer_->giveUpForGood();
  app_.emplace(App{settings_, console_, system_, *printer_});
  App& app = *app_;
  app.unattended = &messages_;
  app.progress = &progress_;
  // Nothing in batch mode reads a key; should anything wait for one, it
  // fails at once instead of waiting for ever.  Nor does anything read its
  // screens back.
  terminal_.setIdleLimit(0);
  terminal_.setHistoryLimit(0);

  Settings& s = settings_;
  try {
    loadStartSettings(app, options_.paper);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  applyLayoutOptions(s, options_);
  if (options_.printer) {
    selectPrinterType(s.run.printerType, *options_.printer);
  } else if (!readDefaultPrinter(s) || s.run.printerType.printerSelection.empty()) {
    return usageError("no printer type: give --printer N (1-5), or choose a default printer in the menus (" +
                      s.saved.dataPath + "PRINTER.DAT)");
  }
  setBuiltInCodes(s);
  s.run.wrapPoint = 0;
  s.run.linesPerPage = 0;

  if (options_.crunched) {
    crunched_ = *options_.crunched;
    // A crunched file of the user's naming is held for the whole run, as
    // automatic mode holds tersefil.tmp.
    crunchedLock_.emplace(crunched_);
    if (crunchedLock_->state() == platform::FileLock::State::busy) {
      tell("", "another Tersefile is printing from " + crunched_);
      return 1;
    }
  } else {
    std::string error;
    if (!temporary_.make(error)) {
      tell("", "cannot make the crunched file: " + error);
      return 1;
    }
    crunched_ = temporary_.path();
  }

  // The job starts once its crunch is under way, so whether it will find
  // the laser's font, which keeps the crunch from turning graphics off, is
  // settled here.
  if (s.run.printerType.laser()) s.run.laserFontFound = laserFontAvailable(s);
  return std::nullopt;
}

AutomaticOutcome Batch::crunchAndPrintDocument(App& app, const std::string& document) {
  console_.clearScreen();
  document_ = document == "-" ? "standard input" : document;
  lastMessage_.clear();
  const std::string path = document == "-" ? "/dev/stdin" : document;
  progress_.startDocument(forStandardError(document_), documentSize(path));
  AutomaticOutcome outcome = AutomaticOutcome::notCrunched;
  if (const std::string why = unreadable(path); !why.empty())
    showAutomaticError(app, why);
  else
    outcome = crunchAndPrint(app, path, crunched_, sendFont);
  // What the printer could not print as it is: one line, and in the report.
  if (const std::string standIns = standInMessage(settings_.run.printStandIns); !standIns.empty())
    tell(document_, standIns);
  return outcome;
}

int Batch::run() {
  if (const std::optional<int> status = prepare()) return *status;
  Settings& s = settings_;
  // Every document starts from the settings of start-up, whatever the
  // crunch of the one before changed.
  const Settings started = s;
  for (const std::string& document : options_.documents) {
    s = started;
    checkpoint_->mark();
    const AutomaticOutcome outcome = crunchAndPrintDocument(*app_, document);
    if (outcome == AutomaticOutcome::printed)
      progress_.printed(s.run.printedSheets, reportFigures(s.run.crunchStats).pagesSaved,
                        forStandardError(printerName(target_)));
    else
      progress_.ended();
    if (outcome != AutomaticOutcome::notCrunched && options_.report) {
      std::fputs(
          (batchReport(document_, s.run.crunchStats) + batchStandInReport(s.run.printStandIns)).c_str(),
          stdout);
      std::fflush(stdout);
    }
    if (outcome == AutomaticOutcome::printed) {
      anyPrinted_ = true;
      checkpoint_->keep();
    } else {
      anyFailed_ = true;
      checkpoint_->rollBack();
    }
  }
  document_.clear();
  lastMessage_.clear();
  return finish(anyFailed_ ? 1 : 0);
}

int Batch::view() {
  if (const std::optional<int> status = prepare()) return *status;
  Settings& s = settings_;
  std::string error;
  std::unique_ptr<SheetIndex> index = openSheetIndex(s, system_, error);
  if (!index) {
    tell("", error);
    return 1;
  }
  // The document's job goes into the index, as batch mode would send it to
  // the printer.
  platform::PrinterDevice sheets([&index](platform::PrinterWait&, std::string&) { return index->sink(); });
  App sheetsApp{settings_, console_, system_, sheets};
  sheetsApp.unattended = &messages_;
  sheetsApp.progress = &progress_;
  const std::string document = options_.documents.front();
  const AutomaticOutcome outcome = crunchAndPrintDocument(sheetsApp, document);
  index->endStream();
  progress_.ended();
  if (outcome != AutomaticOutcome::printed) return finish(1);

  int shown;
  {
    // From here on the terminal is the viewer's: what would go to standard
    // error waits until it is given back, however the viewer ends.  A
    // signal now ends the run through the terminal's handlers, which remove
    // the crunched file too.
    struct Held {
      Held() { gHeld = &lines; }
      ~Held() {
        gHeld = nullptr;
        for (const std::string& line : lines) std::fputs(line.c_str(), stderr);
      }
      std::vector<std::string> lines;
    } held;
    std::optional<platform::RemovedOnSignal> removed;
    if (!options_.crunched) removed.emplace(crunched_);
    SheetViewerSetup setup = sheetViewerSetup(s, document, printerName(target_));
    setup.print = [this] { return printForViewer(); };
    shown = showSheetsOnTerminal(*index, setup, error);
  }
  if (shown == 1) tell("", error);
  document_.clear();
  lastMessage_.clear();
  return finish(shown != 0 ? shown : anyFailed_ ? 1 : 0);
}

std::string Batch::printForViewer() {
  Settings& s = settings_;
  checkpoint_->mark();
  lastMessage_.clear();
  bool printed = false;
  try {
    sendFont(*app_);
    printed = printCrunchedFile(*app_);
  } catch (const std::exception&) {
    showAutomaticError(*app_);
  }
  if (const std::string standIns = standInMessage(s.run.printStandIns); !standIns.empty())
    tell(document_, standIns);
  if (printed) {
    anyPrinted_ = true;
    checkpoint_->keep();
    return "Printed " + groupedNumber(s.run.printedSheets) +
           (s.run.printedSheets == 1 ? " sheet" : " sheets") + " on " + screenText(printerName(target_));
  }
  anyFailed_ = true;
  checkpoint_->rollBack();
  return "Not printed: " +
         (lastMessage_.empty() ? std::string("the print job failed") : screenText(lastMessage_));
}

int Batch::finish(int status) {
  if (anyPrinted_) {
    // The end of automatic mode: the laser printer's reset (a job of its own
    // on a printer file), back to the start directory.
    checkpoint_->mark();
    try {
      exitProgram(*app_, status);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    checkpoint_->keep();
  }
  printer_->close();
  if (std::string error; !checkpoint_->finish(error)) {
    tell("", error);
    status = 1;
  }
  for (const std::string& m : printerReports_) tell("", "virtual printer: " + m);
  return status;
}

// -h or -V among the options: the help or the version, and the run is over.
std::optional<int> helpOrVersion(const BatchOptions& options, const char* usage, const char* version) {
  if (options.help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tersefile %s\n", version);
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int runBatch(const std::vector<std::string>& words, const char* usage, const char* version) {
  std::string error;
  const std::optional<BatchOptions> options = parseBatchOptions(words, error);
  if (!options) return usageError(error);
  if (const std::optional<int> status = helpOrVersion(*options, usage, version)) return *status;
  if (options->output) {
    if (const std::string why = unknownOutputKind(*options->output); !why.empty())
      return usageError("--output " + *options->output + ": " + why);
  }
  endOnSignals();
  try {
    Batch batch(*options);
    return batch.run();
  } catch (const std::exception& e) {
    tell("", e.what());
    return 1;
  }
}

int runView(const std::vector<std::string>& words, const char* usage, const char* version) {
  gUsage = "tersefile --view [OPTIONS] DOCUMENT";
  std::string error;
  const std::optional<BatchOptions> options = parseBatchOptions(words, error);
  if (!options) return usageError(error);
  if (const std::optional<int> status = helpOrVersion(*options, usage, version)) return *status;
  const std::vector<std::string>& documents = options->documents;
  if (documents.size() != 1) return usageError("--view shows one document; batch mode prints several");
  if (documents.front() == "-")
    return usageError("--view needs a document: standard input is the terminal the sheets are shown on");
  if (options->report) return usageError("--report is for --batch: --view shows the sheets");
  if (options->output) {
    if (*options->output == "-")
      return usageError("--output - is for --batch: --view shows the sheets there");
    if (const std::string why = unknownOutputKind(*options->output); !why.empty())
      return usageError("--output " + *options->output + ": " + why);
  }
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1)
    return usageError(
        "--view needs a terminal: standard input and output are not one (--batch prints without)");
  endOnSignals();
  try {
    Batch batch(*options);
    return batch.view();
  } catch (const std::exception& e) {
    tell("", e.what());
    return 1;
  }
}

}  // namespace tf
