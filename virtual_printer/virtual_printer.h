// The virtual printer: reads the byte stream that the program sends to a
// printer, interprets it the way the selected printer would, and hands the
// text it places, page by page, to a canvas (page_canvas.h).
//
// The dot-matrix models speak the Epson escape codes (epson_interpreter.h),
// the laser PCL 5 (pcl_interpreter.h, with its soft fonts in
// pcl_soft_font.h).
//
// Anything unknown, malformed or cut short is skipped and never stops the
// stream.  A font that cannot be used (a header or character that lies about
// its lengths, a format that is not a bitmap) is reported once through the
// report hook.  Memory is bounded: only the current page is kept (the canvas
// emits each page as it completes), a data block longer than a printer would
// take is skipped rather than stored, and soft fonts are capped in number
// and size.  So is the output: a stream that would make more sheets than the
// limit (kDefaultSheetLimit, far more than any document) stops there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/paper.h"
#include "virtual_printer/page_canvas.h"
#include "virtual_printer/printer_model.h"

namespace tf {

class PrinterInterpreter;
class VirtualPrinter;

using PrinterReport = std::function<void(const std::string& message)>;

// The sheets a virtual printer puts out at most, unless told otherwise: a
// document of hundreds of megabytes in small print, while a hostile stream
// (form feeds, paper moves) stops in seconds.
inline constexpr int64_t kDefaultSheetLimit = 100000;

// What the stop at the limit is told as: "more than N sheets; stopped".
std::string sheetLimitMessage(int64_t limit);

// Where a virtual printer stands between two bytes of a stream, with the
// pages it has put out so far: another printer can go on from there, so a
// page far into a long stream is drawn without reading all that comes
// before it.  Small: what the stream never changes again is shared.  Once
// made, a checkpoint is only read; a printer may go on from it in another
// thread than the one that made it, one printer at a time.
class PrinterCheckpoint {
 public:
  // The pages put out before it.
  int64_t pages() const { return pages_; }
  // Whether the page after them already has ink: a printer that goes on
  // from here draws that page only in part, and the pages after it whole.
  bool pageInked() const { return pageInked_; }

 private:
  friend class VirtualPrinter;
  std::shared_ptr<PrinterInterpreter> interpreter_;  // never fed: copied again to go on
  int64_t pages_ = 0;
  bool pageInked_ = false;
};

class VirtualPrinter {
 public:
  // report receives each problem worth telling (once per font); empty: none.
  // The canvas's pages are sheets of paper: the printer holds that paper, and
  // its page or form is that long until the stream says otherwise.
  VirtualPrinter(PrinterModel model, PageCanvas& canvas, PrinterReport report = {},
                 Paper paper = Paper::letter);
  // A printer that goes on from a checkpoint of another, onto canvas: its
  // next page is the one after the checkpoint's pages, and pages() counts
  // on from them.
  VirtualPrinter(const PrinterCheckpoint& from, PageCanvas& canvas, PrinterReport report = {});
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
  // At most most pages in all (counting those already out); a stream that
  // would start one more stops: the rest of it is read and dropped.  A
  // higher limit lets a stopped printer go on.
  void limitSheets(int64_t most);
  // The stream went past the limit and was stopped.
  bool stopped() const;

  // Whether the page after the pages() put out already has ink.
  bool pageInked() const;
  // Where the printer stands now, between the bytes fed so far and the next.
  PrinterCheckpoint checkpoint();
  // From now on only the pages are counted: nothing is handed to the canvas
  // but the ends of pages, which come where they would if the text were
  // drawn.  A printer that goes on from a checkpoint draws again.
  void countPagesOnly(bool on);

 private:
  std::unique_ptr<PrinterInterpreter> interpreter_;
  int64_t pages_ = 0;
};

}  // namespace tf
