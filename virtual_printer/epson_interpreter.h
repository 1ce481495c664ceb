// Inside the virtual printer: the dot-matrix printers (types 1, 2, 3 and 5),
// which speak the Epson escape codes.
//
// Pica 10, elite 12 (ESC "M"), 15 (ESC "g") characters per inch; condensed
// (SI) makes pica about 17.1 and elite 20; ESC "S" 0/1 superscript and
// subscript print half-height characters in the upper or lower half of the
// line; ESC "0", "1", "2", "3" n, "A" n, "+" n set the line spacing; ESC "@"
// resets.  The paper is continuous forms: 8 inches of print line 1/4 inch in
// from the left edge of the sheet, and from one top of form to the next the
// length of the sheet of the paper the printer holds (11 inches of Letter,
// 11.69 of A4, 14 of Legal) unless ESC "C" sets fewer (a longer form is cut
// into sheets), each form a sheet; a line feed past the end of a form goes
// on to the next one, as on fan-fold paper, and a line that would run over
// the end of a form is printed whole at the top of the next sheet, so every
// line of the stream lands on a sheet.  Codes it does not know (the codes of
// custom drivers) are passed over with their parameters where the code is
// known to take some, else as ESC and one byte.  Bytes 128-255 print as code
// page 437.
#pragma once

#include <cstdint>
#include <memory>

#include "virtual_printer/page_canvas.h"
#include "virtual_printer/printer_interpreter.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {

// pins24: the 24-pin printer's units in ESC "3", ESC "A", ESC "J", ESC "\"
// and its user-defined characters.  paper: the sheets of the canvas.
std::unique_ptr<PrinterInterpreter> makeEpsonInterpreter(bool pins24, PageCanvas& canvas,
                                                         PrinterReport report, int64_t& pages, Paper paper);

}  // namespace tf
