// The virtual printer's pages drawn with cairo into a PDF or PostScript file
// (one page a sheet), PNG files (NAME-1.png, NAME-2.png, ... at 300 dots per
// inch, one a sheet) or SVG files (NAME-1.svg, NAME-2.svg, ..., one a sheet:
// an SVG document holds one page), or into a PDF handed on as it is made.
//
// The built-in monospace face is the system's "monospace" font (fontconfig),
// stretched to fill each character cell; a soft font's characters are its
// own bitmaps, one filled square per dot.  In the PDF both are real text: a
// reader can search and copy it, a soft font's codes as the characters its
// header names (else as code page 437).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/paper.h"
#include "virtual_printer/page_canvas.h"

namespace tf {

// The cairo canvas.  Each page goes out when it ends; close finishes the file.
class CairoPageOutput : public PageCanvas {
 public:
  enum class Kind { pdf, png, ps, svg };
  // True when path names an output open can write: a name ending in ".pdf",
  // ".png", ".ps" or ".svg", in any case.
  static bool isOutputPath(const std::string& path);
  // Nothing (and the reason in error) when the output cannot be written.
  // Every page is a sheet of that size.
  static std::unique_ptr<CairoPageOutput> open(const std::string& path, std::string& error,
                                               PaperSize sheet = paperSize(Paper::letter));
  // A PDF whose bytes go to write as cairo makes them, each page's as the
  // page ends, so finished pages are not kept (a print job takes them as
  // they come).  write returns false when it cannot take them, which fails
  // the output.
  using Writer = std::function<bool(std::string_view bytes)>;
  static std::unique_ptr<CairoPageOutput> openPdfStream(Writer write, std::string& error,
                                                        PaperSize sheet = paperSize(Paper::letter));
  // Sheets drawn in memory as the PNG files would hold them, for a screen
  // to show: 300 dots per inch, one byte a pixel, 0 ink to 255 paper.
  static std::unique_ptr<CairoPageOutput> openRaster(PaperSize sheet = paperSize(Paper::letter));
  struct Raster {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next
  };
  // The last sheet that ended on a raster output, there until the next is
  // drawn; no pixels before a sheet has ended.
  Raster lastSheet() const;
  ~CairoPageOutput() override;

  void drawText(const TextRun& run) override;
  void endPage() override;
  bool failed() const override { return failed_; }
  // Flushes the last page and closes the file; false (and why) on a failure.
  bool close(std::string& error);
  // Closes it without writing the file: a PDF file keeps what it held before
  // (sheets already written as PNG stay).
  void discard();

  struct State;

 private:
  explicit CairoPageOutput(std::unique_ptr<State> state);
  // A page begins; false when its sheet cannot be written (the output fails).
  bool startPage();
  static std::unique_ptr<CairoPageOutput> openOutput(const std::string& path, Writer write,
                                                     std::string& error, PaperSize sheet);
  std::unique_ptr<State> state_;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace tf
