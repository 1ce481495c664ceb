// The virtual printer's pages drawn with cairo into PNG files (NAME-1.png,
// NAME-2.png, ... at 300 dots per inch, one a sheet).
//
// The built-in monospace face (builtin_face.h) is stretched to fill each
// character cell; a soft font's characters are its own bitmaps, one filled
// square per dot, each a pixel.
#pragma once

#include <memory>
#include <string>

#include "virtual_printer/page_output.h"

namespace tf {

// The cairo canvas.  Each sheet is written when its page ends.
class CairoPageOutput : public PageOutput {
 public:
  // Nothing (and the reason in error) when the sheets cannot be written:
  // path must end in ".png".
  static std::unique_ptr<CairoPageOutput> open(const std::string& path, std::string& error,
                                               double pageWidth = kPageWidth,
                                               double pageHeight = kPageHeight);
  ~CairoPageOutput() override;

  void drawText(const TextRun& run) override;
  void endPage() override;
  bool failed() const override { return failed_; }
  bool close(std::string& error) override;
  void discard() override;

  struct State;

 private:
  explicit CairoPageOutput(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace tf
