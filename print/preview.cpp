#include "print/preview.h"

#include <string>
#include <string_view>

#include "core/line_reader.h"
#include "core/unicode_text.h"
#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/key_queue.h"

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

// The dots of one crunched line: one for each cell that is not blank, two
// pixels apart.  A line of UTF-8 advances by the cells of its characters (a
// wide character takes two, each with its dot; a combining mark none); a
// line of code page 437 bytes (TFENCODING=cp437, or not valid UTF-8) by its
// bytes.
void drawLine(Console& con, std::string_view line, DocumentEncoding encoding, int x, int y) {
  if (encoding == DocumentEncoding::cp437 || platform::isAscii(line) || !isValidUtf8(line)) {
    for (char ch : line) {
      if (ch != ' ') con.clearPixel(x, y);
      x += 2;
    }
    return;
  }
  for (size_t pos = 0; pos < line.size();) {
    const char32_t ch = *platform::decodeUtf8(line, pos);
    const int cells = cellWidth(ch);
    const bool blank = ch == U' ' || ch == U'\u3000';  // a space, or the ideographic space
    for (int i = 0; i < cells; ++i, x += 2)
      if (!blank) con.clearPixel(x, y);
  }
}

void backToText(App& app) {
  Console& con = app.console;
  con.setTextMode();
  con.setColor(app.settings.saved.colors.foreColor, app.settings.saved.colors.backColor);
  con.clearScreen();
}

}  // namespace

PreviewEnd previewFirstPage(App& app) {
  Settings& s = app.settings;
  Console& con = app.console;
  if (s.run.tempFilePath.empty()) return PreviewEnd::key;
  PreviewEnd end = PreviewEnd::key;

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
      const DocumentEncoding encoding = documentEncoding(app.system.environment("TFENCODING"));
      int y = 0;
      for (int n = 1; n <= 2 * s.run.linesPerPage && !file.atEnd(); ++n) {
        y += 2;
        drawLine(con, file.nextLine(), encoding, firstX, y);
      }
    } catch (const FileError&) {
      shown = false;
    }
    if (shown) {
      con.flush();
      if (con.waitKey() == key::extended(key::kPageDown)) end = PreviewEnd::allSheets;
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
  return end;
}

}  // namespace tf
