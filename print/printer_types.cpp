#include "print/printer_types.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "core/line_reader.h"
#include "core/number_form.h"
#include "platform/atomic_file.h"
#include "platform/cp437.h"
#include "print/printer_selection.h"
#include "print/program_end.h"
#include "ui/data_directory.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

using namespace std::string_literals;  // "..."s keeps the NUL bytes of the codes
// ESC is written \033 where a hex digit follows it, which \x1b would swallow.

PrinterCodes type1Codes() { return {"\x1bM"s, "\x0f"s, "\x1bS0"s, "\0331"s, "\x1b@"s}; }
PrinterCodes type2Codes() { return {"\x1b\x05\x00"s, "\x0f"s, "\0331"s, "\x1bS\x01"s, "\x1b@"s}; }
PrinterCodes type3Codes() { return {"\x1bM\x00"s, "\x0f"s, "\x1b+#"s, "\x1bS\x01"s, "\x1b@"s}; }
PrinterCodes laserCodes() { return {"\x1b(1333X"s, ""s, ""s, "\x1b&l12D"s, ""s}; }

// The selection screen's frame, rows 7 to 21.
const std::array<std::string_view, 15> kSelectionFrame = {
    "╓──────────────────────────────────────────────────────────────────────────────╖",
    "║                           Printer Selection Screen                           ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║        [1] Epson LX86, FX86, FX286, LX800 or compatible printers.            ║",
    "║        [2] Epson MX80, FX80, IBM Graphics, IBM ProPrinter or compatible      ║",
    "║        [3] Epson LQ2500 or compatible printers.                              ║",
    "║        [4] Hewlett Packard LaserJet, Series II or compatibles                ║",
    "║        [5] Other printers or unknown printer type.                           ║",
    "║                                                                              ║",
    "║  Choose the printer which best describes your printer. If you choose         ║",
    "║  selection number [5], you'll need to use the printer setup choice from      ║",
    "║  the Tersefile main menu to enter control codes for your printer. If         ║",
    "║  you're unsure, you can try any of the selections as a test.                 ║",
    "╙──────────────────────────────────────────────────────────────────────────────╜",
};

const std::string kBlankStatus(78, ' ');

// The dot-matrix forms, set after the set-up strings, so in lines of their
// 7/72-inch spacing: A4 as 120 of them, 11 2/3 inches, the length of A4
// continuous paper (70 lines of 1/6 inch, 0.7 mm short of a cut sheet's 297
// mm, which no form length in whole inches comes near); Legal as 14 inches
// (its 144 lines are more than the 127 ESC "C" n takes).
const std::string kA4Form = "\033C\x78"s;
const std::string kLegalForm = "\033C\x00\x0e"s;

void showWriteFailure(App& app) {
  showMessage(
      app, {"Cannot write PRINTER.DAT in the data directory.", "The printer choice holds for this run only."},
      Beep::yes);
}

}  // namespace

void setBuiltInCodes(Settings& settings) {
  const PrinterType& type = settings.run.printerType;
  if (type.type1()) settings.run.printerCodes = type1Codes();
  if (type.laser()) {
    settings.run.printerCodes = laserCodes();
    settings.run.laserFontLoaded = 1;
  }
  if (type.type3()) settings.run.printerCodes = type3Codes();
  if (type.type2()) settings.run.printerCodes = type2Codes();
}

std::string paperCode(const RunState& run) {
  const PrinterType& type = run.printerType;
  if (run.paper == Paper::letter) return "";
  if (type.laser()) return run.paper == Paper::a4 ? "\x1b&l26A" : "\x1b&l3A";
  if (type.type1() || type.type2() || type.type3()) return run.paper == Paper::a4 ? kA4Form : kLegalForm;
  return "";
}

void choosePrinter(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  std::string reply;
  for (;;) {
    con.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
    con.locate(7, 1);
    for (size_t i = 0; i + 1 < kSelectionFrame.size(); ++i)
      con.printLine(platform::cp437(kSelectionFrame[i]));
    con.printText(platform::cp437(kSelectionFrame.back()));

    con.locate(25, 1);
    con.setColor(15, s.saved.colors.foreColor);
    con.printText(kBlankStatus);
    con.locate(25, 1);
    s.run.printerType.printerSelection = con.readLine("Enter the number of your printer selection: ");

    con.locate(25, 1);
    con.printText(kBlankStatus);
    con.locate(25, 1);
    con.printText("You chose printer type ");
    con.printText(s.run.printerType.printerSelection);
    con.printText(". Make it the default (Y/N)? ");
    reply = upperCase(con.readLine(""));
    if (reply != "N") break;
  }

  selectPrinterType(s.run.printerType, s.run.printerType.printerSelection);
  if (s.run.printerType.laser()) {
    con.locate(24, 1);
    downloadLaserFont(app);
  }
  if (reply == "Y") {
    prepareDataDirectory(app);
    // Replaced in one step, so a full disk never leaves a half-written default.
    std::string error;
    if (!platform::writeFileAtomically(s.saved.dataPath + "PRINTER.DAT",
                                       s.run.printerType.printerSelection + "\r\n", error))
      showWriteFailure(app);
  }
  setBuiltInCodes(s);
}

bool readDefaultPrinter(Settings& s) {
  // Only the first line counts; a file whose first line is longer than any
  // selection could be is not a default-printer file.
  std::string line;
  bool read = false;
  try {
    LineReader in(s.saved.dataPath + "PRINTER.DAT");
    in.limitLines(LineReader::kTextFileLimit, LongLines::fail);
    if (!in.atEnd()) {
      line = in.nextLine();
      read = true;
    }
  } catch (const FileError&) {
    read = false;
  }
  if (!read) {
    s.run.printerType.printerSelection.clear();
    return false;
  }
  // The first field: leading blanks skipped, up to a comma or the line end.
  size_t first = line.find_first_not_of(" \t");
  std::string field = first == std::string::npos ? "" : line.substr(first, line.find(',', first) - first);
  size_t last = field.find_last_not_of(" \t");
  field.erase(last == std::string::npos ? 0 : last + 1);
  s.run.printerType.printerSelection = field;
  selectPrinterType(s.run.printerType, s.run.printerType.printerSelection);
  return true;
}

void loadDefaultPrinter(App& app) {
  if (!readDefaultPrinter(app.settings)) {
    showMessage(app, {"Printer driver file not found!", "Driver must be in current, or SET directory."},
                Beep::yes);
    return;
  }
  if (app.settings.run.printerType.laser()) downloadLaserFont(app);
}

}  // namespace tf
