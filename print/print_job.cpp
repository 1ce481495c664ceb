#include "print/print_job.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/number_form.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

constexpr std::string_view kFormFeed = "\x0c";

// Sends the line width and the four control strings.  A string that fails
// shows the printer message and the next one is tried.  Stops early, with
// false, once stop() says so (F10 during a print job).
bool sendSetupStrings(App& app, const std::function<bool()>& stop) {
  Settings& s = app.settings;
  app.printer.setPrinterWidth(160);
  if (s.run.printerType.laser()) app.printer.setPrinterWidth(200);
  if (s.run.printerType.narrow()) app.printer.setPrinterWidth(138);
  const PrinterCodes& c = s.run.printerCodes;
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

// The crunched file, line by line; a line ends in LF or CR LF, and a last
// line without one is still a line.
class CrunchedFile {
 public:
  CrunchedFile() = default;
  ~CrunchedFile() { close(); }
  CrunchedFile(const CrunchedFile&) = delete;
  CrunchedFile& operator=(const CrunchedFile&) = delete;

  bool open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "rb");
    return file_ != nullptr;
  }
  void close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::free(buffer_);
    buffer_ = nullptr;
  }
  // True at the end of the file, and after a read error (see failed).
  bool atEnd() {
    int c = std::fgetc(file_);
    if (c == EOF) return true;
    std::ungetc(c, file_);
    return false;
  }
  bool failed() const { return std::ferror(file_) != 0; }
  // The next line without its line end; false on a read error.
  bool readLine(std::string_view& line) {
    ssize_t n = ::getline(&buffer_, &capacity_, file_);
    if (n < 0) return false;
    size_t len = static_cast<size_t>(n);
    if (len > 0 && buffer_[len - 1] == '\n') --len;
    if (len > 0 && buffer_[len - 1] == '\r') --len;
    line = std::string_view(buffer_, len);
    return true;
  }

 private:
  std::FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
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

bool printCrunchedFile(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  // The sheet size is fixed when the job starts; a sheet of at least one line
  // keeps a nonsense value from looping for ever.
  const int64_t sheetLines = std::max<int64_t>(1, 2 * int64_t{s.run.linesPerPage} + 8);
  const bool laser = s.run.printerType.laser();
  int64_t lineNumber = 0;

  AbortWatch watch(con);
  auto aborted = [&] { return con.takeAbortKey(); };
  CrunchedFile file;

  // F10: the paper is ejected and the job ends.  A printer that fails here
  // too has nothing more to say.
  auto abortJob = [&] {
    file.close();
    try {
      app.printer.printerWrite(kFormFeed, true);
    } catch (const platform::PrinterFailure&) {
    }
    return false;
  };
  auto fileError = [&] {
    showMessage(app, {"FILE ERROR...", "Make sure you have crunched a file before printing", "Check your printer too."},
                Beep::yes);
    if (aborted()) return abortJob();
    return false;
  };

  if (aborted()) return abortJob();
  if (!sendSetupStrings(app, aborted)) return abortJob();
  if (!file.open(s.run.tempFilePath)) return fileError();
  if (aborted()) return abortJob();

  if (!s.run.autoMode) {
    showMessage(app, {"Ready to begin printing...", "Check your printer..."});
    if (aborted()) return abortJob();
  }

  showMessagePanel(app);
  con.locate(16, 12);
  con.printText("Printing Line");
  con.locate(17, 12);
  con.printText("Press [F10] to abort...");
  if (aborted()) return abortJob();

  try {
    if (laser) app.printer.printerWrite("\x1b&a0R", false);
    int64_t sheetCount = 0;
    bool ended = false;
    while (!ended && !file.atEnd()) {
      while (sheetCount < sheetLines) {
        con.locate(16, 25);
        con.printText(numberForm(lineNumber));
        if (file.atEnd()) {
          ended = true;
          break;
        }
        std::string_view line;
        if (!file.readLine(line)) return fileError();
        app.printer.printerWrite(line, true);
        ++lineNumber;
        ++sheetCount;
        if (aborted()) return abortJob();
      }
      if (ended) break;
      if (!file.atEnd()) {
        app.printer.printerWrite(kFormFeed, true);
        if (aborted()) return abortJob();
      }
      sheetCount = 0;
    }
    if (file.failed()) return fileError();
    if (laser) app.printer.printerWrite(kFormFeed, true);
  } catch (const platform::PrinterFailure&) {
    return fileError();
  }
  return true;
}

}  // namespace tf
