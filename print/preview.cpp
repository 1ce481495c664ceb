#include "print/preview.h"

#include <string>

#include "core/line_reader.h"
#include "ui/dialogs.h"

namespace tf {
namespace {

constexpr int kSheetTop = 1, kSheetBottom = 199;
constexpr int kLitColour = 2;  // shows lit on the two-colour screen

struct Sheet {
  int x1, x2, firstX;
};
constexpr Sheet kWideSheet{256, 584, 266};    // type 1
constexpr Sheet kNarrowSheet{256, 540, 266};  // types 2 and 3
constexpr Sheet kLaserSheet{220, 620, 230};   // type 4

void explain(Console& con, int row, const std::string& text) {
  con.locate(row, 1);
  con.printText(text);
}

// Fills the sheet of every printer flag that is set, in the order type 1,
// narrow, laser, and gives the x of the first character of a line.  A
// printer without a built-in type (type 5) gets the sheet of type 1, so its
// lines show on a sheet as well instead of running on, dark on dark.
int drawSheets(App& app) {
  const PrinterType& p = app.settings.run.printerType;
  const bool type1 = p.type1(), narrow = p.narrow(), laser = p.laser();
  int firstX = kWideSheet.firstX;
  auto fill = [&](const Sheet& sheet) {
    app.console.fillRectangle(sheet.x1, kSheetTop, sheet.x2, kSheetBottom, kLitColour);
    firstX = sheet.firstX;
  };
  if (type1 || (!narrow && !laser)) fill(kWideSheet);
  if (narrow) fill(kNarrowSheet);
  if (laser) fill(kLaserSheet);
  return firstX;
}

void backToText(App& app) {
  Console& con = app.console;
  con.setTextMode();
  con.setColor(app.settings.saved.colors.foreColor, app.settings.saved.colors.backColor);
  con.clearScreen();
}

}  // namespace

void previewFirstPage(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  if (s.run.tempFilePath.empty()) return;

  bool shown = con.setGraphicsMode();
  if (shown) {
    explain(con, 4, "Tersefile Page Preview");
    explain(con, 6, "Top & Bottom Margins");
    explain(con, 7, "Not Shown.");
    explain(con, 9, "Displaying First Page of:");
    explain(con, 11, s.run.tempFilePath);
    con.locate(13, 1);
    con.printLine("Page proportions may");
    con.printLine("not be accurate, but");
    con.printLine("line lengths are");
    con.printLine("correct as shown.");
    explain(con, 20, "Press a key to return...");
    const int firstX = drawSheets(app);

    try {
      // Line n at y = 2n, a dot per character two pixels apart; lines below
      // the screen are not drawn, nor characters beyond its right edge.
      LineReader file(s.run.tempFilePath);
      file.limitLines(LineReader::kTextFileLimit, LongLines::truncate);
      int y = 0;
      for (int n = 1; n <= 2 * s.run.linesPerPage && !file.atEnd(); ++n) {
        y += 2;
        int x = firstX;
        for (char ch : file.nextLine()) {
          if (ch != ' ') con.clearPixel(x, y);
          x += 2;
        }
      }
    } catch (const FileError&) {
      shown = false;
    }
    if (shown) {
      con.flush();
      con.waitKey();
    }
  }
  if (!shown) {
    con.beep();
    con.setTextMode();
    con.clearScreen();
    con.setColor(s.saved.colors.foreColor, s.saved.colors.backColor);
    showMessage(app, {"No graphics adapter, or empty output file"});
  }
  backToText(app);
}

}  // namespace tf
