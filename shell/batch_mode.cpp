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

#include "crunch/engine/report_figures.h"
#include "platform/clock.h"
#include "platform/headless_terminal.h"
#include "platform/output_files.h"
#include "platform/printer_device.h"
#include "platform/system.h"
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

// Names and reasons come from outside (a document's name, a path in a
// reason): their control characters never reach the terminal.
void tell(const std::string& document, const std::string& message) {
  if (gProgress) gProgress->clear();
  if (document.empty())
    std::fprintf(stderr, "tersefile: %s\n", forStandardError(message).c_str());
  else
    std::fprintf(stderr, "tersefile: %s: %s\n", forStandardError(document).c_str(),
                 forStandardError(message).c_str());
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

int usageError(const std::string& error) {
  std::fprintf(stderr,
               "tersefile: %s\nUsage: tersefile --batch [OPTIONS] [DOCUMENT...]  (tersefile --help)\n",
               forStandardError(error).c_str());
  return 2;
}

class Batch {
 public:
  explicit Batch(const BatchOptions& options) : options_(options) { gProgress = &progress_; }
  ~Batch() { gProgress = nullptr; }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  int run();

 private:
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
  std::optional<platform::PrinterDevice> printer_;
  std::string document_;     // the document that messages name
  std::string lastMessage_;  // told already for this document
  OneLineMessages messages_{[this](const std::string& message) {
    if (message == lastMessage_) return;
    lastMessage_ = message;
    tell(document_, message);
  }};
};

int Batch::run() {
  // The printer device: --output, else TFPRINTER, else CUPS's default
  // destination when it has one (asked now: tersefile.prn is written job by
  // job below); a virtual printer learns the printer type from the settings
  // when it is written to.
  std::string target = options_.output ? *options_.output : system_.environment("TFPRINTER").value_or("");
  if (target.empty()) target = defaultPrinterTarget();
  if (options_.asksCups() && !platform::cupsTargetOf(target))
    return usageError("-n, --sides and --title are for a CUPS printer (-P QUEUE, --output cups:QUEUE), not " +
                      printerName(target));
  CupsRunOptions cups;
  if (options_.copies) cups.job.copies = *options_.copies;
  if (options_.sides) cups.job.sides = *options_.sides;
  if (options_.title) cups.title = *options_.title;
  const std::string startDirectory = system_.workingDirectory();
  // An ordinary file is written job by job so that a failed job is left out
  // and another run on the same file is never cut or mixed into.
  PrinterFileCheckpoint checkpoint(target, options_.output.has_value(), startDirectory);
  if (target == "-")
    printer_.emplace(standardOutputPrinter([this] {
      // The reader has what it wanted (head -c 100): the run ends as a
      // broken pipe ends a pipeline's programs, with nothing to say.
      progress_.clear();
      endAsOnSignal(SIGPIPE);
    }));
  else if (std::optional<platform::PrinterDevice> file = checkpoint.device())
    printer_.emplace(std::move(*file));
  else
    printer_.emplace(printerDeviceFor(
        target, settings_, startDirectory,
        [this](const std::string& m) {
          if (printerReports_.size() < 20) printerReports_.push_back(m);
        },
        [this](const std::string& notice) { tell(document_, notice); }, cups));
  // A printer that has taken nothing for the wait's limit is not waited for
  // again by the documents after.
  printer_->giveUpForGood();
  App app{settings_, console_, system_, *printer_};
  app.unattended = &messages_;
  app.progress = &progress_;
  // Nothing in batch mode reads a key; should anything wait for one, it
  // fails at once instead of waiting for ever.
  terminal_.setIdleLimit(0);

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

  TemporaryCrunchedFile temporary;
  std::string crunched;
  std::optional<platform::FileLock> crunchedLock;
  if (options_.crunched) {
    crunched = *options_.crunched;
    // A crunched file of the user's naming is held for the whole run, as
    // automatic mode holds tersefil.tmp.
    crunchedLock.emplace(crunched);
    if (crunchedLock->state() == platform::FileLock::State::busy) {
      tell("", "another Tersefile is printing from " + crunched);
      return 1;
    }
  } else {
    std::string error;
    if (!temporary.make(error)) {
      tell("", "cannot make the crunched file: " + error);
      return 1;
    }
    crunched = temporary.path();
  }

  // The laser printer's soft font opens every document's job, as the
  // program sends it when the laser printer is loaded.  The job starts once
  // its crunch is under way, so whether it will find the font, which keeps
  // the crunch from turning graphics off, is settled here.
  if (s.run.printerType.laser()) s.run.laserFontFound = laserFontAvailable(s);
  const JobStart sendFont = [](App& a) {
    if (a.settings.run.printerType.laser()) downloadLaserFont(a);
  };
  // Every document starts from the settings of start-up, whatever the
  // crunch of the one before changed.
  const Settings started = s;
  bool anyPrinted = false, anyFailed = false;
  for (const std::string& document : options_.documents) {
    s = started;
    console_.clearScreen();
    document_ = document == "-" ? "standard input" : document;
    lastMessage_.clear();
    const std::string path = document == "-" ? "/dev/stdin" : document;
    checkpoint.mark();
    progress_.startDocument(forStandardError(document_), documentSize(path));
    AutomaticOutcome outcome = AutomaticOutcome::notCrunched;
    if (const std::string why = unreadable(path); !why.empty())
      showAutomaticError(app, why);
    else
      outcome = crunchAndPrint(app, path, crunched, sendFont);
    // What the printer could not print as it is: one line, and in the report.
    if (const std::string standIns = standInMessage(s.run.printStandIns); !standIns.empty())
      tell(document_, standIns);
    if (outcome == AutomaticOutcome::printed)
      progress_.printed(s.run.printedSheets, reportFigures(s.run.crunchStats).pagesSaved,
                        forStandardError(printerName(target)));
    else
      progress_.ended();
    if (outcome != AutomaticOutcome::notCrunched && options_.report) {
      std::fputs(
          (batchReport(document_, s.run.crunchStats) + batchStandInReport(s.run.printStandIns)).c_str(),
          stdout);
      std::fflush(stdout);
    }
    if (outcome == AutomaticOutcome::printed) {
      anyPrinted = true;
      checkpoint.keep();
    } else {
      anyFailed = true;
      checkpoint.rollBack();
    }
  }
  document_.clear();
  lastMessage_.clear();

  int status = anyFailed ? 1 : 0;
  if (anyPrinted) {
    // The end of automatic mode: the laser printer's reset (a job of its own
    // on a printer file), back to the start directory.
    checkpoint.mark();
    try {
      exitProgram(app, status);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    checkpoint.keep();
  }
  printer_->close();
  if (std::string error; !checkpoint.finish(error)) {
    tell("", error);
    status = 1;
  }
  for (const std::string& m : printerReports_) tell("", "virtual printer: " + m);
  return status;
}

}  // namespace

int runBatch(const std::vector<std::string>& words, const char* usage, const char* version) {
  std::string error;
  const std::optional<BatchOptions> options = parseBatchOptions(words, error);
  if (!options) return usageError(error);
  if (options->help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (options->version) {
    std::printf("tersefile %s\n", version);
    return 0;
  }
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

}  // namespace tf
