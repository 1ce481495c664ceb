// Inside the virtual printer: what both printer languages share.  An
// interpreter turns the bytes of the stream into characters on the page; this
// base gathers them into text runs for the canvas, puts out pages and tells
// each problem once.
#pragma once

#include <algorithm>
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
      : canvas_(&canvas), report_(std::move(report)), pages_(&pages) {}
  virtual ~PrinterInterpreter() = default;
  virtual void feed(std::string_view bytes) = 0;
  virtual void end() = 0;

  // A copy of the printer as it stands between two bytes of the stream,
  // still attached to this one's canvas and counter.  What neither of the
  // two changes again (a soft font's characters) is shared, so a copy is
  // small; a font the stream goes on to change is copied first.
  virtual std::unique_ptr<PrinterInterpreter> clone() = 0;
  // The copy goes on onto another canvas, counting its pages in pages, and
  // tells its problems to report.
  void attach(PageCanvas& canvas, int64_t& pages, PrinterReport report) {
    canvas_ = &canvas;
    pages_ = &pages;
    report_ = std::move(report);
  }

  // Only the pages count: the text placed is never handed to the canvas,
  // so a stream is read for where its pages end at a fraction of the cost.
  // The pages end where they would if the text were drawn.
  void countPagesOnly(bool on) {
    flushRun();
    countOnly_ = on;
  }

  // The most pages that may be put out in all (VirtualPrinter::limitSheets).
  // A stream that would start one more stops there: nothing more of it is
  // drawn, and stopped() says so.
  void limitPages(int64_t limit) {
    pageLimit_ = limit;
    if (*pages_ < limit) stopped_ = false;
  }
  bool stopped() const { return stopped_; }
  // Whether the page in progress has ink on it.
  bool pageInked() const { return marked_ || runOpen_; }

 protected:
  // A character of the page.  Blanks leave no ink: they join a run already
  // open (so a line of words stays one run of evenly spaced characters) and
  // are dropped at a run's ends.  Most characters join the run open before
  // them, which is done here; the rest go through placeOutsideRun.
  void place(const std::shared_ptr<const SoftFont>& font, double top, double height, double baseline,
             double advance, double x, uint8_t byte) {
    if (runOpen_ && !stopped_ && font == run_.font && top == run_.top && height == run_.height &&
        baseline == run_.baseline && advance == run_.advance && runSize_ < kRunLimit &&
        glyphsOnPage_ + 1 < kGlyphsPerPage) {
      runBytes_[runSize_++] = static_cast<char>(byte);
      run_.xs.push_back(x);
      if (byte != ' ') ++glyphsOnPage_;
      return;
    }
    placeOutsideRun(font, top, height, baseline, advance, x, byte);
  }
  void flushRun();
  void ejectPage();
  // Puts out the page if anything was printed on it.
  void finishPage();
  // One report per key (a font identifier; -1 for the page limit).
  void reportOnce(int key, const std::string& message);

 private:
  void placeOutsideRun(const std::shared_ptr<const SoftFont>& font, double top, double height,
                       double baseline, double advance, double x, uint8_t byte);

  static constexpr size_t kRunLimit = 4096;
  static constexpr int64_t kGlyphsPerPage = 200000;
  PageCanvas* canvas_;
  PrinterReport report_;
  int64_t* pages_;
  bool countOnly_ = false;
  int64_t pageLimit_ = INT64_MAX;
  bool stopped_ = false;
  TextRun run_;
  // The run's bytes as they are placed, given to run_ when it is drawn (a
  // string's own appending is a call for every character).  Made when a run
  // first opens: a printer that only counts pages, and every checkpoint of
  // it, goes without.
  class RunBytes {
   public:
    RunBytes() = default;
    RunBytes(const RunBytes& other) { *this = other; }
    RunBytes& operator=(const RunBytes& other) {
      if (this != &other) {
        bytes_.reset();
        if (other.bytes_) {
          make();
          std::copy(other.bytes_.get(), other.bytes_.get() + kRunLimit, bytes_.get());
        }
      }
      return *this;
    }
    void make() {
      if (!bytes_) bytes_ = std::make_unique<char[]>(kRunLimit);
    }
    char& operator[](size_t i) { return bytes_[i]; }
    const char* data() const { return bytes_.get(); }

   private:
    std::unique_ptr<char[]> bytes_;
  };
  RunBytes runBytes_;
  size_t runSize_ = 0;
  bool runOpen_ = false;
  bool marked_ = false;
  int64_t glyphsOnPage_ = 0;
  std::set<int> reported_;
};

}  // namespace tf
