// The virtual printer: reads the byte stream that the program sends to a
// printer, interprets it the way the selected printer would, and hands the
// text it places, page by page, to a canvas (cairo's PDF or PNG output in
// virtual_printer_cairo.h, or a recording in tests).
//
// Dot-matrix printers (types 1, 2, 3 and 5) speak the Epson escape codes:
// pica 10, elite 12 (ESC "M"), 15 (ESC "g") characters per inch; condensed
// (SI) makes pica about 17.1 and elite 20; ESC "S" 0/1 superscript and
// subscript print half-height characters in the upper or lower half of the
// line; ESC "0", "1", "2", "3" n, "A" n, "+" n set the line spacing; ESC "@"
// resets.  The paper is continuous forms: 8 inches of print line 1/4 inch in
// from the left edge of an 8.5-inch sheet, 11 inches from one top of form to
// the next; a line that reaches the end of a form goes on to the next one, as
// on fan-fold paper.  Codes it does not know (the codes of custom drivers)
// are passed over with their parameters where the code is known to take
// some, else as ESC and one byte.  Bytes 128-255 print as code page 437.
//
// The laser printer (type 4) speaks PCL 5 on a Letter page at 300 dots per
// inch: ESC "E" reset (ejects a page that has text, deletes temporary soft
// fonts), ESC "&l" n "D" lines per inch, ESC "&a" n "R" row (the baseline of
// row 0 is 3/4 of a line below the 1/2-inch top margin), ESC "(" n "X"
// primary font by identifier, FF, CR, LF (past the 10-inch text area a page
// is ejected), cursor moves, and the soft-font download commands (font ID
// ESC "*c" n "D", font header ESC ")s" n "W", character code ESC "*c" n "E",
// character data ESC "(s" n "W", font control ESC "*c" n "F"), so the
// downloaded font's own bitmaps are drawn.  Text beyond the 8-inch logical
// page is clipped.  Text in a font that has no bitmaps is drawn by a
// built-in monospace face filling each character cell: after a reset that is
// the printer's 10-pitch 12-point default; a downloaded font's missing
// characters use the font header's pitch and cell height; an identifier
// selected that was never downloaded (a real printer would ignore the
// selection) gets 25 characters per inch on cells one line high, the pitch
// that puts the program's 200-character laser line on the 8-inch page.
//
// Anything unknown, malformed or cut short is skipped and never stops the
// stream.  A font that cannot be used (a header or character that lies about
// its lengths, a format that is not a bitmap) is reported once through the
// report hook.  Memory is bounded: only the current page is kept (the canvas
// emits each page as it completes), a data block longer than a printer would
// take is skipped rather than stored, and soft fonts are capped in number
// and size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace tf {

enum class PrinterModel {
  dotMatrix9Pin,   // types 1, 2 and 5: Epson FX, MX and IBM compatibles
  dotMatrix24Pin,  // type 3: Epson LQ (n/180-inch units in ESC "3" and ESC "J")
  laser,           // type 4: PCL 5
};

// The model the printer selection stands for (laserFlag, type3Flag, else 9 pins).
PrinterModel printerModelFor(const PrinterType& type);

// Paper: a Letter-sized sheet for every model, in points (1/72 inch).
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// One bitmap character of a PCL soft font, as its character descriptor gives
// it: offsets of the bitmap's top-left corner from the reference point (the
// cursor on the baseline; top is upwards), size in dots, rows padded to bytes.
struct SoftGlyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int deltaXQuarterDots = 0;
  std::vector<uint8_t> rows;
  bool dot(int x, int y) const {
    const size_t stride = static_cast<size_t>(width + 7) / 8;
    return (rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
  }
};

// A soft font as it stands when text is drawn with it.  Never changed once
// text has used it: a later download makes a new one, so a canvas may keep
// it as long as its output needs the glyphs.
struct SoftFont {
  int id = 0;
  bool proportional = false;
  double pitchDots = 0;       // fixed pitch: advance per character (HMI)
  int baselineDots = 0;       // cell top to baseline
  int cellWidthDots = 0;
  int cellHeightDots = 0;
  std::array<std::shared_ptr<const SoftGlyph>, 256> glyphs;
};

// A row of characters placed on the page.  Positions are in points from the
// top-left corner of the sheet.  Without a soft font every character fills a
// cell of width advance and the given height, whose top is at top, drawn by
// the built-in monospace face; with one, xs are the reference points on the
// baseline and the font's bitmaps are drawn there.
struct TextRun {
  std::shared_ptr<const SoftFont> font;
  double top = 0;
  double height = 0;
  double baseline = 0;
  double advance = 0;
  std::string bytes;       // code page 437
  std::vector<double> xs;  // one per byte
};

// Where the pages go.  drawText places text on the current page; endPage
// finishes it (emitted at once) and starts the next.
class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  virtual void drawText(const TextRun& run) = 0;
  virtual void endPage() = 0;
  // A write of the output has failed; nothing more will be written.
  virtual bool failed() const { return false; }
};

using PrinterReport = std::function<void(const std::string& message)>;

class VirtualPrinter {
 public:
  // report receives each problem worth telling (once per font); empty: none.
  VirtualPrinter(PrinterModel model, PageCanvas& canvas, PrinterReport report = {});
  ~VirtualPrinter();
  VirtualPrinter(const VirtualPrinter&) = delete;
  VirtualPrinter& operator=(const VirtualPrinter&) = delete;

  // The next bytes of the stream, in pieces of any size: a sequence may be
  // split anywhere.
  void feed(std::string_view bytes);
  // The end of the stream: a sequence cut short is dropped; a page with text
  // on it comes out (a printer would eject it at the next form feed).
  void finish();
  // Pages handed to the canvas so far.
  int64_t pages() const { return pages_; }

  class Interpreter;

 private:
  std::unique_ptr<Interpreter> interpreter_;
  int64_t pages_ = 0;
};

}  // namespace tf
