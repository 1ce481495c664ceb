#include "virtual_printer/printer_interpreter.h"

namespace tf {

void PrinterInterpreter::placeOutsideRun(const std::shared_ptr<const SoftFont>& font, double top,
                                         double height, double baseline, double advance, double x,
                                         uint8_t byte) {
  if (stopped_) return;
  const bool fits = runOpen_ && font == run_.font && top == run_.top && height == run_.height &&
                    baseline == run_.baseline && advance == run_.advance && runSize_ < kRunLimit;
  if (byte == ' ') {
    if (fits) {
      runBytes_[runSize_++] = ' ';
      run_.xs.push_back(x);
    }
    return;
  }
  // The first ink of a page beyond the limit: the stream stops here.
  if (!marked_ && *pages_ >= pageLimit_) {
    stopped_ = true;
    return;
  }
  // Counting pages only, no run is ever open.
  if (!countOnly_) {
    if (!fits) {
      flushRun();
      run_.font = font;
      run_.top = top;
      run_.height = height;
      run_.baseline = baseline;
      run_.advance = advance;
      runOpen_ = true;
      runBytes_.make();
    }
    runBytes_[runSize_++] = static_cast<char>(byte);
    run_.xs.push_back(x);
  }
  marked_ = true;
  // A page that never ends (text printed over itself without a line feed)
  // is put out, as a printer does when its page memory is full.
  if (++glyphsOnPage_ >= kGlyphsPerPage) {
    reportOnce(-1, "a page holds more characters than a printer could take; it was put out early");
    ejectPage();
  }
}

void PrinterInterpreter::flushRun() {
  while (runSize_ > 0 && runBytes_[runSize_ - 1] == ' ') {
    --runSize_;
    run_.xs.pop_back();
  }
  if (runOpen_ && runSize_ > 0) {
    run_.bytes.assign(runBytes_.data(), runSize_);
    canvas_->drawText(run_);
  }
  runSize_ = 0;
  run_.bytes.clear();
  run_.xs.clear();
  // The font stays until another run's replaces it: most runs are in the
  // font of the one before.
  runOpen_ = false;
}

void PrinterInterpreter::ejectPage() {
  if (stopped_) return;
  if (*pages_ >= pageLimit_) {  // a page without ink beyond the limit
    stopped_ = true;
    return;
  }
  flushRun();
  canvas_->endPage();
  ++*pages_;
  marked_ = false;
  glyphsOnPage_ = 0;
}

void PrinterInterpreter::finishPage() {
  flushRun();
  if (marked_) ejectPage();
}

void PrinterInterpreter::reportOnce(int key, const std::string& message) {
  if (!report_ || reported_.count(key) || reported_.size() >= 64) return;
  reported_.insert(key);
  report_(message);
}

}  // namespace tf
