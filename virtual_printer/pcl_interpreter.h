// Inside the virtual printer: the laser printer (type 4), which speaks PCL 5
// at 300 dots per inch on a page of the paper it holds, the sheets of its
// canvas.
//
// ESC "E" reset (ejects a page that has text, deletes temporary soft fonts,
// gives the page of the paper held), ESC "&l" n "A" page size (2 Letter, 3
// Legal, 26 A4: a page with text is put out and the new page has a reset's
// margins and text length; a paper other than the sheets' is reported, and
// drawn on them), ESC "&l" n "D" lines per inch, ESC "&a" n "R" row (the
// baseline of row 0 is 3/4 of a line below the 1/2-inch top margin), ESC "("
// n "X" primary font by identifier, FF, CR, LF, cursor moves, ESC "&l" n "E"
// top margin (the text length is then the rest of the page but its last half
// inch), "F" text length in lines, "L" perforation skip: a line feed past the
// text area (it ends half an inch above the foot of the page: 10 inches
// below the top margin of a Letter page; with perforation skip off, past the
// end of the page) ejects the page and goes on at the first line of the
// next, and a character that would reach past the sheet's bottom edge goes
// on there too, so every line lands on a sheet whole.  The soft-font
// download commands (font ID ESC "*c" n "D", font header ESC ")s" n "W",
// character code ESC "*c" n "E", character data ESC "(s" n "W", font control
// ESC "*c" n "F"; pcl_soft_font.h) are kept, so the downloaded font's own
// bitmaps are drawn.  Text beyond the logical page (8 inches wide, 2338 dots
// on A4) is clipped.  Text in a font that has no bitmaps is drawn by a
// built-in monospace face filling each character cell: after a reset that is
// the printer's 10-pitch 12-point default; a downloaded font's missing
// characters use the font header's pitch and cell height; an identifier
// selected that was never downloaded (a real printer would ignore the
// selection) gets 25 characters per inch on cells one line high, the pitch
// that puts the program's 200-character laser line on the 8-inch page.
#pragma once

#include <cstdint>
#include <memory>

#include "virtual_printer/page_canvas.h"
#include "virtual_printer/printer_interpreter.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {

// paper: the sheets of the canvas.
std::unique_ptr<PrinterInterpreter> makePclInterpreter(PageCanvas& canvas, PrinterReport report,
                                                       int64_t& pages, Paper paper);

}  // namespace tf
