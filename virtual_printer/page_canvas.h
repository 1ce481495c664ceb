// What the virtual printer puts on paper: rows of characters, page by page,
// handed to a canvas (the PDF or PNG output of page_output.h, or a
// recording in tests).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "virtual_printer/soft_font.h"

namespace tf {

// A row of characters placed on the page.  Positions are in points from the
// top-left corner of the sheet.  Without a soft font every character fills a
// cell of width advance and the given height, whose top is at top, drawn by
// the built-in monospace face; with one, xs are the reference points on the
// baseline and the font's bitmaps are drawn there, and the bytes are the
// font's codes, whose characters its table names (else code page 437's).
struct TextRun {
  std::shared_ptr<const SoftFont> font;
  double top = 0;
  double height = 0;
  double baseline = 0;
  double advance = 0;
  std::string bytes;       // code page 437, or the soft font's codes
  std::vector<double> xs;  // one per byte
};

// Where the pages go.  drawText places text on the current page; endPage
// finishes it (emitted at once) and starts the next.  Every page is a sheet
// of the paper the virtual printer was given (core/paper.h).
class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  virtual void drawText(const TextRun& run) = 0;
  virtual void endPage() = 0;
  // A write of the output has failed; nothing more will be written.
  virtual bool failed() const { return false; }
};

}  // namespace tf
