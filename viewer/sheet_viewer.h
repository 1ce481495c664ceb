// The sheet viewer: the sheets a document prints, one at a time, as large as
// the window shows them, drawn in the best graphics the terminal has, over
// the cells above one status row at the bottom of the window:
//
//   Sheet 3 of 12  NOTES.TXT  printer 1, Letter      PgDn PgUp Home End  + - zoom  P print  Q quit
//
// PgDn and Space show the next sheet, PgUp and Backspace the one before,
// Home the first, End the last; a sheet's number then Enter goes to it.  +
// and - zoom through the whole sheet, the sheet's width and one dot of it to
// a pixel; the arrows move a zoomed sheet.  P prints the document after a
// Y/N question; Q or Esc ends.  A resize draws it all again at the new size;
// a window smaller than 80 x 25 says so instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/console.h"
#include "viewer/sheet_source.h"

namespace tf {

struct SheetViewerSetup {
  // As the status row shows them, in code page 437: the document, the
  // printer type ("1" to "5") and the paper.
  std::string document;
  std::string printerType;
  std::string paper;
  // The screen's colours: the status row shows in them the other way round.
  int foreColor = 7;
  int backColor = 0;
  int64_t firstSheet = 1;
  // Where P prints, as its question names it, and how: print runs with the
  // picture taken away and the screen cleared, may use the screen, and
  // returns what the status row then says.  No print: P does nothing.
  std::string printer;
  std::function<std::string()> print;
};

// Shows the sheets until Q or Esc; the picture is taken away and the screen
// cleared at the end.
void runSheetViewer(Console& console, SheetSource& sheets, const SheetViewerSetup& setup);

// The status row's text for a window cols wide: sheet of sheets (with "+"
// while counting goes on), the zoom, the document, the printer type and
// paper, the keys at the row's end; the keys and then the document's name
// are shortened where the row is narrow.
std::string sheetStatusRow(const SheetViewerSetup& setup, int64_t sheet, int64_t sheets, bool counting,
                           const std::string& zoom, int cols);

}  // namespace tf
