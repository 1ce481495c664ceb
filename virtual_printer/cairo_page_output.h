// The virtual printer's pages drawn with cairo: PNG files (NAME-1.png,
// NAME-2.png, ... at 300 dots per inch, one a sheet), a PostScript file (one
// page a sheet) or SVG files (NAME-1.svg, NAME-2.svg, ..., one a sheet: an
// SVG document holds one page).
//
// The built-in monospace face (builtin_face.h) is stretched to fill each
// character cell; a soft font's characters are its own bitmaps, one filled
// square per dot, each a pixel on a PNG sheet.  In PostScript and SVG both
// are real text, a soft font's codes as the characters its header names
// (else as code page 437).
#pragma once

#include <memory>
#include <string>

#include "core/paper.h"
#include "virtual_printer/page_output.h"

namespace tf {

// The cairo canvas.  Each sheet is written when its page ends.
class CairoPageOutput : public PageOutput {
 public:
  enum class Kind { png, ps, svg };
  // True when path names an output open can write: a name ending in ".png",
  // ".ps" or ".svg", in any case.
  static bool isOutputPath(const std::string& path);
  // Nothing (and the reason in error) when the output cannot be written.
  // Every page is a sheet of that size.
  static std::unique_ptr<CairoPageOutput> open(const std::string& path, std::string& error,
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
  bool close(std::string& error) override;
  void discard() override;

  struct State;

 private:
  explicit CairoPageOutput(std::unique_ptr<State> state);
  // raster: the sheets' pixels are kept for lastSheet, not written.
  static std::unique_ptr<CairoPageOutput> openAs(Kind kind, const std::string& path, bool raster,
                                                 std::string& error, PaperSize sheet);
  // A page begins; false when its sheet cannot be written (the output fails).
  bool startPage();
  std::unique_ptr<State> state_;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace tf
