// Inside the virtual printer: what both printer languages share.  An
// interpreter turns the bytes of the stream into characters on the page; this
// base gathers them into text runs for the canvas, puts out pages and tells
// each problem once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "virtual_printer/page_canvas.h"
#include "virtual_printer/soft_font.h"
#include "virtual_printer/virtual_printer.h"

namespace tf {

class PrinterInterpreter {
 public:
  // pages counts the pages put out; it belongs to the VirtualPrinter.
  PrinterInterpreter(PageCanvas& canvas, PrinterReport report, int64_t& pages)
      : canvas_(canvas), report_(std::move(report)), pages_(pages) {}
  virtual ~PrinterInterpreter() = default;
  virtual void feed(std::string_view bytes) = 0;
  virtual void end() = 0;

  // The most pages that may be put out in all (VirtualPrinter::limitSheets).
  // A stream that would start one more stops there: nothing more of it is
  // drawn, and stopped() says so.
  void limitPages(int64_t limit) {
    pageLimit_ = limit;
    if (pages_ < limit) stopped_ = false;
  }
  bool stopped() const { return stopped_; }

 protected:
  // A character of the page.  Blanks leave no ink: they join a run already
  // open (so a line of words stays one run of evenly spaced characters) and
  // are dropped at a run's ends.
  void place(const std::shared_ptr<const SoftFont>& font, double top, double height, double baseline,
             double advance, double x, uint8_t byte);
  void flushRun();
  void ejectPage();
  // Puts out the page if anything was printed on it.
  void finishPage();
  // One report per key (a font identifier; -1 for the page limit).
  void reportOnce(int key, const std::string& message);

 private:
  static constexpr size_t kRunLimit = 4096;
  static constexpr int64_t kGlyphsPerPage = 200000;
  PageCanvas& canvas_;
  PrinterReport report_;
  int64_t& pages_;
  int64_t pageLimit_ = INT64_MAX;
  bool stopped_ = false;
  TextRun run_;
  // The run's bytes as they are placed, given to run_ when it is drawn (a
  // string's own appending is a call for every character).
  std::array<char, kRunLimit> runBytes_{};
  size_t runSize_ = 0;
  bool runOpen_ = false;
  bool marked_ = false;
  int64_t glyphsOnPage_ = 0;
  std::set<int> reported_;
};

}  // namespace tf
